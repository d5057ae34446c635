/*
 * Opens another system's product table as a dBase or Paradox file (chosen by extension), maps the
 * configured field names to column indexes, then walks the records with a cursor, decoding every
 * byte string as Mazovia or Windows-1250. Calls must come in order: open, then selectFields (the
 * settings overload of open does both), then next or readAll; next refuses to read until a
 * selection has succeeded. Every failure comes back as a Polish operator message through the error
 * pointer, and a record that cannot be read ends the walk.
 */
#include "store/external/externalproductbase.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include "common/cp1250.h"
#include "common/stationsettings.h"
#include "store/external/mazovia.h"
#include "store/external/tablereader.h"

namespace {

Q_LOGGING_CATEGORY(lcExternal, "kwz.store.external")

const QString kNewLine = QStringLiteral("\r\n");

}  // namespace

// Names are trimmed, so a name of blanks only counts as not given; a coding setting of 1 means
// Mazovia, and any other number means no recoding.
ExternalBaseSettings ExternalBaseSettings::fromStation(const StationSettings& station) {
  ExternalBaseSettings s;
  s.enabled = station.flag(StationSettings::ExternalBase);
  s.path = station.text(StationSettings::ExternalBasePath).trimmed();
  s.fields.id = station.text(StationSettings::ExternalIdField).trimmed();
  s.fields.name = station.text(StationSettings::ExternalNameField).trimmed();
  s.fields.month = station.text(StationSettings::ExternalMonthField).trimmed();
  s.fields.year = station.text(StationSettings::ExternalYearField).trimmed();
  s.coding = station.number(StationSettings::ExternalCoding) == 1 ? ExternalCoding::Mazovia : ExternalCoding::None;
  return s;
}

ExternalProductBase::ExternalProductBase(QString path, ExternalCoding coding, std::unique_ptr<TableReader> reader)
    : path_(std::move(path)), coding_(coding), reader_(std::move(reader)) {}

ExternalProductBase::~ExternalProductBase() = default;

std::unique_ptr<ExternalProductBase> ExternalProductBase::open(const QString& path, ExternalCoding coding,
                                                               QString* error) {
  const auto fail = [&](const QString& message) {
    if (error) *error = message;
    return std::unique_ptr<ExternalProductBase>();
  };
  // Checked before QFileInfo so that a blank path gets its own message rather than a "no such
  // file" one.
  if (path.trimmed().isEmpty()) return fail(QStringLiteral("Nie podano pliku zewnętrznej bazy wyrobów."));
  const QFileInfo info(path);
  if (!info.exists()) return fail(QStringLiteral("Brak pliku zewnętrznej bazy wyrobów: ") + path);
  if (!info.isFile()) return fail(QStringLiteral("To nie jest plik zewnętrznej bazy wyrobów: ") + path);

  // Only the text after the last dot counts, lowered, so "Baza.DBF" goes to the dBase reader and
  // "x.old.db" to the Paradox one.
  const QString suffix = info.suffix().toLower();
  QString detail;
  std::unique_ptr<TableReader> reader;
  if (suffix == QLatin1String("dbf")) {
    reader = openDbfTable(path, &detail);
  } else if (suffix == QLatin1String("db")) {
    reader = openParadoxTable(path, &detail);
  } else {
    return fail(QStringLiteral("Nieznany rodzaj pliku zewnętrznej bazy wyrobów: ") + path + kNewLine +
                QStringLiteral("Obsługiwane są pliki dBase (.dbf) i Paradox (.db)."));
  }
  // The reader's detail goes only to the log; the operator gets the general message.
  if (!reader) {
    qCWarning(lcExternal) << "cannot open" << path << detail;
    return fail(QStringLiteral("Nie można otworzyć pliku zewnętrznej bazy wyrobów: ") + path + kNewLine +
                QStringLiteral("Plik jest uszkodzony albo nie jest tabelą dBase lub Paradox."));
  }
  // Built with new because the constructor is private.
  return std::unique_ptr<ExternalProductBase>(new ExternalProductBase(path, coding, std::move(reader)));
}

std::unique_ptr<ExternalProductBase> ExternalProductBase::open(const ExternalBaseSettings& settings, QString* error) {
  auto base = open(settings.path, settings.coding, error);
  // A base whose fields cannot be selected is dropped, so the caller gets null together with
  // selectFields' message.
  if (base && !base->selectFields(settings.fields, error)) base.reset();
  return base;
}

QString ExternalProductBase::decode(const QByteArray& bytes) const {
  return coding_ == ExternalCoding::Mazovia ? mazovia::decode(bytes) : cp1250::decode(bytes);
}

