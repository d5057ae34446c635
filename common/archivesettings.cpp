/*
 * Reads and writes the archiver's settings file: a fixed 1518-byte block of length-prefixed texts,
 * one-byte flags and little-endian integers, followed by three counted lists of 250-byte entries.
 * FieldCursor carries the first failure through a run of field reads or writes, so each method
 * checks only once at the end. Both loaders fill a fresh object and assign it to *this only on
 * success. ArchiveSettings::encode starts from the bytes last read, so unknown bytes and padding
 * go back out, while ArchiveSettingsMainPart::save rereads the file on disk and patches only its
 * own fields.
 */
#include "common/archivesettings.h"

#include <QtEndian>

#include "common/filewrite.h"
#include "common/pstring.h"

namespace {

// Offsets of the fixed part.
enum : int {
  ProgramDir = 0,
  // Each text field takes its capacity plus one length byte: the program folder's 250 characters
  // span bytes 0-250, so the archive folder starts at 251 and ends at 501, leaving 502 for the
  // move flag.
  ArchiveDir = 251,
  Move = 502,
  Verify = 503,
  Days = 504,
  RoundToMonth = 508,
  MinRemaining = 509,
  MinArchived = 513,
  DatabaseDir = 517,
  AskBeforeRun = 717,
  DataDirName = 718,
  ProcessTable = 739,
  ProcessIndex = 760,
  ProcessDateField = 781,
  // The offsets chain to the fixed size: 517 + 200 = 717, 718 + 21 = 739, and so on to 802, and
  // 802 + 716 reserved bytes = 1518.
  Reserved = 802,
};

// Reads four bytes without a bounds check; callers have already checked the length with longEnough
// or the counter check in readList.
std::int32_t int32At(const QByteArray& b, int at) { return qFromLittleEndian<std::int32_t>(b.constData() + at); }

void putInt32(QByteArray* b, int at, std::int32_t v) { qToLittleEndian<std::int32_t>(v, b->data() + at); }

// Collects the first failure of a run of field reads or writes.
class FieldCursor {
 public:
  explicit FieldCursor(QString* error) : error_(error) {}
  bool ok() const { return ok_; }

  // `capacity` is the longest text; the field occupies capacity + 1 bytes from `at`.
  void get(const QByteArray& b, int at, int capacity, QString* out, const char* what) {
    if (!ok_) return;
    if (pstring::read(b, static_cast<std::size_t>(at), static_cast<std::size_t>(capacity), out) != pstring::Status::Ok)
      fail(QStringLiteral("Plik ustawień archiwum: bajt długości pola \"%1\" przekracza jego rozmiar")
               .arg(QLatin1String(what)));
  }
  void put(QByteArray* b, int at, int capacity, const QString& text, const char* what) {
    if (!ok_) return;
    const auto s = pstring::write(b, static_cast<std::size_t>(at), static_cast<std::size_t>(capacity), text);
    if (s != pstring::Status::Ok)
      fail(QStringLiteral("Ustawienia archiwum, pole \"%1\": %2").arg(QLatin1String(what), pstring::statusText(s)));
  }
  // Once failed, every later get and put does nothing, so *error keeps the message of the first
  // failure.
  void fail(const QString& message) {
    ok_ = false;
    if (error_) *error_ = message;
  }

