#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>
#include <vector>

// The station's program parameters: one 6540-byte record kept in
// "syscnf.dat" in the start-up directory. The record is held as raw bytes so
// that the reserved ranges go back to disk exactly as they were read.
class StationSettings {
 public:
  static constexpr int kSize = 6540;
  static constexpr const char* kFileName = "syscnf.dat";

  enum class Kind { Text, TextList, Flag, Byte, Word };

  struct Field {
    const char* key;  // the name kwz and the tests use
    int offset;
    Kind kind;
    int capacity = 0;  // characters of one text
    int count = 1;     // texts of a list
    int min = 0;       // allowed numeric range
    int max = 1;
    int size() const;
  };

  // Every field of the record, in offset order.
  static std::span<const Field> fields();
  static const Field* field(const QString& key);

  // Named offsets of the fields the program reads directly.
  enum Offset : int {
    BackupDir = 1016,
    BackupProgram = 1267,
    BackupParams = 1518,
    BackupMode = 1769,
    BackupActive = 1971,
    BackupHour = 1972,
    BackupMinute = 1973,
    IdMode = 1974,
    NoVerifyAfterBadEnd = 1976,
    ExternalBase = 1977,
    ExternalIdField = 1978,
    ExternalNameField = 2079,
    ExternalCoding = 2180,
    ChartButtonForOperator = 2181,
    ExternalBasePath = 2221,
    NetworkDataDir = 2472,
    NetworkControlDir = 2573,
    Autostart = 2674,
    OpenMonitorAtNextTick = 2676,
    ExternalMonthField = 2677,
    ExternalYearField = 2718,
    NameForId0000 = 2759,
    RegisterNames = 2760,
    UserIdMask = 3047,
    AlternativePort = 3056,
    TdzThawingMode = 3057,
    SmokeLabel = 3058,
    TdzStepNames = 3075,
    Rs485Automat = 3177,
    ChoosePrinter = 3178,
    NoPortTypeRecognition = 3179,
  };

  enum class LoadStatus { Ok, Missing, WrongSize, Unreadable, DamagedField };
  struct LoadResult {
    LoadStatus status = LoadStatus::Ok;
    QString message;  // Polish, empty on Ok
    bool ok() const { return status == LoadStatus::Ok; }
  };

  StationSettings();

  // Missing, wrongly sized or unreadable files leave every field zero. A
  // text field whose length byte runs past its field is reported but the
  // record is kept, so nothing else of the file is lost. Anything but a
  // regular file of at most kMaxFileBytes is unreadable.
  LoadResult load(const QString& path);
  // The same for bytes already in memory; `name` stands for the file in the
  // messages. What save() later does with a file it could not use is the
  // business of load() alone.
  LoadResult loadFromBytes(const QByteArray& bytes, const QString& name);
  static constexpr qint64 kMaxFileBytes = 1024 * 1024;

  // Writes the whole record (temporary file, then rename). When the last
  // load met a file it could not use, that file is first kept beside the
  // new one as "<name>.bad-<time>" so that a damaged file is never simply
  // overwritten.
  bool save(const QString& path, QString* error = nullptr);

  QString text(int offset, int index = 0) const;
  QStringList texts(int offset) const;
  int number(int offset) const;
  bool flag(int offset) const { return number(offset) != 0; }

  // Refuse values that do not fit; return a Polish message, empty on success.
  QString setText(int offset, const QString& value, int index = 0);
  QString setNumber(int offset, int value);

  // Readers apply these defaults for empty fields; the record keeps them empty.
  QString userIdMaskOrDefault() const;  // "XXXXXXXX"
  QString smokeLabelOrDefault() const;  // "Temp. dymu"

  const QByteArray& bytes() const { return record_; }

 private:
  static const Field& fieldAt(int offset);
  int textOffset(const Field& f, int index) const;

  QByteArray record_;
  QString unusableFile_;  // set by load when an existing file could not be used
};
