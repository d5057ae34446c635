// The sample grid's columns per controller type, and the values it hides.
#include "store/module/samplecolumns.h"

#include <gtest/gtest.h>

using namespace store;

namespace {

// Each case lists a column that differs from the common row, 1-based, so type 7 column 5 is index
// 4. The label passed as the second argument becomes type 11's column 12 title.
TEST(SampleColumns, EachTypeDiffersFromTheCommonRowWhereTheDesignSays) {
  struct Case {
    int type;
    int column;  // 1-based
    bool visible;
    int width;
    const char* title;
  };
  const Case cases[] = {
      {0, 1, true, 94, "Data, godzina"},
      {3, 12, false, 0, ""},
      {6, 13, true, 304, "Alarm"},
      {7, 5, true, 64, "Wilg.Drew"},
      {7, 7, true, 64, "Wilg.Kom."},
      {7, 11, true, 64, "Zad.W.Kom."},
      {8, 2, true, 0, "Faza"},
      {8, 7, true, 0, ""},
      {8, 11, true, 0, ""},
      {9, 7, true, 45, "Próżnia"},
      {9, 9, true, 0, ""},
      {9, 11, true, 50, "Zad.próż."},
      {10, 2, true, 40, "Faza"},
      {10, 5, true, 0, "T.Batonu"},
      {10, 9, true, 0, "Zad.T.Bat."},
      {11, 1, true, 99, "Data, godzina"},
      {11, 8, true, 62, "Zad.czas.C"},
      {11, 12, true, 66, "Dym komory"},
      {11, 13, true, 250, "Alarm"},
  };
  for (const Case& c : cases) {
    // The label argument only affects type 11. Called without it, column 12 of type 11 is titled
    // "Temp. dymu".
    const SampleColumn col = sampleColumns(c.type, QStringLiteral("Dym komory"))[c.column - 1];
    SCOPED_TRACE(testing::Message() << "type " << c.type << ", column " << c.column);
    EXPECT_EQ(col.visible, c.visible);
    EXPECT_EQ(col.width, c.width);
    EXPECT_EQ(col.title, QString::fromUtf8(c.title));
  }
  // Types 0-6 share one row; the fields follow the grid's order.
  for (int type = 0; type <= 6; ++type)
    for (int n = 0; n < kSampleColumnCount; ++n) {
      EXPECT_EQ(sampleColumns(type)[n].title, sampleColumns(0)[n].title);
      EXPECT_EQ(sampleColumns(type)[n].width, sampleColumns(0)[n].width);
    }
  EXPECT_EQ(sampleColumnFields().first(), QStringLiteral("DataGodz"));
  EXPECT_EQ(sampleColumnFields().last(), QStringLiteral("nazwa_alarmu"));
  EXPECT_EQ(sampleColumns(11)[11].title, QStringLiteral("Temp. dymu")) << "the label's default";
}

// Out-of-range numbers (-1, 12), an unknown type text and an empty text all give type 1's row,
// with visibility compared as well.
TEST(SampleColumns, AnUnknownTypeTakesTypeOnesRow) {
  const SampleColumns one = sampleColumns(1);
  for (const SampleColumns& other :
       {sampleColumns(-1), sampleColumns(12), sampleColumnsOfType(QStringLiteral("TYP: nieznany")),
        sampleColumnsOfType(QString())})
    for (int n = 0; n < kSampleColumnCount; ++n) {
      EXPECT_EQ(other[n].title, one[n].title) << n;
      EXPECT_EQ(other[n].width, one[n].width) << n;
      EXPECT_EQ(other[n].visible, one[n].visible) << n;
    }
  // A known type text, in either spelling, gives its own row.
  for (const char* text : {"typ: pv900kor", "TYP: PV900KOR"})
    EXPECT_EQ(sampleColumnsOfType(QString::fromLatin1(text))[4].title, QStringLiteral("Wilg.Drew")) << text;
}

// The whole value is compared, not its start: "-300" hides chamber temperature and set humidity,
// but "-300.5" and "-3000" stay shown. Humidity hides only at "0"; "0.5" shows.
TEST(SampleColumns, MinusThreeHundredAndNoHumidityAreHidden) {
  struct Case {
    const char* field;
    const char* text;
    bool hidden;
  };
  const Case cases[] = {{"TempKomory", "-300", true},    {"ZadWilgotn", "-300", true}, {"Wilgotn", "0", true},
                        {"Wilgotn", "0.5", false},       {"TempKomory", "0", false},   {"ZadWilgotn", "0", false},
                        {"TempBatonu", "-300.5", false}, {"Wilgotn", "-3000", false}};
  for (const Case& c : cases)
    EXPECT_EQ(sampleValueHidden(QString::fromLatin1(c.field), QString::fromLatin1(c.text)), c.hidden)
        << c.field << " " << c.text;
}

}  // namespace
