#pragma once

#include <QString>
#include <optional>

// Faults a simulated controller can be told to commit, one answer at a time.
namespace sim {

enum class FaultKind {
  NoAnswer,       // hears the request, stays silent
  LateAnswer,     // answers correctly, but only after `param` ms (default past every link time-out)
  WrongAck,       // protocol 0: a wrong acknowledgement byte; protocol 1: an exception answer;
                  // tdz6000 framing: an answer that does not repeat the request's sub-code
  BadCheck,       // protocol 0: a wrong data check byte (reads) or confirmation byte (writes);
                  // protocol 1 and tdz6000: a wrong CRC
  Truncated,      // the answer without its last `param` bytes (default 1)
  GarbageBefore,  // `param` noise bytes (default 3) ahead of a correct answer
};

struct Fault {
  FaultKind kind = FaultKind::NoAnswer;
  int times = 1;  // answers spoilt; 0 or less: every answer from now on
  int skip = 0;   // answers let through untouched before the first spoilt one
  int param = 0;  // per kind, see above; 0 takes the default

  static constexpr int kDefaultLateMs = 20000;  // longer than the longest link wait (10 x 1500 ms)
  static constexpr int kDefaultTruncate = 1;
  static constexpr int kDefaultGarbage = 3;
};

// "noanswer", "late", "wrongack", "badcheck", "truncated", "garbage".
QString faultKindName(FaultKind kind);
std::optional<FaultKind> faultKindFromName(const QString& name);

}  // namespace sim
