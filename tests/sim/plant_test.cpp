// Settings, plant files and control commands of kwz-sim, in-process.
#include <gtest/gtest.h>

#include "common/clock.h"
#include "sim/simulator.h"
#include "tests/support/testdirs.h"

using namespace sim;

TEST(Settings, SplitKeepsQuotedCommasAndSpaces) {
  QString error;
  const auto s =
      splitSettings(QStringLiteral("addr=3, type=\"TYP: pvx372\",clock='2026-01-02 03:04:05',x=\"a,b\""), &error);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  ASSERT_EQ(s.size(), 4);
  EXPECT_EQ(s[0], qMakePair(QStringLiteral("addr"), QStringLiteral("3")));
  EXPECT_EQ(s[1].second, QStringLiteral("TYP: pvx372"));
  EXPECT_EQ(s[2].second, QStringLiteral("2026-01-02 03:04:05"));
  EXPECT_EQ(s[3].second, QStringLiteral("a,b"));
  splitSettings(QStringLiteral("addr"), &error);
  EXPECT_FALSE(error.isEmpty());
}

TEST(Settings, StateValuesAndTheirErrors) {
  ControllerSpec spec;
  struct Good {
    const char* key;
    const char* value;
  };
  for (const Good& g : std::initializer_list<Good>{{"type", "pv900kor"},
                                                   {"addr", "12"},
                                                   {"proto", "1"},
                                                   {"speed", "19200"},
                                                   {"running", "1"},
                                                   {"chamber", "-3.5"},
                                                   {"set-cycle", "01:30"},
                                                   {"cycle-time", "00:45"},
                                                   {"relays", "101"},
                                                   {"product", "12345678"},
                                                   {"clock", "2026-13-40 25:61:00"},
                                                   {"version", "3.07"},
                                                   {"zone2", "5/-2/80"},
                                                   {"fault", "late:2:1:3000"}})
    EXPECT_EQ(applySetting(spec, QString::fromLatin1(g.key), QString::fromLatin1(g.value)), QString()) << g.key;
  EXPECT_EQ(spec.config.address, 12);
  EXPECT_EQ(spec.config.protocol, Protocol::Block);
  EXPECT_EQ(spec.config.speed, 19200);
  EXPECT_EQ(spec.state.status, 3);  // pv900kor runs with 3
  EXPECT_EQ(spec.state.measuredChamber, -3.5);
  EXPECT_EQ(spec.state.setCycleTime, (HoursMinutes{1, 30}));
  EXPECT_TRUE(spec.state.relays[0] && !spec.state.relays[1] && spec.state.relays[2]);
  EXPECT_EQ(spec.state.clock, (SimClock{26, 13, 40, 25, 61, 0}));  // planted as given
  EXPECT_EQ(spec.state.versionMinor, 7);
  EXPECT_EQ(spec.state.zones[1], (TumblerZone{5, -2, 80}));
  ASSERT_EQ(spec.faults.size(), 1);
  EXPECT_EQ(spec.faults[0].kind, FaultKind::LateAnswer);
  EXPECT_EQ(spec.faults[0].times, 2);
  EXPECT_EQ(spec.faults[0].skip, 1);
  EXPECT_EQ(spec.faults[0].param, 3000);

  for (const Good& bad : std::initializer_list<Good>{{"addr", "300"},
                                                     {"proto", "2"},
                                                     {"chamber", "hot"},
                                                     {"relays", "12"},
                                                     {"product", "123"},
                                                     {"clock", "yesterday"},
                                                     {"fault", "explode"},
                                                     {"fault", "late:x"},
                                                     {"colour", "red"}})
    EXPECT_NE(applySetting(spec, QString::fromLatin1(bad.key), QString::fromLatin1(bad.value)), QString()) << bad.key;
}

