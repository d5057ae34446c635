#include <algorithm>

#include "common/cp1250.h"
#include "common/messages.h"
#include "common/postedmessage.h"
#include "link/controllerlink.h"
#include "link/exchanges.h"
#include "link/frames.h"
#include "link/statedecode.h"
#include "link/transactions.h"
#include "link/waits.h"

namespace kwzlink {

const char kEmptyProgressText[] = "";

namespace {

constexpr int kIdentifyAddress = 0xFF50;
constexpr int kIdentifyLength = 0x0110;  // 272
constexpr int kTextLength = 128;
constexpr int kTextInMemoryImage = 49;  // protocol 0: answer bytes 49..176
constexpr int kTextInBlockPayload = 1;  // protocol 1: payload bytes 1..128
constexpr int kAttempts = 3;

}  // namespace

void postProgressPair(QObject* progressWindow, int gauge) {
  if (!progressWindow) return;
  postMessage(progressWindow, msg::Progress, gauge, 1);
  postMessage(progressWindow, msg::Progress, reinterpret_cast<std::intptr_t>(kEmptyProgressText), 2);
}

ResultCode IdentifyController(QObject* progressWindow, platform::SerialPort& port, int portNumber, int address,
                              int speed) {
  ControllerLink& l = ControllerLink::instance();
  l.clearInterruptOutsideCommand();
  l.portNumber = portNumber;
  // Any refusal of the speed ends here: talking on at the old speed would
  // only make a wrong answer look like a right one.
  if (const ResultCode r = SetLineSpeed(port, speed); r != rc::Ok) return r;
  PumpDelay(l.SettleDelay);

  ResultCode result = rc::NoAnswer;
  auto buffer = l.sharedBuffer();
  int brought = 0;  // bytes of this answer in the buffer; the rest is older
  for (int attempt = 1; attempt <= kAttempts && result != rc::Ok; ++attempt) {
    if (l.protocol == 0) {
      result = MemoryExchange(port, address, memcmd::Identify, kIdentifyAddress, kIdentifyLength, {}, buffer);
      brought = kIdentifyLength;
    } else {
      result = BlockExchange(port, address, blockfn::ReadBlock, 0, 0, buffer, &brought);
    }
    postProgressPair(progressWindow, attempt + 2);
  }
  if (result != rc::Ok) return result;

  // A shorter text than usual is taken as it is: whatever follows it in the
  // buffer belongs to an earlier answer.
  const int at = l.protocol == 0 ? kTextInMemoryImage : kTextInBlockPayload;
  const int length = std::clamp(brought - at, 0, kTextLength);
  const QByteArray text(reinterpret_cast<const char*>(buffer.data()) + at, length);
  l.TypeText = typeTextOfIdentification(cp1250::decode(text));
  return rc::Ok;
}

}  // namespace kwzlink