 private:
  QString* error_;
  bool ok_ = true;
};

// Reads one counted list starting at *pos; advances *pos past it.
bool readList(const QByteArray& b, int* pos, QStringList* out, QList<QByteArray>* raw, const char* what,
              FieldCursor* cur) {
  if (!cur->ok()) return false;
  // The four-byte counter itself must lie within the data.
  if (*pos + 4 > b.size()) {
    cur->fail(
        QStringLiteral("Plik ustawień archiwum urywa się przed licznikiem listy \"%1\"").arg(QLatin1String(what)));
    return false;
  }
  const std::int32_t count = int32At(b, *pos);
  *pos += 4;
  // Computed in 64 bits so a huge count cannot wrap; a count of 3 needs 750 bytes after the
  // counter.
  const qint64 need = static_cast<qint64>(count) * archfile::kEntrySize;
  // A negative count is rejected along with one whose entries would run past the end.
  if (count < 0 || *pos + need > b.size()) {
    cur->fail(QStringLiteral("Plik ustawień archiwum: lista \"%1\" ma %2 pozycji, więcej niż mieści plik")
                  .arg(QLatin1String(what))
                  .arg(count));
    return false;
  }
  out->clear();
  raw->clear();
  for (int i = 0; i < count; ++i) {
    QString entry;
    cur->get(b, *pos, archfile::kEntrySize - 1, &entry, what);
    out->append(entry);
    // The whole 250-byte entry is kept so its padding can be written back unchanged.
    raw->append(b.mid(*pos, archfile::kEntrySize));
    *pos += archfile::kEntrySize;
  }
  return cur->ok();
}

void writeList(QByteArray* b, const QStringList& list, const QList<QByteArray>& raw, const char* what,
               FieldCursor* cur) {
  // Zero-filled counter plus entries: two entries give 4 + 2 * 250 = 504 bytes.
  QByteArray part(4 + list.size() * archfile::kEntrySize, '\0');
  putInt32(&part, 0, static_cast<std::int32_t>(list.size()));
  for (int i = 0; i < list.size(); ++i) {
    const int at = 4 + i * archfile::kEntrySize;
    // Entries that were read start from their old bytes; entries added beyond them start zeroed.
    if (i < raw.size()) part.replace(at, archfile::kEntrySize, raw[i]);
    // Writing the text over the copied entry leaves the bytes after the new text as they were.
    cur->put(&part, at, archfile::kEntrySize - 1, list[i], what);
  }
  b->append(part);
}

bool longEnough(const QByteArray& bytes, const QString& name, int minSize, QString* error) {
  if (bytes.size() >= minSize) return true;
  if (error)
    *error = QStringLiteral("Plik %1 jest za krótki (%2 bajtów, potrzeba co najmniej %3)")
                 .arg(name)
                 .arg(bytes.size())
                 .arg(minSize);
  return false;
}

// Used only by ArchiveSettingsMainPart::save: the file must already exist and reach `minSize`.
bool readHead(const QString& path, int minSize, QByteArray* bytes, QString* error) {
  if (files::readAll(path, bytes, error, archfile::kMaxFileBytes) != files::ReadStatus::Ok) return false;
  return longEnough(*bytes, path, minSize, error);
}

}  // namespace

bool ArchiveSettings::load(const QString& path, QString* error) {
  QByteArray b;
  // The size limit comes from archfile::kMaxFileBytes, so an oversized file fails here before
  // parsing.
  if (files::readAll(path, &b, error, archfile::kMaxFileBytes) != files::ReadStatus::Ok) return false;
  return loadFromBytes(b, path, error);
}

bool ArchiveSettings::loadFromBytes(const QByteArray& b, const QString& name, QString* error) {
  // Only the fixed block is checked here; each list is checked against the remaining bytes by
  // readList.
  if (!longEnough(b, name, archfile::kFixedSize, error)) return false;
  ArchiveSettings s;
  FieldCursor cur(error);
  cur.get(b, ProgramDir, 250, &s.programDir, "Katalog programu");
  cur.get(b, ArchiveDir, 250, &s.archiveDir, "Katalog archiwum");
  // Any nonzero byte counts as true; encode writes it back as 1.
  s.move = b[Move] != 0;
  s.verify = b[Verify] != 0;
  s.daysToKeep = int32At(b, Days);
  s.roundToMonth = b[RoundToMonth] != 0;
  s.minRemaining = int32At(b, MinRemaining);
  s.minArchived = int32At(b, MinArchived);
  cur.get(b, DatabaseDir, 199, &s.databaseDir, "Katalog bazy danych");
  s.askBeforeRun = b[AskBeforeRun] != 0;
  cur.get(b, DataDirName, 20, &s.dataDirName, "Nazwa katalogu docelowego");
  cur.get(b, ProcessTable, 20, &s.processTable, "Plik nagłówkowy procesów");
  cur.get(b, ProcessIndex, 20, &s.processIndex, "Nazwa pliku indeksowego");
  cur.get(b, ProcessDateField, 20, &s.processDateField, "Nazwa pola data");
  s.reserved = b.mid(Reserved, 716);
  // The lists follow the fixed block in the order files, tables, conditions; each readList moves
  // `pos` past its list, and after a failure the later ones return at once.
  int pos = archfile::kFixedSize;
  readList(b, &pos, &s.files, &s.readFiles, "Nazwy plików", &cur);
  readList(b, &pos, &s.tables, &s.readTables, "Nazwa bazy", &cur);
  readList(b, &pos, &s.conditions, &s.readConditions, "Warunki", &cur);
  if (!cur.ok()) return false;
  // Kept so encode can start from exactly these bytes.
  s.readFixed = b.left(archfile::kFixedSize);
  *this = s;
  return true;
}

