/*
 * Builds the answer plans the FuzzPort uses for each framing: each pairs a test of whether the
 * bytes written so far form a whole request with a maker of the reply a sound controller would
 * give. The port calls the first after every write and the second once a request is complete. Data
 * bytes come from the fuzzer; the helpers read a missing request byte as 0 and pad data with
 * zeros, so a reply keeps its declared length when the input runs out.
 */
#include "fuzz/support/answers.h"

#include "link/checksums.h"
#include "link/frames.h"

namespace fuzzing {

namespace {

using kwzlink::withCrc;

// An index past the end reads as 0, so a short request gives zero fields.
std::uint8_t at(const QByteArray& b, int i) { return i < b.size() ? static_cast<std::uint8_t>(b[i]) : 0; }

// Always gives exactly count bytes, zeros after the fuzzer's last byte.
QByteArray someBytes(FuzzedDataProvider& fdp, int count) {
  QByteArray out = QByteArray::fromStdString(fdp.ConsumeBytesAsString(static_cast<std::size_t>(count)));
  out.append(QByteArray(count - out.size(), '\0'));  // the fuzzer's bytes ran out: zeros
  return out;
}

}  // namespace

AnswerPlan memoryAnswers() {
  // A write counts as a whole request only under space parity; bytes written under another parity
  // stay in the port and join the next space-parity write.
  return {[](const QByteArray&, platform::Parity parity) { return parity == platform::Parity::Space; },
          [](const QByteArray& request, FuzzedDataProvider& fdp) -> QByteArray {
            if (request.size() != kwzlink::MemoryFrame::kSize) {
              // Data after a write command: its check byte comes back.
              return request.right(1);
            }
            // The acknowledgement is the frame's last byte sent back.
            QByteArray reply(1, request[kwzlink::MemoryFrame::kSize - 1]);
            const int command = at(request, 2);
            if (kwzlink::memcmd::isRead(command)) {
              // Length is big-endian in bytes 12 and 13: 0x01, 0x04 asks for 260 data bytes.
              const int n = (at(request, 12) << 8) | at(request, 13);
              const QByteArray block = someBytes(fdp, n);
              reply += block;
              reply.append(static_cast<char>(kwzlink::xorCheck(block)));
            }
            return reply;
          }};
}

AnswerPlan blockAnswers() {
  // In this framing and the next every write is one whole request.
  return {[](const QByteArray&, platform::Parity) { return true; },
          [](const QByteArray& request, FuzzedDataProvider& fdp) -> QByteArray {
            QByteArray reply;
            reply.append(request.left(2));
            const int function = at(request, 1);
            // One answer in eight is the exception: the function with its high bit set and one
            // byte after it.
            if (fdp.ConsumeIntegralInRange<int>(0, 7) == 0) {
              // The controller's exception answer.
              reply[1] = static_cast<char>(function | 0x80);
              reply.append(someBytes(fdp, 1));
              return withCrc(reply);
            }
            switch (function) {
              case kwzlink::blockfn::ReadRegisters: {
                const int n = (at(request, 4) << 8) | at(request, 5);
                // Only the low eight bits of twice the register count fit: 200 registers send 400
                // bytes with a count byte of 0x90.
                reply.append(static_cast<char>((2 * n) & 0xFF));
                reply += someBytes(fdp, 2 * n);
                break;
              }
              case kwzlink::blockfn::Registration:
                reply.append(static_cast<char>(at(request, 4)));
                // Byte 2 equal to 1 brings 4098 data bytes; otherwise only byte 4 comes back.
                if (at(request, 2) == 1) reply += someBytes(fdp, 4098);
                break;
              case kwzlink::blockfn::ReadBlock: {
                const int data = fdp.ConsumeIntegralInRange<int>(0, 300);
                reply.append(someBytes(fdp, 1));
                // The length counts the data plus three, big-endian: 300 data bytes give 0x01,
                // 0x2F.
                const int length = data + 3;
                reply.append(static_cast<char>(length >> 8));
                reply.append(static_cast<char>(length & 0xFF));
                reply += someBytes(fdp, data);
                break;
              }
              default:
                reply += someBytes(fdp, 1);
                break;
            }
            return withCrc(reply);
          }};
}

AnswerPlan prefixedAnswers() {
  return {[](const QByteArray&, platform::Parity) { return true; },
          [](const QByteArray& request, FuzzedDataProvider& fdp) -> QByteArray {
            // Address, function and sub-code come back, then the total of overhead and data,
            // big-endian.
            QByteArray reply = request.left(3);
            const int data = fdp.ConsumeIntegralInRange<int>(0, 300);
            const int total = kwzlink::PrefixedFrame::kOverhead + data;
            reply.append(static_cast<char>(total >> 8));
            reply.append(static_cast<char>(total & 0xFF));
            reply += someBytes(fdp, data);
            return withCrc(reply);
          }};
}

}  // namespace fuzzing
