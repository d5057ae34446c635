/*
 * Fills a new database with the program's own content. loadFunctions parses the
 * function-description file into funcname and funpoz rows, and createDatabase creates the missing
 * tables before adding the change-log texts, the printout variables and the administrator.
 * loadFunctions reads and checks the whole file before it touches the database, then replaces both
 * tables in one transaction. createDatabase calls it after the tables exist and before its own
 * transaction for the remaining rows. functionsFileFor picks which file is read.
 */
#include "store/schema/content.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include "common/clock.h"
#include "store/engine/sqlvalue.h"
#include "store/schema/ddl.h"
#include "store/schema/tables.h"

namespace store::content {

namespace {

// One funpoz row as loadFunctions builds it. A range line gives one row with range set, from and
// to as its bounds and prec as its decimals. An "@N" line gives one row whose position is -N. A
// choice line gives one row per choice, with position as the choice's value and text as its label;
// only the first of those rows has from and to set.
struct FunPoz {
  int nr;
  bool range;
  int from, to, prec, position;
  QString text;
};

// The message names the file without its directory, then the 1-based line number and the reason,
// so it stays short whatever path was passed in.
StoreError lineError(const QString& file, int line, const QString& why) {
  return StoreError(QStringLiteral("%1, wiersz %2: %3").arg(QFileInfo(file).fileName()).arg(line).arg(why));
}

}  // namespace

// The code/text pairs createDatabase writes into MESS. MESS is keyed on ID, so each code may
// appear here only once.
QList<std::pair<int, QString>> eventTexts() {
  return {
      {1000, QStringLiteral("Uruchomienie programu przez administratora")},
      {1050, QStringLiteral("Zapis ustawień wykresu i wydruku")},
      {1080, QStringLiteral("Zapis warunków zakończenia cyklu i ustawień przekaźników")},
      {1081, QStringLiteral("Zapis kroku programu technologicznego")},
      {1082, QStringLiteral("Zapis programu technologicznego")},
      {1087, QStringLiteral("Zapis nazwy procesu według numeru programu")},
      {1088, QStringLiteral("Zapis nazwy procesu według ID wyrobu")},
      {1095, QStringLiteral("Zapis setupu sterownika")},
      {1099, QStringLiteral("Zapis ustawień sterownika")},
      {5001, QStringLiteral("Import rejestracji z wybranego pliku zrzutu")},
      {5010, QStringLiteral("Wykonano kopię bezpieczeństwa")},
      {5011, QStringLiteral("Błąd kopii bezpieczeństwa")},
      {5012, QStringLiteral("Brak pliku ustawień Kopii bezpieczeństwa")},
      {5020, QStringLiteral("Sprawdzenie i naprawa tabel bazy danych")},
  };
}

// A Qt resource path. It is read only when the data directory has no list of its own.
QString builtInFunctionsFile() { return QStringLiteral(":/store/data/functions.tsv"); }

// The data directory's file wins whenever it exists. Its contents are not checked here, so a
// broken local list shows up only when loadFunctions reads it.
QString functionsFileFor(const QString& dataDirectory) {
  const QString local = QDir(dataDirectory).filePath(QString::fromLatin1(kFunctionsFile));
  return QFile::exists(local) ? local : builtInFunctionsFile();
}

// One function a line: ID_FUN, its name and its values, separated by tabs.
// Values: "OD..DO" whole numbers in a range; "OD..DO/P" fixed point with P
// decimals (the raw integers are stored); "0=tekst|1=tekst" a list of
// choices; "@205" the choices of function 205. Empty lines and lines
// starting with "#" are skipped.
FunctionLoad loadFunctions(Database& db, const QString& file) {
  QFile f(file);
  // Failing to open throws before anything in the database is changed.
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
    throw StoreError(QStringLiteral("Nie mogę odczytać pliku %1").arg(file));
  QTextStream in(&f);
  in.setEncoding(QStringConverter::Utf8);
  // The precision is a single digit from 0 to 4. Without the "/P" part, capture 3 is empty and
  // toInt gives 0. For example, "-50..150/1" stores from -50, to 150 and prec 1, and "0..100"
  // stores prec 0.
  static const QRegularExpression rangeRe(QStringLiteral(R"(^(-?\d+)\.\.(-?\d+)(?:/([0-4]))?$)"));
  // For example, "@205" stores position -205 with no text. The referenced function is not looked
  // up in the file.
  static const QRegularExpression refRe(QStringLiteral(R"(^@(\d+)$)"));
  // The value's digits cannot contain "=", so the first "=" splits value from label, and any later
  // "=" stays in the label.
  static const QRegularExpression choiceRe(QStringLiteral(R"(^(-?\d+)=(.+)$)"));
  QList<std::pair<int, QString>> names;
  QList<FunPoz> rows;
  QSet<int> seen;
  // Every physical line is counted, skipped ones too, so a reported number matches the line an
  // editor shows.
  int lineNo = 0;
  while (!in.atEnd()) {
    const QString line = in.readLine();
    ++lineNo;
    // A line is skipped if it is blank or its first non-blank character is "#".
    if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#'))) continue;
    const QStringList parts = line.split(QLatin1Char('\t'));
    // A tab inside the name makes four fields, so the line is refused.
    if (parts.size() != 3)
      throw lineError(file, lineNo, QStringLiteral("oczekiwano trzech pól oddzielonych tabulatorem"));
    bool ok = false;
    const int id = parts[0].trimmed().toInt(&ok);
    if (!ok || id < 0) throw lineError(file, lineNo, QStringLiteral("numer funkcji nie jest liczbą"));
    // A second line with the same ID is refused, which keeps funcname's ID_FUN key unique.
    if (seen.contains(id)) throw lineError(file, lineNo, QStringLiteral("funkcja %1 powtórzona").arg(id));
    seen.insert(id);
    const QString name = parts[1].trimmed();
    const QString values = parts[2].trimmed();
    names.append({id, name});
    // The forms are tried in order: range, then reference, then choices. A values field that fits
    // none of them fails in the choice loop, because every piece there must read "N=text".
    if (const auto m = rangeRe.match(values); m.hasMatch()) {
      rows.append({id, true, m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), 0, {}});
    } else if (const auto r = refRe.match(values); r.hasMatch()) {
      rows.append({id, false, 0, 0, 0, -r.captured(1).toInt(), {}});
    } else {
      // An empty values field still splits into one empty piece, which fails choiceRe, so own is
      // never empty below.
      const QStringList choices = values.split(QLatin1Char('|'));
      QList<FunPoz> own;
      for (const QString& c : choices) {
        const auto cm = choiceRe.match(c.trimmed());
        if (!cm.hasMatch()) throw lineError(file, lineNo, QStringLiteral("nieczytelna wartość \"%1\"").arg(c));
        own.append({id, false, 0, 0, 0, cm.captured(1).toInt(), cm.captured(2).trimmed()});
      }
      // The first row of a function carries its range: the lowest and the
      // highest choice.
      int lo = own.first().position, hi = lo;
      // For example, "2=a|0=b|5=c" gives three rows, and the first of them gets from 0 and to 5.
      for (const auto& o : own) {
        lo = std::min(lo, o.position);
        hi = std::max(hi, o.position);
      }
      own.first().from = lo;
      own.first().to = hi;
      rows.append(own);
    }
  }
  // A file holding only blank or comment lines is refused, so it can never empty the two tables.
  if (names.isEmpty()) throw StoreError(QStringLiteral("Plik %1 nie zawiera żadnej funkcji").arg(file));
  // Parsing is already finished here, so a bad line leaves funcname and funpoz as they were. The
  // deletes and all the inserts commit together.
  Transaction tx(db);
  db.exec(QStringLiteral("DELETE FROM \"funcname\""));
  db.exec(QStringLiteral("DELETE FROM \"funpoz\""));
  // Names are cut to 60 characters, the width of NazwaFunkcji.
  for (const auto& [id, name] : names)
    db.exec(QStringLiteral("INSERT INTO \"funcname\" (\"ID_FUN\", \"NazwaFunkcji\") VALUES (?, ?)"),
            {id, name.left(60)});
  // Range and reference rows have no text and store NULL in Opis. Choice labels are cut to Opis's
  // width of 60.
  for (const auto& r : rows)
    db.exec(QStringLiteral("INSERT INTO \"funpoz\" (\"NrFunkcji\", \"Zakres\", \"ZakresOd\", \"ZakresDo\", "
                           "\"FloatPrec\", \"PozycjaOpisu\", \"Opis\") VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {r.nr, r.range ? 1 : 0, r.from, r.to, r.prec, r.position,
             r.text.isEmpty() ? QVariant() : QVariant(r.text.left(60))});
  tx.commit();
  // For example, a file with one range line and one three-choice line returns 2 functions and 4
  // rows.
  return {static_cast<int>(names.size()), static_cast<int>(rows.size())};
}

