/*
 * Expands the placeholders of printout templates. readVariables maps rap_var by variable name.
 * forCurrentProcess gathers readers over the current process row, its controller's row and the
 * process's last sample. expandLine replaces each "<NAME>" through valueOf, which dispatches on
 * the variable's table. expand first turns rich text into plain text, then expands each line. The
 * process reader reads the process table's current row when it is called, while the name and notes
 * are taken once, at construction.
 */
#include "reports/reporttext.h"

#include <QTextDocument>
#include <memory>

#include "store/engine/dataset.h"
#include "store/module/datamodule1.h"

namespace reports {

namespace {

using store::Dataset;

// A field of the row a reader was made for; a name the row does not have
// gives nothing, as an unknown placeholder does.
QString readField(const Dataset& ds, const store::Row& row, const QString& field) {
  // A missing field or a store error gives an empty value, as an unknown placeholder does, so a
  // bad rap_var row blanks one value instead of stopping the printout.
  if (!ds.hasField(field)) return {};
  try {
    return store::Record(ds, row).text(field);
  } catch (const store::StoreError&) {
    return {};
  }
}

QString currentField(const Dataset& ds, const QString& field) {
  // A closed or empty table gives an empty value for any field.
  if (!ds.active() || ds.isEmpty() || !ds.hasField(field)) return {};
  try {
    return ds.text(field);
  } catch (const store::StoreError&) {
    return {};
  }
}

QString withoutTrailingBreak(QString s) {
  // Only one trailing break is removed ("\r\n", "\n" or "\r"); "a\n\n" becomes "a\n".
  if (s.endsWith(QLatin1Char('\n'))) s.chop(1);
  if (s.endsWith(QLatin1Char('\r'))) s.chop(1);
  return s;
}

// The text of a template or of notes that may be kept as HTML (written
// with formatting), with the line breaks of its paragraphs.
QString plainText(const QString& text) {
  // Text that does not look like rich text is returned unchanged.
  if (!Qt::mightBeRichText(text)) return text;
  QTextDocument doc;
  doc.setHtml(text);
  return doc.toPlainText();
}

}  // namespace

ReportTextExpansion::ReportTextExpansion(QHash<QString, ReportVariable> variables, Source source)
    : variables_(std::move(variables)), source_(std::move(source)) {}

QHash<QString, ReportVariable> ReportTextExpansion::readVariables(store::TDataModule1& dm) {
  QHash<QString, ReportVariable> out;
  Dataset vars(dm.database(), QStringLiteral("rap_var"));
  vars.open();
  vars.forEachRecord([&](const store::Record& r) {
    // Names are trimmed and put in capitals, as expandLine does with placeholders, so case does
    // not matter; a repeated name keeps the last row read.
    out.insert(r.text(QStringLiteral("Nazwa")).trimmed().toUpper(),
               {r.text(QStringLiteral("Tabela")).trimmed(), r.text(QStringLiteral("Pole")).trimmed(),
                r.asBool(QStringLiteral("TypMemo"))});
    return true;
  });
  return out;
}

ReportTextExpansion ReportTextExpansion::forCurrentProcess(store::TDataModule1& dm) {
  Source s;
  const Dataset* process = dm.Tab_procmain.get();
  s.process = [process](const QString& field) { return currentField(*process, field); };
  // Without a current process only the process reader is set; the other readers stay empty, and
  // valueOf then gives empty values.
  const bool hasProcess = process->active() && !process->isEmpty();
  if (hasProcess) {
    s.processName = currentField(*process, QStringLiteral("nazwa_procesu"));
    s.notes = currentField(*process, QStringLiteral("Uwagi"));

    // The controller's row read from the list the windows keep, without
    // moving its cursor.
    const int controller = process->asInt(QStringLiteral("Id_sterownika"));
    Dataset* loggers = dm.Tab_logger.get();
    if (loggers->active()) {
      // The found row is shared, so it outlives this function inside copies of the reader.
      auto found = std::make_shared<std::optional<store::Row>>();
      for (store::Row& row : loggers->readRange(0, loggers->recordCount()))
        if (store::Record(*loggers, row).asInt(QStringLiteral("Id_numer")) == controller) {
          *found = std::move(row);
          break;
        }
      s.controller = [loggers, found](const QString& field) {
        // When no controller row has a matching Id_numer, every controller field is empty.
        return *found ? readField(*loggers, **found, field) : QString();
      };
    }

    std::shared_ptr<Dataset> samples = dm.newSampleTable(process->value(QStringLiteral("Lp")).toLongLong());
    // The last sample is the row lastSample reads; the lambda's shared pointer keeps the sample
    // table alive.
    samples->last();
    s.lastSample = [samples](const QString& field) { return currentField(*samples, field); };
  }
  return ReportTextExpansion(readVariables(dm), std::move(s));
}

QString ReportTextExpansion::valueOf(const QString& name, const ReportVariable& v) const {
  const QString table = v.table.toUpper();
  const auto read = [&](const FieldReader& r) { return r ? r(v.field) : QString(); };
  // Table names are compared in capitals, so "pro_main.db" matches too.
  if (table == QLatin1String("PRO_MAIN.DB")) return read(source_.process);
  if (table == QLatin1String("LOGGER.DB")) return read(source_.controller);
  if (table == QLatin1String("PRO_NAME.DB"))
    return name == QLatin1String("NAZWA_PROCESU") ? source_.processName : QString();
  if (table == QLatin1String("PRO_DATA.DB")) return read(source_.lastSample);
  return {};
}

QStringList ReportTextExpansion::expandLine(const QString& line) const {
  QStringList out;
  QString current;
  qsizetype pos = 0;
  while (pos < line.size()) {
    const qsizetype open = line.indexOf(QLatin1Char('<'), pos);
    // '>' is searched for after the '<'; without one, the rest of the line is copied as it stands.
    const qsizetype close = open < 0 ? -1 : line.indexOf(QLatin1Char('>'), open + 1);
    if (close < 0) {
      current += line.mid(pos);
      break;
    }
    current += line.mid(pos, open - pos);
    pos = close + 1;
    // For example, "Proces: < nazwa >!" gives the name "NAZWA"; "Proces: " is kept, and reading
    // resumes at "!".
    const QString name = line.mid(open + 1, close - open - 1).trimmed().toUpper();
    const auto it = variables_.constFind(name);
    if (it == variables_.constEnd()) continue;  // an unknown placeholder vanishes
    // A memo variable ends the current line and adds each line of the notes as its own entry; the
    // text after the placeholder starts a new line. For example, "A<UWAGI>B" with notes "x\ny"
    // gives "A", "x", "y", "B".
    if (it->memo) {
      out.append(current);
      current.clear();
      // Notes written with formatting are kept as HTML: their text is
      // printed, with its line breaks, not the tags.
      QString notes = withoutTrailingBreak(plainText(source_.notes));
      notes.replace(QLatin1String("\r\n"), QLatin1String("\n"));
      if (!notes.isEmpty()) out.append(notes.split(QLatin1Char('\n')));
      continue;
    }
    current += valueOf(name, *it);
  }
  // The last piece is always added, so a line holding only a memo placeholder starts and ends with
  // an empty entry.
  out.append(withoutTrailingBreak(current));
  return out;
}

QStringList ReportTextExpansion::expand(const QString& text) const {
  QString plain = plainText(text);
  plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  plain = withoutTrailingBreak(plain);
  QStringList out;
  // An empty template gives no lines at all, not one empty line.
  if (plain.isEmpty()) return out;
  for (const QString& line : plain.split(QLatin1Char('\n'))) out.append(expandLine(line));
  return out;
}

}  // namespace reports
