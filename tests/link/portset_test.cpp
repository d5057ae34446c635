// The link's ports and the station's serial options.
#include <gtest/gtest.h>

#include "common/stationsettings.h"
#include "link/controllerlink.h"
#include "link/controllertypes.h"
#include "link/identitycache.h"
#include "tests/link/linkfixture.h"

using namespace kwzlink;
using linktest::LinkFixture;

// Default station settings leave both driver flags off and RS-485 mode on for ports 1 to 8.
// Setting the alternative port, thawing mode and RS-485 automat options to 1 turns both flags on
// and RS-485 mode off. The change reaches the already open simulated port.
TEST_F(LinkFixture, StationOptionsReachTheLinkAndThePorts) {
  StationSettings s;
  link.applyStationSettings(s);
  EXPECT_FALSE(link.alternativeDriver);
  EXPECT_FALSE(link.tdzThawingMode);
  // The default ports /dev/ttyS* are no USB converters: RS-485 mode on.
  for (int n = 1; n <= 8; ++n) EXPECT_TRUE(link.ports.rs485Mode(n)) << n;
  // The simulated port records its calls, so the switch to RS-485 must show up after the port was
  // opened.
  EXPECT_TRUE(simPortCallsAfterOpen().contains(QStringLiteral("rs485 on")));

  // Each setter must return an empty result for the test to go on. A non-empty result fails the
  // assertion.
  ASSERT_TRUE(s.setNumber(StationSettings::AlternativePort, 1).isEmpty());
  ASSERT_TRUE(s.setNumber(StationSettings::TdzThawingMode, 1).isEmpty());
  ASSERT_TRUE(s.setNumber(StationSettings::Rs485Automat, 1).isEmpty());
  link.applyStationSettings(s);
  EXPECT_TRUE(link.alternativeDriver);
  EXPECT_TRUE(link.tdzThawingMode);
  for (int n = 1; n <= 8; ++n) EXPECT_FALSE(link.ports.rs485Mode(n)) << n;
  // The last recorded call shows the new mode was applied to the open port, not only stored.
  EXPECT_EQ(simPort().calls().back(), QStringLiteral("rs485 off"));
  // Port numbers 0 and 9 lie outside 1 to 8: they report no RS-485 mode and have no primary port.
  EXPECT_FALSE(link.ports.rs485Mode(0));
  EXPECT_EQ(link.ports.primary(0), nullptr);
  EXPECT_EQ(link.ports.primary(9), nullptr);
}

// The smoke label and step names start from the pvx5300 defaults. Station texts then replace only
// the entries that are not empty.
TEST_F(LinkFixture, TheStationNamesTheThawingChambersSmokeAndItsFirstSixSteps) {
  StationSettings s;
  link.applyStationSettings(s);
  const QStringList base = StepNameList(QStringLiteral("typ: pvx5300"));
  EXPECT_EQ(link.tdzSmokeLabel, QStringLiteral("Temp. dymu"));
  EXPECT_EQ(link.tdzStepNames, base);

  ASSERT_TRUE(s.setText(StationSettings::SmokeLabel, QStringLiteral("Dym")).isEmpty());
  // Station index 0 lands at list entry 1 and index 5 at entry 6. The station's six names
  // therefore map onto entries 1 to 6, and entry 0 keeps the default.
  ASSERT_TRUE(s.setText(StationSettings::TdzStepNames, QStringLiteral("ROZMRAŻANIE"), 0).isEmpty());
  ASSERT_TRUE(s.setText(StationSettings::TdzStepNames, QStringLiteral("ZRASZANIE"), 5).isEmpty());
  link.applyStationSettings(s);
  EXPECT_EQ(link.tdzSmokeLabel, QStringLiteral("Dym"));
  QStringList expected = base;
  expected[1] = QStringLiteral("ROZMRAŻANIE");  // empty labels 2-5 keep their names
  expected[6] = QStringLiteral("ZRASZANIE");
  EXPECT_EQ(link.tdzStepNames, expected);
}

// Identifiers are kept whole, including values far above a bus address such as 100000. Forgetting
// one identifier leaves the others alone, and clear drops them all.
TEST(IdentityCacheTest, WholeIdsAndForgetting) {
  IdentityCache cache;
  cache.mark(1, QStringLiteral("TYP: pvx372"));
  cache.mark(129, QStringLiteral("TYP: a type text longer than twenty"));
  cache.mark(100000, QStringLiteral("tdz6000"));
  EXPECT_EQ(cache.entry(1).typeText, QStringLiteral("TYP: pvx372"));
  // A type text longer than 20 characters is stored cut to 20.
  EXPECT_EQ(cache.entry(129).typeText.size(), 20);
  EXPECT_TRUE(cache.entry(100000).identified);
  // An identifier that was never marked reads as not identified.
  EXPECT_FALSE(cache.entry(2).identified);
  cache.forget(129);
  EXPECT_FALSE(cache.entry(129).identified);
  EXPECT_TRUE(cache.entry(1).identified);
  cache.clear();
  EXPECT_FALSE(cache.entry(1).identified);
}
