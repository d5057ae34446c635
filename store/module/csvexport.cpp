/*
 * Builds CSV tables from the process list and from one process's samples, and writes them as
 * semicolon-separated UTF-8 text with CRLF line ends after a fixed three-byte prefix. Both
 * builders read their rows through a dataset the data module creates and format each cell as the
 * grid shows it. csvBytes then puts quotes around the cells that need them.
 */
#include "store/module/csvexport.h"

#include "common/filewrite.h"
#include "store/module/datamodule1.h"
#include "store/module/samplecolumns.h"

namespace store {

namespace {

const QChar kSeparator = QLatin1Char(';');

QString field(const QString& cell) {
  // A cell holding a separator, a quote, a CR or an LF is put in quotes with its own quotes
  // doubled. For example, a"b;c becomes "a""b;c".
  if (!cell.contains(kSeparator) && !cell.contains(QLatin1Char('"')) && !cell.contains(QLatin1Char('\n')) &&
      !cell.contains(QLatin1Char('\r')))
    return cell;
  QString quoted = cell;
  quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A cell as the grid shows the field: numbers with one decimal (here with
// the decimal comma), texts kept from being read as formulas.
QString cellText(const Record& r, const FieldRef& f) {
  QString text = r.displayText(f);
  // For example, "12.5" becomes "12,5". Number cells are never prefixed, so negative numbers keep
  // their minus sign.
  if (f.kind == FieldKind::Number) return text.replace(QLatin1Char('.'), QLatin1Char(','));
  const bool isText = f.kind == FieldKind::Alpha || f.kind == FieldKind::Memo;
  // For example, "=1+1" becomes "'=1+1". An empty text is left as it is.
  if (isText && !text.isEmpty() && QStringLiteral("=+-@").contains(text[0])) text.prepend(QLatin1Char('\''));
  return text;
}

// Every row of the table in order.
template <typename Each>
void eachRow(Dataset& t, Each&& each) {
  t.forEachRecord([&](const Record& r) {
    each(r);
    return true;
  });
}

}  // namespace

QByteArray csvBytes(const CsvTable& table) {
  QString text;
  auto line = [&](const QStringList& cells) {
    for (int i = 0; i < cells.size(); ++i) {
      if (i > 0) text += kSeparator;
      text += field(cells[i]);
    }
    text += QLatin1String("\r\n");
  };
  line(table.titles);
  for (const QStringList& row : table.rows) line(row);
  return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

CsvTable processListCsv(TDataModule1& dm) {
  CsvTable out;
  out.titles = processListTitles();
  QStringList fields{QStringLiteral("Lp"),         QStringLiteral("DataGodzina"),
                     QStringLiteral("Id_procesu"), QStringLiteral("nazwa_procesu"),
                     QStringLiteral("NrProgramu"), QStringLiteral("Nazwa_sterownika"),
                     QStringLiteral("KoniecDT")};
  // The additional registers as the list shows them: in the user-mask mode,
  // those with a name.
  if (dm.idMode() == 2)
    for (int n = 1; n <= 7; ++n) {
      const QString title = dm.settings().text(StationSettings::RegisterNames, n - 1);
      if (title.isEmpty()) continue;
      out.titles.append(title);
      fields.append(QStringLiteral("T%1").arg(n));
    }
  auto table = dm.newProcessListTable();
  std::vector<FieldRef> refs;
  for (const QString& f : fields) refs.push_back(table->fieldRef(f));
  eachRow(*table, [&](const Record& r) {
    QStringList cells;
    for (const FieldRef& f : refs) cells.append(cellText(r, f));
    out.rows.append(cells);
  });
  return out;
}

std::optional<CsvTable> processSamplesCsv(TDataModule1& dm, qint64 process) {
  const QVariant controller =
      dm.database().scalar(QStringLiteral("SELECT \"Id_sterownika\" FROM \"pro_main\" WHERE \"Lp\" = ?"), {process});
  // An unknown process yields nullopt rather than an empty table.
  if (!controller.isValid()) return std::nullopt;
  const SampleColumns columns =
      sampleColumnsOfType(dm.ControllerTypeById(controller.toInt()), dm.settings().smokeLabelOrDefault());
  auto table = dm.newSampleTable(process);
  CsvTable out;
  std::vector<std::pair<QString, FieldRef>> shown;
  for (const SampleColumn& c : columns)
    if (c.shown()) {
      out.titles.append(c.title);
      shown.emplace_back(c.field, table->fieldRef(c.field));
    }
  eachRow(*table, [&](const Record& r) {
    QStringList cells;
    for (const auto& [name, f] : shown) {
      const QVariant v = r.value(f);
      // A hidden value leaves its cell empty while the column stays, so every row keeps the same
      // cells as the titles.
      cells.append(sampleValueHidden(name, fieldText(f.kind, v)) ? QString() : cellText(r, f));
    }
    out.rows.append(cells);
  });
  return out;
}

bool saveCsv(const QString& path, const CsvTable& table, QString* error) {
  return files::writeWhole(path, csvBytes(table), error);
}

}  // namespace store