QByteArray ArchiveSettings::encode(QString* error) const {
  // Without a previous load, or with one of the wrong size, encoding starts from a zeroed block.
  QByteArray b = readFixed.size() == archfile::kFixedSize ? readFixed : QByteArray(archfile::kFixedSize, '\0');
  FieldCursor cur(error);
  cur.put(&b, ProgramDir, 250, programDir, "Katalog programu");
  cur.put(&b, ArchiveDir, 250, archiveDir, "Katalog archiwum");
  b[Move] = move ? 1 : 0;
  b[Verify] = verify ? 1 : 0;
  putInt32(&b, Days, daysToKeep);
  b[RoundToMonth] = roundToMonth ? 1 : 0;
  putInt32(&b, MinRemaining, minRemaining);
  putInt32(&b, MinArchived, minArchived);
  cur.put(&b, DatabaseDir, 199, databaseDir, "Katalog bazy danych");
  b[AskBeforeRun] = askBeforeRun ? 1 : 0;
  cur.put(&b, DataDirName, 20, dataDirName, "Nazwa katalogu docelowego");
  cur.put(&b, ProcessTable, 20, processTable, "Plik nagłówkowy procesów");
  cur.put(&b, ProcessIndex, 20, processIndex, "Nazwa pliku indeksowego");
  cur.put(&b, ProcessDateField, 20, processDateField, "Nazwa pola data");
  // Pads or truncates the reserved bytes to exactly 716, so the block stays 1518 bytes long.
  b.replace(Reserved, 716, reserved.leftJustified(716, '\0', true));
  // Appended after the fixed block in the same order loadFromBytes reads them.
  writeList(&b, files, readFiles, "Nazwy plików", &cur);
  writeList(&b, tables, readTables, "Nazwa bazy", &cur);
  writeList(&b, conditions, readConditions, "Warunki", &cur);
  // An empty array is the failure signal; a successful encoding is never empty, as it holds at
  // least the fixed block and three counters.
  return cur.ok() ? b : QByteArray();
}

bool ArchiveSettings::save(const QString& path, QString* error) const {
  const QByteArray b = encode(error);
  return !b.isEmpty() && files::writeWhole(path, b, error);
}

bool ArchiveSettingsMainPart::load(const QString& path, QString* error) {
  QByteArray b;
  if (files::readAll(path, &b, error, archfile::kMaxFileBytes) != files::ReadStatus::Ok) return false;
  return loadFromBytes(b, path, error);
}

bool ArchiveSettingsMainPart::loadFromBytes(const QByteArray& b, const QString& name, QString* error) {
  // 739 bytes reach the end of the target folder name field (718 + 21).
  if (!longEnough(b, name, archfile::kMainReadSize, error)) return false;
  ArchiveSettingsMainPart s;
  FieldCursor cur(error);
  // Only this program's fields are read; move, verify and the two minimum counts are skipped.
  cur.get(b, ProgramDir, 250, &s.programDir, "Katalog programu");
  cur.get(b, ArchiveDir, 250, &s.archiveDir, "Katalog archiwum");
  s.daysToKeep = int32At(b, Days);
  s.roundToMonth = b[RoundToMonth] != 0;
  cur.get(b, DatabaseDir, 199, &s.databaseDir, "Katalog bazy danych");
  s.askBeforeRun = b[AskBeforeRun] != 0;
  cur.get(b, DataDirName, 20, &s.dataDirName, "Nazwa katalogu docelowego");
  if (!cur.ok()) return false;
  *this = s;
  return true;
}

bool ArchiveSettingsMainPart::save(const QString& path, QString* error) const {
  QByteArray b;
  // Reads the current file, which must hold at least 717 bytes, so a missing or short file fails
  // here and nothing is written.
  if (!readHead(path, archfile::kMainWriteSize, &b, error)) return false;
  FieldCursor cur(error);
  cur.put(&b, ProgramDir, 250, programDir, "Katalog programu");
  cur.put(&b, ArchiveDir, 250, archiveDir, "Katalog archiwum");
  // Every field written here lies within bytes 0-716; askBeforeRun and dataDirName are never
  // written back.
  putInt32(&b, Days, daysToKeep);
  b[RoundToMonth] = roundToMonth ? 1 : 0;
  cur.put(&b, DatabaseDir, 199, databaseDir, "Katalog bazy danych");
  // Nothing reaches the disk when a text does not fit its field.
  if (!cur.ok()) return false;
  return files::writeWhole(path, b, error);
}
