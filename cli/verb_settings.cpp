// kwz settings show / set: the station settings file "syscnf.dat".
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "cli/options.h"
#include "cli/output.h"
#include "cli/verbs.h"
#include "common/stationsettings.h"

namespace {

using Kind = StationSettings::Kind;

// Every field from StationSettings::fields() is included. Kinds other than Text and TextList are
// written as numbers.
QJsonObject toJson(const StationSettings& s) {
  QJsonObject o;
  for (const auto& f : StationSettings::fields()) {
    const QString key = QString::fromLatin1(f.key);
    switch (f.kind) {
      case Kind::Text: o[key] = s.text(f.offset); break;
      case Kind::TextList: o[key] = QJsonArray::fromStringList(s.texts(f.offset)); break;
      default: o[key] = s.number(f.offset); break;
    }
  }
  return o;
}

// One KEY=VALUE (or KEY[N]=VALUE for one text of a list, N from 1) applied
// to the record; returns a Polish message on refusal.
QString apply(StationSettings& s, const QString& assignment) {
  // The key is letters and digits, optionally followed by [N], and the value is everything after
  // the first '='. With DotMatchesEverythingOption, newlines in the value are kept. Example:
  // "Nazwy[2]=abc" gives key Nazwy, index 2 and value abc.
  static const QRegularExpression re(QStringLiteral(R"(^([A-Za-z0-9]+)(?:\[(\d+)\])?=(.*)$)"),
                                     QRegularExpression::DotMatchesEverythingOption);
  const auto m = re.match(assignment);
  if (!m.hasMatch()) return QStringLiteral("\"%1\" nie ma postaci KLUCZ=WARTOŚĆ").arg(assignment);
  const QString key = m.captured(1);
  const QString value = m.captured(3);
  const auto* f = StationSettings::field(key);
  if (!f) return QStringLiteral("nieznany klucz \"%1\"").arg(key);
  // An index is accepted only on a TextList field.
  const bool indexed = m.capturedLength(2) > 0;
  if (indexed && f->kind != Kind::TextList) return QStringLiteral("pole %1 nie jest listą").arg(key);
  switch (f->kind) {
    case Kind::Text: return s.setText(f->offset, value);
    case Kind::TextList: {
      // N counts from 1, so [2] writes position 1.
      if (indexed) return s.setText(f->offset, value, m.captured(2).toInt() - 1);
      // The whole list as a JSON array of texts.
      QJsonParseError pe{};
      const QJsonDocument doc = QJsonDocument::fromJson(value.toUtf8(), &pe);
      if (pe.error != QJsonParseError::NoError || !doc.isArray())
        return QStringLiteral("pole %1 przyjmuje tablicę JSON tekstów lub %1[N]=tekst").arg(key);
      const QJsonArray arr = doc.array();
      if (arr.size() > f->count) return QStringLiteral("pole %1 ma najwyżej %2 pozycji").arg(key).arg(f->count);
      // Every position is written. Positions past the array get an empty text, so ["a"] on a
      // three-position list clears positions 2 and 3.
      for (int i = 0; i < f->count; ++i) {
        const QJsonValue v = i < arr.size() ? arr[i] : QJsonValue(QString());
        if (!v.isString()) return QStringLiteral("pole %1: pozycja %2 nie jest tekstem").arg(key).arg(i + 1);
        if (QString e = s.setText(f->offset, v.toString(), i); !e.isEmpty()) return e;
      }
      return {};
    }
    default: {
      bool ok = false;
      // The value is trimmed, so " 12 " is accepted; "12a" is refused.
      const int n = value.trimmed().toInt(&ok);
      if (!ok) return QStringLiteral("wartość \"%1\" pola %2 nie jest liczbą całkowitą").arg(value, key);
      return s.setNumber(f->offset, n);
    }
  }
}

// A missing file prints the defaults with a warning on stderr; any other load failure ends the
// verb.
int show(const QStringList& args) {
  cli::Options opt(args, {QStringLiteral("file")}, {QStringLiteral("json")});
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  // Without --file, the default file name of StationSettings is used.
  const QString path = opt.value(QStringLiteral("file"), QString::fromLatin1(StationSettings::kFileName));
  StationSettings s;
  const auto r = s.load(path);
  if (r.status == StationSettings::LoadStatus::Missing) {
    cli::err(QStringLiteral("kwz: brak pliku %1; pokazano ustawienia domyślne").arg(path));
  } else if (!r.ok()) {
    return cli::fail(r.message);
  }
  cli::outJson(QJsonDocument(toJson(s)));
  return 0;
}

int set(const QStringList& args) {
  cli::Options opt(args, {QStringLiteral("file")}, {});
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  if (opt.positional().isEmpty()) return cli::fail(QStringLiteral("podaj co najmniej jedno KLUCZ=WARTOŚĆ"), 2);
  const QString path = opt.value(QStringLiteral("file"), QString::fromLatin1(StationSettings::kFileName));
  StationSettings s;
  const auto r = s.load(path);
  // A file that exists but cannot be used is never overwritten from here:
  // the technician must see it and decide.
  if (!r.ok() && r.status != StationSettings::LoadStatus::Missing)
    return cli::fail(r.message + QStringLiteral(" Nic nie zapisano."));
  // All assignments are applied in memory first, and the first refusal ends the verb, so the file
  // is written only when every one succeeds.
  for (const QString& a : opt.positional())
    if (QString e = apply(s, a); !e.isEmpty()) return cli::fail(e + QStringLiteral(". Nic nie zapisano."));
  QString error;
  // The file is saved to the same path it was loaded from, or created there when it was missing.
  if (!s.save(path, &error)) return cli::fail(error);
  return 0;
}

}  // namespace

KWZ_VERB(QStringLiteral("settings show"), QStringLiteral("[--file PATH] --json"),
         QStringLiteral("ustawienia stanowiska (syscnf.dat) jako obiekt JSON"), show);
KWZ_VERB(QStringLiteral("settings set"), QStringLiteral("[--file PATH] KLUCZ=WARTOŚĆ…"),
         QStringLiteral("zmienia pola ustawień stanowiska i zapisuje plik (tworzy go, gdy go nie ma)"), set);