QStringList ExternalProductBase::fieldNames() const {
  QStringList names;
  // Trimmed, so blank padding in a stored name does not defeat the comparison in selectFields.
  for (int i = 0; i < reader_->fieldCount(); ++i) names << decode(reader_->fieldName(i)).trimmed();
  return names;
}

int ExternalProductBase::recordCount() const { return reader_->recordCount(); }

bool ExternalProductBase::selectFields(const ExternalFieldNames& names, QString* error) {
  struct Wanted {
    QString name;
    const char* role;  // the label of the parameters window that names it
    bool required;
    int* index;
  };
  // An optional field left unnamed keeps -1, which valueOf turns into an empty value.
  int id = -1, name = -1, month = -1, year = -1;
  const Wanted wanted[] = {
      {names.id.trimmed(), "Nazwa pola ID", true, &id},
      {names.name.trimmed(), "Nazwa pola z nazwą", true, &name},
      {names.month.trimmed(), "Nazwa pola miesiąc", false, &month},
      {names.year.trimmed(), "Nazwa pola rok", false, &year},
  };
  const QStringList present = fieldNames();
  // The first failing entry returns at once, and the members are assigned only after all four
  // pass, so a failed selection keeps the earlier one.
  for (const Wanted& w : wanted) {
    if (w.name.isEmpty()) {
      if (!w.required) continue;
      if (error)
        *error =
            QStringLiteral("Nie podano nazwy pola zewnętrznej bazy wyrobów (\"%1\").").arg(QString::fromUtf8(w.role));
      return false;
    }
    *w.index = -1;
    // The first match wins, so with columns "ID" and "id" the earlier one is taken.
    for (int i = 0; i < present.size() && *w.index < 0; ++i)
      if (present[i].compare(w.name, Qt::CaseInsensitive) == 0) *w.index = i;
    if (*w.index < 0) {
      if (error)
        *error = QStringLiteral("Brak pola \"%1\" (\"%2\") w zewnętrznej bazie wyrobów: %3")
                     .arg(w.name, QString::fromUtf8(w.role), path_) +
                 kNewLine + QStringLiteral("Pola w pliku: ") + present.join(QStringLiteral(", "));
      return false;
    }
    // Stops a field of an unreadable type, such as a dBase memo, from being chosen.
    if (!reader_->fieldReadable(*w.index)) {
      if (error)
        *error = QStringLiteral("Pole \"%1\" zewnętrznej bazy wyrobów ma typ, którego program nie odczytuje: %2")
                     .arg(present[*w.index], path_);
      return false;
    }
  }
  idField_ = id;
  nameField_ = name;
  monthField_ = month;
  yearField_ = year;
  // A new selection starts reading from the first record again.
  record_ = 0;
  return true;
}

QString ExternalProductBase::valueOf(int field) const {
  return field < 0 ? QString() : decode(reader_->value(field)).trimmed();
}

bool ExternalProductBase::next(ExternalProduct* out, QString* error) {
  if (error) error->clear();
  // idField_ stays -1 until a selectFields call succeeds.
  if (idField_ < 0) {
    if (error) *error = QStringLiteral("Nie wybrano pól zewnętrznej bazy wyrobów.");
    return false;
  }
  while (record_ < reader_->recordCount()) {
    // The cursor moves on before loading, so a deleted record is not met again.
    const int record = record_++;
    bool deleted = false;
    QString detail;
    if (!reader_->load(record, &deleted, &detail)) {
      // Records are counted from 1 in messages: index 0 is shown as record 1.
      qCWarning(lcExternal) << "cannot read record" << record + 1 << "of" << path_ << detail;
      if (error)
        *error = QStringLiteral("Błąd odczytu rekordu %1 zewnętrznej bazy wyrobów: %2").arg(record + 1).arg(path_);
      // Moving the cursor to the end stops later calls from reading on past the damage.
      record_ = reader_->recordCount();  // a damaged file is not read past the damage
      return false;
    }
    if (deleted) continue;
    out->id = valueOf(idField_);
    out->name = valueOf(nameField_);
    out->month = valueOf(monthField_);
    out->year = valueOf(yearField_);
    return true;
  }
  return false;
}

std::optional<QList<ExternalProduct>> ExternalProductBase::readAll(QString* error) {
  // Rewinds first, so the position of any earlier next calls is lost; after a read failure the
  // records already gathered are dropped and nullopt is returned.
  rewind();
  QList<ExternalProduct> all;
  ExternalProduct p;
  QString failure;
  while (next(&p, &failure)) all << p;
  if (error) *error = failure;
  if (!failure.isEmpty()) return std::nullopt;
  return all;
}
