#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>

#include "link/currentcontroller.h"
#include "link/resultcode.h"
#include "platform/serialport.h"

// The worker thread of one controller transaction. A window fills
// CurrentController, creates the thread with a command and is told of the
// end twice: message 1124 (wParam = the parameter word, lParam = the result)
// posted to the notify window, and the terminate notification, delivered on
// the thread that created the worker. The thread frees itself afterwards.
// Creating it starts a command: a "Przerwij" left from before is cleared,
// and the link's CurrentController is copied for the command. The command
// runs alone on the link (TransactionGate): a worker started while another
// runs waits a bounded time and then completes with LinkBusy.
namespace kwzlink {

// Command codes of the worker thread.
namespace command {
constexpr int ReadConditions = 3;
constexpr int ReadPrograms = 9;
constexpr int SendConditions = 13;
constexpr int SendPrograms = 19;
constexpr int Download = 101;
constexpr int CurrentState = 102;
constexpr int ReadSetup = 104;
constexpr int SendSetup = 105;
constexpr int SetClock = 115;
constexpr int IdentifyAndDownload = 120;
constexpr int DownloadAgain = 121;
constexpr int IdentifyAndClearBuffer = 122;
constexpr int IdentifyTest = 200;
constexpr int IdentifyTestAgain = 201;
}  // namespace command

// Parameter block of commands 200/201: the progress window the thread
// drives and the identification's result (the window presets it; it keeps
// that value when the port cannot be opened).
struct IdentifyTestBlock {
  QObject* progressWindow = nullptr;
  ResultCode result = 0;
  QString typeText;  // what the controller said it is, when identified
};

// What a command sees while it runs on the worker thread.
struct CommandContext {
  const CurrentController& controller;  // as the window loaded it before creating the worker
  platform::SerialPort& port;
  int command;
  int portNumber;
  int address;
  int speed;
  int protocol;
  std::intptr_t parameter;
  QObject* notifyWindow;
  ResultCode& result;  // the result reached so far
};

// A command of the worker thread. `failureBox` is what an unexpected failure
// inside it shows ("Thread: 102") before the thread completes normally with
// the result reached so far; an empty text makes such a failure end the
// thread without the completion message.
struct ThreadCommand {
  std::function<void(CommandContext&)> run;
  QString failureBox;
};

// Commands 102 and 200/201 are built in; the transactions of later
// subsystems (registration download, programs, setup, clock) register
// theirs here. A code nobody registered completes with -1 and exchanges
// nothing.
void registerThreadCommand(int code, ThreadCommand command);
bool hasThreadCommand(int code);
// Takes a registration back; a worker already running it keeps its copy.
void unregisterThreadCommand(int code);

// Before the program exits: asks every worker to stop (InterruptRequest) and
// waits at most `timeoutMs` for them; true when none is left running. Call
// it on the thread that creates the workers.
bool shutdownWorkers(int timeoutMs);

class TWatekRs final : public QThread {
  Q_OBJECT

 public:
  TWatekRs(bool createSuspended, QObject* notifyWindow, std::intptr_t parameter, int command, int port, int address,
           int speed, int protocol);
  // Normally reached after the thread has ended; one still running is
  // interrupted and waited for a bounded time.
  ~TWatekRs() override;

  // The terminate notification; set it right after creating the thread (it
  // is delivered through the creating thread's event loop, so it cannot be
  // missed).
  void setOnTerminate(std::function<void()> onTerminate) { onTerminate_ = std::move(onTerminate); }
  ResultCode result() const { return result_; }
  int command() const { return command_; }

 protected:
  void run() override;

 private:
  void terminated();
  bool runCommand(platform::SerialPort& port);
  static constexpr int kEndWaitMs = 5000;

  QObject* notifyWindow_;
  std::intptr_t parameter_;
  CurrentController controller_;
  int command_;
  int port_;
  int address_;
  int speed_;
  int protocol_;
  ResultCode result_ = 0;
  std::function<void()> onTerminate_;
  // Set when run() returns: what is left of the thread is Qt's own clean-up.
  std::atomic<bool> commandEnded_{false};
};

}  // namespace kwzlink
