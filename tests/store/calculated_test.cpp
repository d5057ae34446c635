// The calculated fields: the on-line setting, type and controller names,
// process names in the three identifier modes, identifier parts, sample
// texts.
#include <QSqlQuery>

#include "link/controllertypes.h"
#include "store/module/onlineregistration.h"
#include "tests/store/storefixture.h"

using namespace store;
using store_testing::ModuleTest;

namespace {

using CalculatedTest = ModuleTest;

// Each stored value must unpack to the expected flag and minutes, and packing those back must give
// the same value. The second loop crosses 127/128 and 255/256 up to 32767 and checks that every
// packed value fits a signed 16-bit field and unpacks unchanged.
TEST(OnlineRegistration, Link1KeepsItsBytesExchanged) {
  struct Case {
    int stored;
    bool enabled;
    int minutes;
  };
  for (const Case& c : {Case{0x1E80, true, 30}, Case{0x1E00, false, 30}, Case{0, false, 0},
                        Case{static_cast<std::int16_t>(0x2C81), true, 300}, Case{0x3C00, false, 60}}) {
    const auto s = unpackLink1(c.stored);
    EXPECT_EQ(s.enabled, c.enabled) << c.stored;
    EXPECT_EQ(s.minutes, c.minutes) << c.stored;
    EXPECT_EQ(packLink1({c.enabled, c.minutes}), c.stored) << c.stored;
  }
  for (int minutes : {1, 127, 128, 255, 256, 1439, 32767})
    for (bool enabled : {false, true}) {
      const int stored = packLink1({enabled, minutes});
      EXPECT_GE(stored, -32768);
      EXPECT_LE(stored, 32767);
      EXPECT_EQ(unpackLink1(stored).minutes, minutes);
      EXPECT_EQ(unpackLink1(stored).enabled, enabled);
    }
}

// Posting Link_1 fills the two on-line fields, and the type text "TYP: pvx372" shows as "PVX -
// 372". The next record, with an unknown type and no Link_1, shows an empty type and registration
// off.
TEST_F(CalculatedTest, ControllerRecordsShowTheirOnlineSettingAndTypeName) {
  open();
  addController(QStringLiteral("K1"), QStringLiteral("TYP: pvx372"));
  Dataset& t = *dm().Tab_logger;
  t.edit();
  t.setValue(QStringLiteral("Link_1"), 0x1E80);
  t.post();
  EXPECT_TRUE(t.asBool(QStringLiteral("OdLink1RegState")));
  EXPECT_EQ(t.asInt(QStringLiteral("OdLink1RegMin")), 30);
  EXPECT_EQ(t.text(QStringLiteral("Typ")), QStringLiteral("PVX - 372"));
  addController(QStringLiteral("K2"), QStringLiteral("TYP: nieznany"));
  EXPECT_EQ(t.text(QStringLiteral("Typ")), QString());
  EXPECT_FALSE(t.asBool(QStringLiteral("OdLink1RegState")));
}

class ProcessNameTest : public ModuleTest {
 protected:
  // Inserts identifier/name pairs straight into pro_name.
  void names(std::initializer_list<std::pair<const char*, const char*>> rows) {
    for (const auto& [id, name] : rows)
      dm().database().exec(QStringLiteral("INSERT INTO pro_name VALUES (?, ?)"),
                           {QString::fromLatin1(id), QString::fromUtf8(name)});
  }
  // A failed locate is reported, yet the text of whatever row is current is still returned.
  QString nameOf(qint64 lp) {
    Dataset& m = *dm().Tab_procmain;
    EXPECT_TRUE(m.locate({QStringLiteral("Lp")}, {lp}));
    return m.text(QStringLiteral("nazwa_procesu"));
  }
};

// In mode zero the whole identifier is looked up: the 8-character one is named, and "1234" finds
// no row. The T parts stay NULL.
TEST_F(ProcessNameTest, ModeZeroNamesTheWholeIdentifier) {
  open();
  names({{"12345678", "Szynka gotowana"}});
  const int c = addController(QStringLiteral("K"));
  EXPECT_EQ(nameOf(addProcess(c, at(2024, 3, 1), QStringLiteral("12345678"))), QStringLiteral("Szynka gotowana"));
  EXPECT_EQ(nameOf(addProcess(c, at(2024, 3, 1), QStringLiteral("1234"))), QString());
  EXPECT_EQ(dm().Tab_procmain->text(QStringLiteral("Nazwa_sterownika")), QStringLiteral("K"));
  EXPECT_TRUE(dm().Tab_procmain->isNull(QStringLiteral("T1"))) << "the parts are for the user mask only";
}

// A controller added with 1 as its third argument names processes by program number from
// pro_name_prog. Program 8 has no row and shows empty, even though the identifier has a pro_name
// entry.
TEST_F(ProcessNameTest, ControllersNamingByProgramUseTheProgramNames) {
  open();
  names({{"12345678", "Szynka"}});
  dm().database().exec(QStringLiteral("INSERT INTO pro_name_prog VALUES (7, 'Parzenie parówek')"));
  const int c = addController(QStringLiteral("K"), {}, 1);
  EXPECT_EQ(nameOf(addProcess(c, at(2024, 3, 1), QStringLiteral("12345678"), 7)), QStringLiteral("Parzenie parówek"));
  EXPECT_EQ(nameOf(addProcess(c, at(2024, 3, 1), QStringLiteral("12345678"), 8)), QString());
}

// Mode one looks up each 4-character half and joins the names with three spaces. A repeated half
// is named once, and an unknown half ("9999") drops out. "0000" is skipped unless NameForId0000 is
// set. The leading space of " Szynka" does not show.
TEST_F(ProcessNameTest, ModeOneNamesBothHalvesOnceEachAndSkipsZeros) {
  struct Case {
    const char* id;
    bool name0000;
    const char* expected;
  };
  const Case cases[] = {
      {"11112222", false, "Szynka   Boczek"}, {"11111111", false, "Szynka"}, {"11110000", false, "Szynka"},
      {"11110000", true, "Szynka   Nic"},     {"99992222", false, "Boczek"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    StationSettings s = withIdMode(1);
    s.setNumber(StationSettings::NameForId0000, c.name0000 ? 1 : 0);
    // Each case reopens the module on a wiped data directory, so the settings and names of one
    // case do not leak into the next.
    dm_.reset();
    QDir(dataDir()).removeRecursively();
    open(s);
    names({{"1111", " Szynka"}, {"2222", "Boczek"}, {"0000", "Nic"}});
    const int k = addController(QStringLiteral("K"));
    EXPECT_EQ(nameOf(addProcess(k, at(2024, 3, 1), QString::fromLatin1(c.id))), QString::fromUtf8(c.expected));
  }
}

// With mask AAAB1122, identifier 12345678 splits as AAA=123 (Kiełbasa), B=4 (Śląska), part 1=56
// (from t1) and part 2=78. Part 2 has no description, and there is no part 3.
TEST_F(ProcessNameTest, TheUserMaskSplitsTheIdentifierIntoNamedParts) {
  open(withIdMode(2, QStringLiteral("AAAB1122")));
  names({{"123", "Kiełbasa"}, {"4", "Śląska"}});
  dm().database().exec(QStringLiteral("INSERT INTO t1 VALUES ('56', 'Partia poranna')"));
  const int k = addController(QStringLiteral("K"));
  const qint64 lp = addProcess(k, at(2024, 3, 1), QStringLiteral("12345678"));
  EXPECT_EQ(nameOf(lp), QStringLiteral("Kiełbasa   Śląska"));
  Dataset& m = *dm().Tab_procmain;
  EXPECT_EQ(m.text(QStringLiteral("ID_Mask")), QStringLiteral("AAAB1122"));
  EXPECT_EQ(m.text(QStringLiteral("T1")), QStringLiteral("Partia poranna"));
  EXPECT_EQ(m.text(QStringLiteral("T2")), QStringLiteral("78")) << "a part without a description shows itself";
  EXPECT_EQ(m.text(QStringLiteral("T3")), QString());
  // An old process without a mask reads with "AAAAAAAA".
  m.edit();
  // Clearing the mask empties both the parts and the process name.
  m.clearField(QStringLiteral("ID_Mask"));
  m.post();
  EXPECT_EQ(m.text(QStringLiteral("T1")), QString());
  EXPECT_EQ(nameOf(lp), QString()) << "no mask, no parts";
}

// Each case stores one time and expects the shown text for that process's bits: 0 shows it
// unchanged, 0xB8 gives "29:30" and 0x08 gives "01:05". Temp_Smoke 123 reads as 12.3, and the
// alarm text is EventText cut to 50 characters.
TEST_F(CalculatedTest, SamplesShowTheirEventSmokeAndCycleTimes) {
  open();
  const int k = addController(QStringLiteral("K"));
  struct Case {
    int bits;
    const char* stored;
    const char* shown;
  };
  const Case cases[] = {{0, "01:05:30", "01:05:30"}, {0xB8, "01:05:30", "29:30"}, {0x08, "01:05:30", "01:05"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    const qint64 lp = addProcess(k, at(2024, 3, 1), {}, 1, c.bits);
    Dataset& d = *dm().Tab_procdata;
    d.append();
    // Appending presets Lp_main to the current process, the one addProcess just added.
    EXPECT_EQ(d.value(QStringLiteral("Lp_main")).toLongLong(), lp);
    d.setValue(QStringLiteral("CzasCyklu"), QString::fromLatin1(c.stored));
    d.setValue(QStringLiteral("ZadCzasCyklu"), QString::fromLatin1(c.stored));
    d.setValue(QStringLiteral("AlarmStatus"), 3);
    d.setValue(QStringLiteral("Temp_Smoke"), 123);
    d.post();
    EXPECT_EQ(d.text(QStringLiteral("CzasCykluStr")), QString::fromLatin1(c.shown));
    EXPECT_EQ(d.text(QStringLiteral("ZadCzasCykluStr")), QString::fromLatin1(c.shown));
    EXPECT_EQ(d.text(QStringLiteral("nazwa_alarmu")), kwzlink::EventText(3).left(50));
    EXPECT_DOUBLE_EQ(d.asDouble(QStringLiteral("Temp_SmokeInt")), 12.3);
    // The same row read while the process table stands elsewhere.
    dm().Tab_procdata->setMasterEnabled(false);
    dm().Tab_procmain->first();
    ASSERT_TRUE(d.locate({QStringLiteral("Lp_main")}, {lp}));
    EXPECT_EQ(d.text(QStringLiteral("CzasCykluStr")), QString::fromLatin1(c.shown));
    dm().Tab_procdata->setMasterEnabled(true);
  }
  // Ensures the alarm-text comparison above was not between two empty texts.
  EXPECT_FALSE(kwzlink::EventText(3).isEmpty());
}

}  // namespace
