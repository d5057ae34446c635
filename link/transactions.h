#pragma once

#include <QObject>

#include "link/currentstaterecord.h"
#include "link/resultcode.h"
#include "platform/serialport.h"

// Controller transactions of the identification and the current state. Each
// starts the same way: InterruptRequest cleared when called outside a worker
// thread's command (a worker clears it once, when it is created, so that
// "Przerwij" between the transactions of one command is honoured), the line
// speed set (a port failure ends it at once). The protocol is the link's (the controller's
// PROTOKOL, set before the transaction).
namespace kwzlink {

// Reads the controller's identification and sets the link's TypeText (left
// as it was on failure). `progressWindow` (may be null) gets a progress
// pair (message 1025) after every attempt.
ResultCode IdentifyController(QObject* progressWindow, platform::SerialPort& port, int portNumber, int address,
                              int speed);

// Reads the controller's current state into `record` (rebuilt from zero),
// decoded as the link's TypeText says.
ResultCode ReadCurrentState(platform::SerialPort& port, int address, int speed, CurrentStateRecord& record);

// One progress pair (message 1025): the gauge position, then the empty
// description. Nothing is posted without a window.
void postProgressPair(QObject* progressWindow, int gauge);

// Text of the empty description that the progress pairs point to.
extern const char kEmptyProgressText[];

}  // namespace kwzlink
