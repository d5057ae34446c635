#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "store/tableutil/tableutil.h"

// The check of a whole station database: every table but the users' is
// verified, a damaged one rebuilt and verified again, a counter that is
// behind set right. Run on a database the data module has let go of.
namespace store::tableutil {

struct TableCheck {
  QString table;
  Verification before;
  bool rebuilt = false;
  Rebuild rebuild;
  Verification after;  // after a rebuild or a counter repair; as before otherwise
  Counter counterBefore;
  bool counterRepaired = false;
  QString counterError;

  bool damaged() const { return before.damaged(); }
  bool soundNow() const { return !after.damaged() && counterError.isEmpty(); }
};

struct CheckReport {
  QString failure;  // the database could not be checked at all
  QList<TableCheck> tables;
  QStringList leftOut;

  int damaged() const;
  int repaired() const;
  int stillDamaged() const;
  bool ok() const { return failure.isEmpty() && stillDamaged() == 0; }
  // The status the event log keeps: 0 nothing found, 1 found and repaired,
  // 2 not checked or still damaged.
  int eventStatus() const { return !ok() ? 2 : damaged() > 0 ? 1 : 0; }
  static constexpr int kEvent = 5020;
  // The Polish summary shown to the user or written to the station's log.
  QString text() const;
};

struct CheckEvents {
  std::function<void(int done, int count)> overall;
  std::function<void(const QString& text)> status;   // the table in hand
  std::function<void(const QString& text)> message;  // how its steps went
  Progress task;
  std::function<void()> afterRebuild;  // a pause for the eye before the second verification
};

// `leaveOut`: table names compared without letter case (the users' table).
CheckReport checkTables(const QString& dataDirectory, const QStringList& leaveOut = {QStringLiteral("oper")},
                        const CheckEvents& events = {});

// The texts of the check's message line.
QString verificationLine(const Verification& v);

}  // namespace store::tableutil
