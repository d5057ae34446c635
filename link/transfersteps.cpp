/*
 * Provides the shared first step of a transfer and the whole-block read and write of the block
 * protocol. Each block step goes through the link's SharedBuffer, so a write overwrites whatever a
 * previous read left there.
 */
#include "link/transfersteps.h"

#include <algorithm>

#include "link/controllerlink.h"
#include "link/exchanges.h"
#include "link/exchangesupport.h"
#include "link/frames.h"
#include "link/waits.h"

namespace kwzlink::detail {

ResultCode beginTransfer(platform::SerialPort& port, int speed) {
  ControllerLink& l = link();
  l.clearInterruptOutsideCommand();
  if (const ResultCode r = SetLineSpeed(port, speed); rc::isPortFailure(r)) return r;
  LinkSleep(l.SettleDelay);
  // Speed errors that are not port failures are dropped; such a start reports NothingExchanged
  // just like a clean one.
  return rc::NothingExchanged;
}

ResultCode readWholeBlock(platform::SerialPort& port, int address, int selector, int needed) {
  ControllerLink& l = link();
  int length = 0;
  const ResultCode r = BlockExchange(port, address, blockfn::ReadBlock, selector, 0, l.sharedBuffer(), &length);
  if (r != rc::Ok) return r;
  // A block that arrives intact but short is treated as the wrong answer: with needed 128 and 80
  // bytes received, the result is BadAck.
  return length >= needed ? rc::Ok : rc::BadAck;
}

ResultCode writeWholeBlock(platform::SerialPort& port, int address, int selector, int half, const QByteArray& data) {
  ControllerLink& l = link();
  // Clearing all 128 bytes first pads short data with zeros; data longer than 128 bytes is cut to
  // 128.
  std::fill_n(l.SharedBuffer.begin(), BlockFrame::kBlock128, std::uint8_t{0});
  std::copy_n(u8(data), std::min<qsizetype>(data.size(), BlockFrame::kBlock128), l.SharedBuffer.begin());
  // The N argument puts `half` in its high byte, so half 1 gives 0x0100.
  return BlockExchange(port, address, blockfn::Write128, selector, half << 8, l.sharedBuffer());
}

}  // namespace kwzlink::detail