TEST(CommandLine, LinesControllersAndLineSpeed) {
  const CommandLine cl =
      parseCommandLine({"--dir", "/tmp/x", "--line", "COM2", "--controller", "addr=1,type=pvx372,chamber=80.5",
                        "--controller", "line=COM3,addr=2,type=tdz6000,proto=1,running=1", "--line-speed"});
  ASSERT_TRUE(cl.error.isEmpty()) << cl.error.toStdString();
  EXPECT_EQ(cl.dir, QStringLiteral("/tmp/x"));
  ASSERT_EQ(cl.plant.lines.size(), 2);
  EXPECT_EQ(cl.plant.lines[0].name, QStringLiteral("COM2"));
  EXPECT_TRUE(cl.plant.lines[0].lineSpeed);
  ASSERT_EQ(cl.plant.lines[0].controllers.size(), 1);
  EXPECT_EQ(cl.plant.lines[0].controllers[0].state.measuredChamber, 80.5);
  ASSERT_EQ(cl.plant.lines[1].controllers.size(), 1);
  EXPECT_EQ(cl.plant.lines[1].controllers[0].state.statusBits1 & 0x04, 0x04);

  EXPECT_FALSE(parseCommandLine({}).error.isEmpty());
  EXPECT_FALSE(parseCommandLine({"--controller", "addr=x"}).error.isEmpty());
  EXPECT_FALSE(parseCommandLine({"--bogus"}).error.isEmpty());
  EXPECT_FALSE(parseCommandLine({"--line"}).error.isEmpty());
  EXPECT_TRUE(parseCommandLine({"--help"}).help);
}

TEST(PlantFile, JsonLinesAndControllers) {
  testing_support::TempDir dir;
  testing_support::writeFile(dir.path("plant.json"), R"({
    "lineSpeed": false,
    "lines": [
      {"name": "COM1", "lineSpeed": true, "controllers": [
        {"chamber": 70.5, "type": "pv900kor", "addr": 3, "running": 1, "fault": ["noanswer", "late:1:0:100"]},
        {"addr": 4, "type": "pvn417", "proto": 1, "zone": 2}
      ]},
      {"name": "COM2", "controllers": []}
    ]})");
  QString error;
  const auto plant = loadPlantFile(dir.path("plant.json"), &error);
  ASSERT_TRUE(plant) << error.toStdString();
  ASSERT_EQ(plant->lines.size(), 2);
  EXPECT_TRUE(plant->lines[0].lineSpeed);
  EXPECT_FALSE(plant->lines[1].lineSpeed);
  const ControllerSpec& a = plant->lines[0].controllers[0];
  EXPECT_EQ(a.config.address, 3);
  EXPECT_EQ(a.state.status, 3);  // "running" after the type, whatever the key order
  EXPECT_EQ(a.faults.size(), 2);
  EXPECT_EQ(plant->lines[0].controllers[1].state.zone, 2);

  testing_support::writeFile(dir.path("bad.json"), R"({"lines": [{"name": "COM1", "controllers": [{"addr": "x"}]}]})");
  EXPECT_FALSE(loadPlantFile(dir.path("bad.json"), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("addr")));
  testing_support::writeFile(dir.path("broken.json"), "{");
  EXPECT_FALSE(loadPlantFile(dir.path("broken.json"), &error));
  EXPECT_FALSE(loadPlantFile(dir.path("missing.json"), &error));
}

TEST(ControlCommands, SetFaultAndClear) {
  TestClock clock;
  ScopedClock scoped(&clock);
  Simulator simulator;
  PlantSpec plant;
  plant.lines.append(LineSpec{QStringLiteral("COM1"), false, {ControllerSpec{}}});
  simulator.build(plant);
  Controller* c = simulator.line(QStringLiteral("COM1"))->find(1);
  ASSERT_NE(c, nullptr);

  EXPECT_EQ(simulator.command(QStringLiteral("set COM1 1 chamber=65.5,clock=2026-02-03 04:05:06")),
            QStringLiteral("ok"));
  EXPECT_EQ(c->state().measuredChamber, 65.5);
  EXPECT_EQ(c->state().clock, (SimClock{26, 2, 3, 4, 5, 6}));
  EXPECT_EQ(simulator.command(QStringLiteral("fault COM1 1 noanswer:0")), QStringLiteral("ok"));
  EXPECT_EQ(c->pendingFaults(), 1);
  EXPECT_EQ(simulator.command(QStringLiteral("clear COM1 1")), QStringLiteral("ok"));
  EXPECT_EQ(c->pendingFaults(), 0);

  for (const char* bad : {"set COM9 1 chamber=1", "set COM1 2 chamber=1", "set COM1 1 addr=5", "set COM1 1 chamber=x",
                          "fault COM1 1 boom", "jump COM1 1", "set"})
    EXPECT_TRUE(simulator.command(QString::fromLatin1(bad)).startsWith(QStringLiteral("błąd: "))) << bad;
}