// Only tables that do not exist yet are created, and tables of ExternalBase origin are skipped.
// The function load commits on its own, so if a later step throws, the tables and functions stay
// in place.
void createDatabase(Database& db, const QString& functionsFile) {
  for (const auto& spec : schema::allTables()) {
    if (spec.origin == schema::Origin::ExternalBase) continue;
    if (!db.tableExists(spec.def.name)) ddl::createTable(db, spec.def);
  }
  loadFunctions(db, functionsFile);
  // The MESS texts, the printout variables and the administrator are committed together.
  Transaction tx(db);
  for (const auto& [id, text] : eventTexts())
    db.exec(QStringLiteral("INSERT INTO \"MESS\" (\"ID\", \"TEKST\") VALUES (?, ?)"), {id, text});
  struct Var {
    const char* name;
    const char* table;
    const char* field;
    bool memo;
  };
  // Each entry stores a variable's name with the table and field text exactly as written here. Of
  // all the entries, only UWAGI is marked as memo.
  static const Var vars[] = {
      {"NR_PROCESU", "PRO_MAIN.DB", "Lp", false},
      {"START", "PRO_MAIN.DB", "DataGodzina", false},
      {"KONIEC", "PRO_MAIN.DB", "KoniecDT", false},
      {"ID_WYROBU", "PRO_MAIN.DB", "Id_procesu", false},
      {"NAZWA_PROCESU", "PRO_NAME.DB", "Nazwaprocesu", false},
      {"PROGRAM", "PRO_MAIN.DB", "NrProgramu", false},
      {"NUMER_KOLEJNY", "PRO_MAIN.DB", "NumerKolejny", false},
      {"NAZWA_STEROWNIKA", "LOGGER.DB", "NazwaSterow", false},
      {"TYP_STEROWNIKA", "LOGGER.DB", "Typ", false},
      {"UWAGI", "PRO_MAIN.DB", "Uwagi", true},
      {"DATA_PROBKI", "PRO_DATA.DB", "DataGodz", false},
      {"NR_CYKLU", "PRO_DATA.DB", "NrCyklu", false},
      {"NR_FAZY", "PRO_DATA.DB", "NrFazy", false},
      {"CZAS_CYKLU", "PRO_DATA.DB", "CzasCyklu", false},
      {"TEMP_KOMORY", "PRO_DATA.DB", "TempKomory", false},
      {"TEMP_BATONU", "PRO_DATA.DB", "TempBatonu", false},
      {"WILGOTNOSC", "PRO_DATA.DB", "Wilgotn", false},
      {"ZAD_TEMP_KOMORY", "PRO_DATA.DB", "ZadTempKomory", false},
      {"ZAD_TEMP_BATONU", "PRO_DATA.DB", "ZadTempBatonu", false},
      {"ZAD_WILGOTNOSC", "PRO_DATA.DB", "ZadWilgotn", false},
  };
  for (const auto& v : vars)
    db.exec(
        QStringLiteral("INSERT INTO \"rap_var\" (\"Nazwa\", \"Tabela\", \"Pole\", \"TypMemo\") VALUES (?, ?, ?, ?)"),
        {QString::fromLatin1(v.name), QString::fromLatin1(v.table), QString::fromLatin1(v.field), v.memo ? 1 : 0});
  // The administrator row gets no Haslo value. Modyfikacja is the current time, written as
  // timestamp text.
  db.exec(QStringLiteral("INSERT INTO \"oper\" (\"Kod_Oper\", \"Nazwisko_Imie\", \"Uprawnienia\", \"Modyfikacja\") "
                         "VALUES (?, ?, ?, ?)"),
          {QString::fromLatin1(kAdministrator), QStringLiteral("Administrator"), kAdministratorLevel,
           sqlvalue::timestampText(Clock::current().now())});
  tx.commit();
}

}  // namespace store::content
