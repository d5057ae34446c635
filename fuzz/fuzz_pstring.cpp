// Length-prefixed text fields over any record, at any offset and capacity
// (sizes near the top of size_t included), and their round trip: a text
// written whole reads back the same.
#include <fuzzer/FuzzedDataProvider.h>

#include <limits>

#include "common/cp1250.h"
#include "common/pstring.h"
#include "fuzz/support/quiet.h"

namespace {

std::size_t pickSize(FuzzedDataProvider& fdp) {
  if (fdp.ConsumeIntegralInRange<int>(0, 7) == 0)
    return std::numeric_limits<std::size_t>::max() - fdp.ConsumeIntegralInRange<std::size_t>(0, 300);
  return fdp.ConsumeIntegralInRange<std::size_t>(0, 300);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::quietOnce();
  FuzzedDataProvider fdp(data, size);
  const std::size_t offset = pickSize(fdp);
  const std::size_t capacity = pickSize(fdp);
  const QString text = QString::fromUtf8(QByteArray::fromStdString(fdp.ConsumeRandomLengthString(300)));
  QByteArray record = QByteArray::fromStdString(fdp.ConsumeRemainingBytesAsString());

  QString read;
  pstring::read(record, offset, capacity, &read);
  if (static_cast<std::size_t>(read.size()) > capacity) __builtin_trap();
  pstring::statusText(pstring::read(record, offset, capacity, &read));

  const QByteArray before = record;
  if (pstring::write(&record, offset, capacity, text) == pstring::Status::Ok) {
    QString back;
    if (pstring::read(record, offset, capacity, &back) != pstring::Status::Ok || back != text) __builtin_trap();
    if (record.size() != before.size()) __builtin_trap();
  } else if (record != before) {
    __builtin_trap();  // a refused text leaves the record as it was
  }
  pstring::fit(text, capacity);
  return 0;
}
