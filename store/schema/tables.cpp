/*
 * Describes every table the program uses as a TableDef tagged with an Origin, gathered once into a
 * static list. build assembles that list from inline definitions, with helpers for tables whose
 * fields are long or repeated. allTables hands out the list, table looks one entry up by name, and
 * programChain names the entries marked ProgramChain. createDatabase in content.cpp creates every
 * entry not marked ExternalBase, in this list's order.
 */
#include "store/schema/tables.h"

#include <QHash>

#include "store/engine/storeerror.h"

namespace store::schema {

namespace {

// alpha gives the width that restructureField cuts values to. f gives width 0 for every other
// kind.
FieldDef alpha(const QString& n, int w, bool required = false) { return {n, FieldKind::Alpha, w, required}; }
FieldDef f(const QString& n, FieldKind k, bool required = false) { return {n, k, 0, required}; }
constexpr auto S = FieldKind::Short;
constexpr auto L = FieldKind::Long;
constexpr auto A = FieldKind::AutoInc;
constexpr auto N = FieldKind::Number;
constexpr auto B = FieldKind::Logical;
constexpr auto TS = FieldKind::Timestamp;
constexpr auto TM = FieldKind::Time;
constexpr auto M = FieldKind::Memo;

// Keyed by Nazwa, a required 40-character field. Fields appear in the order they are added, which
// is the column order CREATE TABLE writes.
TableDef setchart() {
  TableDef t{QStringLiteral("Setchart"), {}, {QStringLiteral("Nazwa")}, {}};
  auto add = [&](FieldDef d) { t.fields.append(d); };
  add(alpha(QStringLiteral("Nazwa"), 40, true));
  // The one field the windows never name: a free description of the set.
  add(alpha(QStringLiteral("Opis"), 60));
  for (const char* n : {"OsLewaAutomat", "OsPrawaAutomat", "OsDolnaAutomat"}) add(f(QString::fromLatin1(n), B));
  add(alpha(QStringLiteral("OsDolnaDelta"), 10));
  add(alpha(QStringLiteral("OsDolnaMin"), 20));
  add(alpha(QStringLiteral("OsDolnaMaks"), 20));
  for (const char* n : {"OsLewaMinimum", "OsLewaMaksimum", "OsPrawaMinimum", "OsPrawaMaksimum"})
    add(f(QString::fromLatin1(n), L));
  for (const char* n : {"OsLewaGridVisible", "OsDolnaGridVisible", "OsPrawaGridVisible"})
    add(f(QString::fromLatin1(n), B));
  for (const char* n : {"OsLewaInc", "OsPrawaInc", "OsDolnaTicks", "OsLewaTicks", "OsPrawaTicks"})
    add(f(QString::fromLatin1(n), L));
  add(alpha(QStringLiteral("FormatCzasu"), 20));
  add(f(QStringLiteral("TrzyWymiary"), B));
  add(alpha(QStringLiteral("KolorTla"), 20));
  add(alpha(QStringLiteral("NaglowekFont"), 40));
  add(alpha(QStringLiteral("StopkaFont"), 40));
  add(f(QStringLiteral("NaglowekSize"), L));
  add(f(QStringLiteral("StopkaSize"), L));
  add(f(QStringLiteral("Naglowek"), M));
  add(f(QStringLiteral("Stopka"), M));
  add(f(QStringLiteral("ViewNaglowek"), B));
  add(f(QStringLiteral("PrintPortret"), B));
  for (const char* n : {"PrintMargL", "PrintMargT", "PrintMargR", "PrintMargB"}) add(f(QString::fromLatin1(n), L));
  // Six on-chart flags, followed by six colours for the same six series in the same order.
  for (const char* n : {"NaWykTempBatonu", "NaWykTempKomory", "NaWykWilgotnosc", "NaWykZadTBatonu", "NaWykZadTKomory",
                        "NaWykZadWilgotnosc"})
    add(f(QString::fromLatin1(n), B));
  for (const char* n : {"KolorTempBatonu", "KolorTempKomory", "KolorWilgotnosci", "KolorZadBatonu", "KolorZadKomory",
                        "KolorZadWilgotnosci"})
    add(alpha(QString::fromLatin1(n), 20));
  add(f(QStringLiteral("ZnakiGraficzne"), B));
  // Six graphic marks of width 5, for the same series in the order of the colours above.
  for (const char* n : {"ZnakGKomora", "ZnakGBaton", "ZnakGWilg", "ZnakGZadKomora", "ZnakGZadBaton", "ZnakGZadWilg"})
    add(alpha(QString::fromLatin1(n), 5));
  add(alpha(QStringLiteral("Kolor_Lini_Faz"), 20));
  add(f(QStringLiteral("Grub_Linii"), L));
  return t;
}

// Every register table has the same layout under the name "t" plus n: an 8-character required ID
// key and a non-unique index on opis. build makes t1 to t7.
TableDef registerTable(int n) {
  const QString name = QStringLiteral("t%1").arg(n);
  return {name,
          {alpha(QStringLiteral("ID"), 8, true), alpha(QStringLiteral("opis"), 60)},
          {QStringLiteral("ID")},
          {{QStringLiteral("ind_nazww"), {QStringLiteral("opis")}, false}}};
}

// Keyed by ID_STEROWNIKA. Four named fields come before the hundred numbered ones.
TableDef setupTable() {
  TableDef t{QStringLiteral("setup"),
             {f(QStringLiteral("ID_STEROWNIKA"), S, true), f(QStringLiteral("FLAGI"), L),
              f(QStringLiteral("DATA_MODYF"), TS), f(QStringLiteral("DATA_WYSL"), TS)},
             {QStringLiteral("ID_STEROWNIKA")},
             {}};
  // arg(i, 2, 10, '0') pads to two digits, so i = 7 gives F07. The names run from F00 to F99,
  // making 104 fields in all.
  for (int i = 0; i < 100; ++i) t.fields.append(f(QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0')), S));
  return t;
}

// The key is an AutoInc field named ID_Sterownika. The unique index covers the condition name
// together with the type, so one name may appear once for each type.
TableDef conditionTable() {
  TableDef t{QStringLiteral("prg_war"),
             {f(QStringLiteral("ID_Sterownika"), A), alpha(QStringLiteral("Typ_sterownika"), 20),
              alpha(QStringLiteral("Nazwa_warunku"), 30)},
             {QStringLiteral("ID_Sterownika")},
             {{QStringLiteral("ind_nazw"), {QStringLiteral("Nazwa_warunku"), QStringLiteral("Typ_sterownika")}, true}}};
  // Warunek_C01 to C20 are Short and Przekazniki_C01 to C24 are Long, making 47 fields in all.
  for (int i = 1; i <= 20; ++i) t.fields.append(f(QStringLiteral("Warunek_C%1").arg(i, 2, 10, QLatin1Char('0')), S));
  for (int i = 1; i <= 24; ++i)
    t.fields.append(f(QStringLiteral("Przekazniki_C%1").arg(i, 2, 10, QLatin1Char('0')), L));
  return t;
}

// table returns the first entry whose name matches, so every name here must be distinct without
// regard to case.
QList<TableSpec> build() {
  QList<TableSpec> all;
  // Id_numer is a required Long key, not AutoInc, so whoever inserts a row supplies its number.
  // The unique index on NazwaSterow keeps two controllers from sharing a name.
  all.append(
      {{QStringLiteral("logger"),
        {f(QStringLiteral("Id_numer"), L, true), alpha(QStringLiteral("NazwaSterow"), 50), f(QStringLiteral("Com"), S),
         f(QStringLiteral("Adres485"), S), f(QStringLiteral("Vtrans"), S), f(QStringLiteral("KasujBufor"), B),
         alpha(QStringLiteral("TypSterow"), 14), f(QStringLiteral("PROTOKOL"), S), f(QStringLiteral("Opcja1"), S),
         f(QStringLiteral("Link_War"), S), f(QStringLiteral("Link_1"), S), f(QStringLiteral("Link_2"), S)},
        {QStringLiteral("Id_numer")},
        {{QStringLiteral("ind_nazwa"), {QStringLiteral("NazwaSterow")}, true}}},
       Origin::Delivered});
  // Lp is a lone AutoInc key, so CREATE TABLE writes no separate key clause.
  all.append(
      {{QStringLiteral("pro_main"),
        {f(QStringLiteral("Lp"), A), f(QStringLiteral("Id_sterownika"), L), f(QStringLiteral("DataGodzina"), TS),
         alpha(QStringLiteral("Id_procesu"), 8), f(QStringLiteral("NrProgramu"), S), f(QStringLiteral("Uwagi"), M),
         f(QStringLiteral("NumerKolejny"), L), f(QStringLiteral("AlarmStatus"), S), f(QStringLiteral("AlarmNumer"), S),
         f(QStringLiteral("KoniecDT"), TS), f(QStringLiteral("Bits"), L), alpha(QStringLiteral("ID_Mask"), 8)},
        {QStringLiteral("Lp")},
        {{QStringLiteral("ind_data"), {QStringLiteral("DataGodzina")}, false},
         // Serves the import's search for a process met again (controller and
         // sequence number), which would otherwise read every stored process.
         {QStringLiteral("ind_kolejny"), {QStringLiteral("Id_sterownika"), QStringLiteral("NumerKolejny")}, false}}},
       Origin::Delivered});
  // Lp is the key even though it is the second field: the key is chosen by name, not by position.
  // The index named Lp_main is not unique, so many rows may share an Lp_main value.
  all.append({{QStringLiteral("pro_data"),
               {f(QStringLiteral("Lp_main"), L), f(QStringLiteral("Lp"), A), f(QStringLiteral("DataGodz"), TS),
                f(QStringLiteral("NrCyklu"), S), f(QStringLiteral("NrFazy"), S), f(QStringLiteral("CzasCyklu"), TM),
                f(QStringLiteral("TempKomory"), N), f(QStringLiteral("TempBatonu"), N), f(QStringLiteral("Wilgotn"), S),
                f(QStringLiteral("ZadTempKomory"), S), f(QStringLiteral("ZadTempBatonu"), S),
                f(QStringLiteral("ZadWilgotn"), S), f(QStringLiteral("ZadCzasCyklu"), TM),
                f(QStringLiteral("AlarmStatus"), S), f(QStringLiteral("Temp_Smoke"), L)},
               {QStringLiteral("Lp")},
               {{QStringLiteral("Lp_main"), {QStringLiteral("Lp_main")}, false}}},
              Origin::Delivered});
  // No key and no index, so duplicate rows are possible.
  all.append(
      {{QStringLiteral("tmp_proc"),
        {f(QStringLiteral("ID_STEROWNIKA"), S), f(QStringLiteral("LP_MAIN"), L), f(QStringLiteral("DataGodzina"), TS),
         alpha(QStringLiteral("id_procesu"), 8), f(QStringLiteral("nr_programu"), S),
         f(QStringLiteral("numer_kolejny"), L), f(QStringLiteral("alarm_status"), S)},
        {},
        {}},
       Origin::CreatedAtStart});
  // Id_procesu here is 20 characters wide, while pro_main's field of the same name is 8.
  all.append({{QStringLiteral("pro_name"),
               {alpha(QStringLiteral("Id_procesu"), 20, true), alpha(QStringLiteral("Nazwaprocesu"), 100)},
               {QStringLiteral("Id_procesu")},
               {{QStringLiteral("ind_name"), {QStringLiteral("Nazwaprocesu")}, false}}},
              Origin::Delivered});
  all.append({{QStringLiteral("pro_name_prog"),
               {f(QStringLiteral("PROGRAM"), S, true), alpha(QStringLiteral("NAZWAPROCESU"), 100)},
               {QStringLiteral("PROGRAM")},
               {{QStringLiteral("ind_name"), {QStringLiteral("NAZWAPROCESU")}, false}}},
              Origin::CreatedAtStart});
  for (int n = 1; n <= 7; ++n) all.append({registerTable(n), Origin::CreatedAtStart});
  // ExternalBase, so createDatabase never creates it.
  all.append({{QStringLiteral("temp_id"),
               {f(QStringLiteral("Rm"), S, true), f(QStringLiteral("Prefix"), S)},
               {QStringLiteral("Rm")},
               {}},
              Origin::ExternalBase});
  // The unique index covers the program name together with the controller type.
  all.append(
      {{QStringLiteral("prg_main"),
        {f(QStringLiteral("Id"), A), alpha(QStringLiteral("Nazwa_programu"), 50),
         f(QStringLiteral("Numer_programu"), S), alpha(QStringLiteral("Typ_sterownika"), 20)},
        {QStringLiteral("Id")},
        {{QStringLiteral("ind_naz"), {QStringLiteral("Nazwa_programu"), QStringLiteral("Typ_sterownika")}, true}}},
       Origin::ProgramChain});
  // Both key fields are required. The composite key becomes a PRIMARY KEY clause of its own.
  all.append(
      {{QStringLiteral("prg_cykl"),
        {f(QStringLiteral("ID_Programu"), L, true), f(QStringLiteral("Numer_Kroku"), S, true),
         f(QStringLiteral("ID_Nazwa_Kroku"), S), f(QStringLiteral("Ile_godzin"), S), f(QStringLiteral("Ile_minut"), S),
         f(QStringLiteral("Temp_Komory"), S), f(QStringLiteral("Temp_Batonu"), S), f(QStringLiteral("Wilgotnosc"), S)},
        {QStringLiteral("ID_Programu"), QStringLiteral("Numer_Kroku")},
        {}},
       Origin::ProgramChain});
  all.append({{QStringLiteral("prg_map"),
               {f(QStringLiteral("ID_Sterownika"), S, true), f(QStringLiteral("Numer_w_Sterow"), S, true),
                f(QStringLiteral("ID_programu"), S), alpha(QStringLiteral("Typ_sterow"), 20)},
               {QStringLiteral("ID_Sterownika"), QStringLiteral("Numer_w_Sterow")},
               {}},
              Origin::ProgramChain});
  all.append({conditionTable(), Origin::ProgramChain});
  all.append({setupTable(), Origin::CreatedAtStart});
  // loadFunctions cuts names to this field's 60 characters.
  all.append({{QStringLiteral("funcname"),
               {f(QStringLiteral("ID_FUN"), L, true), alpha(QStringLiteral("NazwaFunkcji"), 60)},
               {QStringLiteral("ID_FUN")},
               {}},
              Origin::Delivered});
  // No key: one function has several rows, found through the non-unique NR_FUN index on NrFunkcji.
  all.append({{QStringLiteral("funpoz"),
               {f(QStringLiteral("NrFunkcji"), L), f(QStringLiteral("Zakres"), B), f(QStringLiteral("ZakresOd"), L),
                f(QStringLiteral("ZakresDo"), L), f(QStringLiteral("FloatPrec"), S),
                f(QStringLiteral("PozycjaOpisu"), L), alpha(QStringLiteral("Opis"), 60)},
               {},
               {{QStringLiteral("NR_FUN"), {QStringLiteral("NrFunkcji")}, false}}},
              Origin::Delivered});
  all.append({setchart(), Origin::Delivered});
  all.append({{QStringLiteral("ev_prog"),
               {f(QStringLiteral("dt"), TS), f(QStringLiteral("ev"), L), f(QStringLiteral("st"), L),
                f(QStringLiteral("Kto"), L)},
               {},
               {}},
              Origin::Delivered});
  // Haslo's width comes from kPasswordHashWidth. createDatabase adds the built-in administrator
  // row.
  all.append({{QStringLiteral("oper"),
               {alpha(QStringLiteral("Kod_Oper"), 20, true), alpha(QStringLiteral("Nazwisko_Imie"), 30),
                alpha(QStringLiteral("Haslo"), kPasswordHashWidth), f(QStringLiteral("Uprawnienia"), S, true),
                f(QStringLiteral("Modyfikacja"), TS)},
               {QStringLiteral("Kod_Oper")},
               {}},
              Origin::Delivered});
  all.append({{QStringLiteral("rap_var"),
               {alpha(QStringLiteral("Nazwa"), 30, true), alpha(QStringLiteral("Tabela"), 20),
                alpha(QStringLiteral("Pole"), 40), f(QStringLiteral("TypMemo"), B)},
               {QStringLiteral("Nazwa")},
               {}},
              Origin::Delivered});
  // TEKST holds up to 100 characters. eventTexts fills this table when a database is created.
  all.append({{QStringLiteral("MESS"),
               {f(QStringLiteral("ID"), L, true), alpha(QStringLiteral("TEKST"), 100)},
               {QStringLiteral("ID")},
               {}},
              Origin::Delivered});
  return all;
}

}  // namespace

// The list is built on the first call only; every later call returns the same object.
const QList<TableSpec>& allTables() {
  static const QList<TableSpec> all = build();
  return all;
}

// A linear, case-insensitive search, so "PRO_MAIN" finds pro_main. An unknown name throws
// StoreError rather than returning an empty definition.
const TableDef& table(const QString& name) {
  for (const auto& t : allTables())
    if (t.def.name.compare(name, Qt::CaseInsensitive) == 0) return t.def;
  throw StoreError(QStringLiteral("Unknown table %1").arg(name));
}

// These are exactly the four entries build marks ProgramChain, in the order build adds them.
QStringList programChain() {
  return {QStringLiteral("prg_main"), QStringLiteral("prg_cykl"), QStringLiteral("prg_map"), QStringLiteral("prg_war")};
}

}  // namespace store::schema
