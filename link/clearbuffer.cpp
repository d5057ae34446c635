/*
 * Empties a controller's registration buffer by one of three routes. For kTdzTypeText it moves the
 * read position up to the write position. On the memory protocol it locks, sends a clear telegram
 * and releases. On the block protocol it runs a registration block exchange. The file also decides
 * whether a current-state record shows registrations waiting.
 */
#include "link/controllerlink.h"
#include "link/controllertypes.h"
#include "link/exchanges.h"
#include "link/frames.h"
#include "link/maintenance.h"
#include "link/registrationbuffer.h"
#include "link/transactions.h"
#include "link/waits.h"

namespace kwzlink {

namespace {

constexpr int kLockAttempts = 8;
constexpr int kClearAttempts = 8;
constexpr int kReleaseAttempts = 4;
constexpr int kBlockAttempts = 9;
constexpr int kAfterClearMs = 100;

ResultCode clearMemoryProtocol(platform::SerialPort& port, int address) {
  const ResultCode lock = retryExchange(kLockAttempts, [&] { return WriteLockWord(port, address, true); });
  if (lock != rc::Ok) {
    // Its data may have gone out all the same: never leave it set.
    if (LockMayBeSet(lock)) ReleaseLockWord(port, address, kReleaseAttempts);
    return lock;
  }
  const ResultCode clear =
      retryExchange(kClearAttempts, [&] { return SendCommandTelegram(port, address, telegram::ClearBuffer, 0); });
  // Released whatever became of the clear, also after "Przerwij".
  LinkSleep(kAfterClearMs);
  const ResultCode release = ReleaseLockWord(port, address, kReleaseAttempts);
  // A failed clear is reported even if the release succeeded; the release's result counts only
  // when the clear went through.
  return clear != rc::Ok ? clear : release;
}

ResultCode clearPages(platform::SerialPort& port, int address, int speed) {
  CurrentStateRecord state;
  const ResultCode r = ReadCurrentState(port, address, speed, state);
  // With nothing unread (equal positions) no write is sent, and the read's Ok is returned.
  if (r != rc::Ok || state.writePos == state.readPos) return r;
  return SetTdzReadPosition(port, address, state.writePos);
}

}  // namespace

ResultCode ClearBuffer(platform::SerialPort& port, int address, int speed, const QString& typeText) {
  ControllerLink& l = ControllerLink::instance();
  l.clearInterruptOutsideCommand();
  if (const ResultCode r = SetLineSpeed(port, speed); r != rc::Ok) return r;
  l.TypeText = typeText;  // what the state read of the older model goes by
  if (typeText == kTdzTypeText) return clearPages(port, address, speed);
  if (l.protocol == 0) return clearMemoryProtocol(port, address);
  return retryExchange(kBlockAttempts,
                       [&] { return BlockExchange(port, address, blockfn::Registration, 0, 0, l.sharedBuffer()); });
}

bool RegistrationsWaiting(const CurrentStateRecord& state) {
  // This one type is judged by its block count; every other type by whether its positions differ.
  if (state.typeText == QStringLiteral("TYP: pvx084r")) return state.blockCount > 0;
  return state.writePos != state.readPos;
}

}  // namespace kwzlink
