#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace store {
class TDataModule1;
}

namespace reports {

// One row of rap_var: where a printout placeholder takes its value from.
struct ReportVariable {
  QString table;  // "PRO_MAIN.DB", "LOGGER.DB", "PRO_NAME.DB", "PRO_DATA.DB"
  QString field;
  bool memo = false;  // the process's notes, as lines of their own
};

// The header and footer lines of the printouts with their placeholders
// ("<NAME>") replaced by values of the process being printed. Values are
// read by field name from rows already read, so a field name in rap_var
// can never reach the database as SQL.
class ReportTextExpansion {
 public:
  // A field of a row as text; empty when the row has no such field.
  using FieldReader = std::function<QString(const QString& field)>;
  struct Source {
    FieldReader process;     // the current process
    FieldReader controller;  // the process's controller
    FieldReader lastSample;  // the last sample of the process
    QString processName;
    QString notes;
  };

  ReportTextExpansion(QHash<QString, ReportVariable> variables, Source source);

  // The variables of rap_var and the process under the process list's
  // cursor, with its controller and last sample.
  static ReportTextExpansion forCurrentProcess(store::TDataModule1& dm);
  // rap_var, keyed by the variable name in capitals.
  static QHash<QString, ReportVariable> readVariables(store::TDataModule1& dm);

  // One template line; a memo variable splits it into several.
  QStringList expandLine(const QString& line) const;
  // Every line of a template (plain text, or rich text taken as its plain
  // text), each expanded on its own.
  QStringList expand(const QString& text) const;

 private:
  QString valueOf(const QString& name, const ReportVariable& v) const;

  QHash<QString, ReportVariable> variables_;
  Source source_;
};

}  // namespace reports
