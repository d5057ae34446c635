/*
 * Builds the sample-grid column row for each type, starting from one common row of thirteen
 * columns. For types 7 to 11 it adjusts titles, widths and visibility. Only these three attributes
 * change, so the field order is the same for every type. sampleColumnFields relies on this when it
 * reads the fields from the common row. Unknown type texts map to type 1's row.
 */
#include "store/module/samplecolumns.h"

#include "link/controllertypes.h"

namespace store {

namespace {

// Types 0-6, and the base the other types change.
SampleColumns commonRow() {
  // Column 12 (Temp_SmokeInt) starts invisible with no width or title; only type 11 shows it.
  return {{{QStringLiteral("DataGodz"), true, 94, QStringLiteral("Data, godzina")},
           {QStringLiteral("NrFazy"), true, 35, QStringLiteral("Faza")},
           {QStringLiteral("NrCyklu"), true, 33, QStringLiteral("Cykl")},
           {QStringLiteral("CzasCykluStr"), true, 45, QStringLiteral("Czas C.")},
           {QStringLiteral("TempBatonu"), true, 64, QStringLiteral("T.Batonu")},
           {QStringLiteral("TempKomory"), true, 64, QStringLiteral("T.Komory")},
           {QStringLiteral("Wilgotn"), true, 64, QStringLiteral("Wilgotn.")},
           {QStringLiteral("ZadCzasCykluStr"), true, 64, QStringLiteral("Zad.czas.C")},
           {QStringLiteral("ZadTempBatonu"), true, 64, QStringLiteral("Zad.T.Bat.")},
           {QStringLiteral("ZadTempKomory"), true, 64, QStringLiteral("Zad.T.Kom.")},
           {QStringLiteral("ZadWilgotn"), true, 64, QStringLiteral("Zad.Wilg.")},
           {QStringLiteral("Temp_SmokeInt"), false, 0, QString()},
           {QStringLiteral("nazwa_alarmu"), true, 304, QStringLiteral("Alarm")}}};
}

// Column n (1-based, as the columns are numbered in the design).
SampleColumn& col(SampleColumns& row, int n) { return row[static_cast<std::size_t>(n - 1)]; }

}  // namespace

SampleColumns sampleColumns(int typeIndex, const QString& smokeLabel) {
  SampleColumns row = commonRow();
  switch (typeIndex) {
    case 7:  // wood drying: humidity of wood and chamber
      col(row, 5).title = QStringLiteral("Wilg.Drew");
      col(row, 7).title = QStringLiteral("Wilg.Kom.");
      col(row, 9).title = QStringLiteral("Zad.W.Dre");
      col(row, 11).title = QStringLiteral("Zad.W.Kom.");
      break;
    case 8:
      // Width 0 hides columns 2, 7 and 11 while visible stays true, so shown() is false for them.
      for (int n : {2, 7, 11}) col(row, n).width = 0;
      col(row, 7).title.clear();
      col(row, 11).title.clear();
      break;
    case 9:  // a vacuum tumbler
      col(row, 5).title = QStringLiteral("Obroty [min]");
      col(row, 6).title = QStringLiteral("Temperatura");
      col(row, 7).title = QStringLiteral("Próżnia");
      col(row, 7).width = 45;
      col(row, 9).title.clear();
      col(row, 9).width = 0;
      col(row, 10).title = QStringLiteral("Zad.temp.");
      col(row, 11).title = QStringLiteral("Zad.próż.");
      col(row, 11).width = 50;
      break;
    case 10:
      col(row, 2).width = 40;
      // Only the widths change, so these hidden columns keep their titles.
      col(row, 5).width = 0;
      col(row, 9).width = 0;
      break;
    case 11:  // the smoke generator's temperature is shown as well
      col(row, 1).width = 99;
      for (int n = 5; n <= 11; ++n) col(row, n).width = 62;
      col(row, 12).visible = true;
      col(row, 12).width = 66;
      // The station's own title for the smoke column comes from the caller.
      col(row, 12).title = smokeLabel;
      col(row, 13).width = 250;
      break;
    // This branch is also reached by any index outside 7-11, including negative ones and 12 or
    // more. All of them return the common row.
    default:  // 0-6, and type 1's row for an unknown type
      break;
  }
  return row;
}

SampleColumns sampleColumnsOfType(const QString& typeText, const QString& smokeLabel) {
  const int index = kwzlink::TypeIndex(typeText);
  // A type text that is not recognised gives a negative index and takes type 1's row.
  return sampleColumns(index < 0 ? 1 : index, smokeLabel);
}

QStringList sampleColumnFields() {
  QStringList out;
  for (const auto& c : commonRow()) out.append(c.field);
  return out;
}

bool sampleValueHidden(const QString& field, const QString& plainText) {
  // "-300" hides a value in any column.
  if (plainText == QLatin1String("-300")) return true;
  // A zero hides only the measured humidity field, compared ignoring case. A zero humidity
  // set-point (ZadWilgotn) is still shown.
  return plainText == QLatin1String("0") && field.compare(QLatin1String("Wilgotn"), Qt::CaseInsensitive) == 0;
}

QStringList processListTitles() {
  return {QStringLiteral("Lp"),
          QStringLiteral("Data, godzina"),
          QStringLiteral("ID wyrobu"),
          QStringLiteral("Nazwa procesu"),
          QStringLiteral("Program"),
          QStringLiteral("Sterownik"),
          QStringLiteral("Koniec procesu")};
}

}  // namespace store
