#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class StationSettings;
class TableReader;

// How the Polish letters of the external base are stored: the values of the
// station setting "Standard kodowania polskich liter:".
enum class ExternalCoding {
  None = 0,     // "< brak kodowania >": the bytes are Windows-1250 already
  Mazovia = 1,  // "MAZOWIA --> WINDOWS": the bytes are Mazovia (Polish DOS)
};

// The fields of the external base that the station settings name. Month and
// year may be left empty when they are not wanted.
struct ExternalFieldNames {
  QString id;
  QString name;
  QString month;
  QString year;
};

// One product of the external base; numbers as their decimal text, every
// value with surrounding blanks removed.
struct ExternalProduct {
  QString id;
  QString name;
  QString month;
  QString year;
};

// The station's external base settings, as read from "syscnf.dat".
struct ExternalBaseSettings {
  bool enabled = false;
  QString path;
  ExternalFieldNames fields;
  ExternalCoding coding = ExternalCoding::None;

  static ExternalBaseSettings fromStation(const StationSettings& station);
};

// A product-identifier table of another system, read-only: a dBase ".dbf"
// or a Paradox ".db" file (chosen by the extension, in any letter case).
// Every failure is a Polish message for the operator; nothing throws.
class ExternalProductBase {
 public:
  static std::unique_ptr<ExternalProductBase> open(const QString& path, ExternalCoding coding, QString* error);
  // open + selectFields with the station's settings (whether the base is
  // switched on is the caller's decision).
  static std::unique_ptr<ExternalProductBase> open(const ExternalBaseSettings& settings, QString* error);
  ~ExternalProductBase();

  const QString& path() const { return path_; }
  // The table's field names, decoded with the base's coding.
  QStringList fieldNames() const;
  // Physical records, deleted dBase records included.
  int recordCount() const;

  // Chooses the fields that next() reads, by name without regard to letter
  // case. The identifier and name fields are required; an empty month or
  // year name leaves that value empty.
  bool selectFields(const ExternalFieldNames& names, QString* error);

  // The next live record in the table's order. False at the end (with
  // *error empty) or when a record cannot be read (with *error set).
  bool next(ExternalProduct* out, QString* error);
  void rewind() { record_ = 0; }
  // Every live record from the start.
  std::optional<QList<ExternalProduct>> readAll(QString* error);

 private:
  ExternalProductBase(QString path, ExternalCoding coding, std::unique_ptr<TableReader> reader);
  QString decode(const QByteArray& bytes) const;
  QString valueOf(int field) const;

  QString path_;
  ExternalCoding coding_;
  std::unique_ptr<TableReader> reader_;
  int idField_ = -1;
  int nameField_ = -1;
  int monthField_ = -1;
  int yearField_ = -1;
  int record_ = 0;
};
