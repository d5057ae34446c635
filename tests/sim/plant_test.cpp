// Settings, plant files and control commands of kwz-sim, in-process.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/clock.h"
#include "sim/simulator.h"
#include "tests/support/testdirs.h"

using namespace sim;

// splitSettings cuts a comma-separated list of key=value pairs into ordered pairs. A value in
// double or single quotes keeps its commas and spaces, and the quotes are dropped. Here "a,b"
// comes back as one value, and the date-time keeps its inner space.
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
  // A piece with no '=' is reported only through the error pointer, and the returned list is
  // ignored. The error must come back non-empty.
  splitSettings(QStringLiteral("addr"), &error);
  EXPECT_FALSE(error.isEmpty());
}

// applySetting returns an empty QString on success and a message otherwise. It writes into the
// spec's config, its state or its fault list, depending on the key.
TEST(Settings, StateValuesAndTheirErrors) {
  ControllerSpec spec;
  struct Good {
    const char* key;
    const char* value;
  };
  // "type" comes first so that "running=1" is applied with the pv900kor's own running status. The
  // clock value with month 13 and hour 25 is accepted because only its form is read, not its
  // calendar sense.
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
  // A proto value of "1" selects Protocol::Block.
  EXPECT_EQ(spec.config.protocol, Protocol::Block);
  EXPECT_EQ(spec.config.speed, 19200);
  EXPECT_EQ(spec.state.status, 3);  // pv900kor runs with 3
  EXPECT_EQ(spec.state.measuredChamber, -3.5);
  EXPECT_EQ(spec.state.setCycleTime, (HoursMinutes{1, 30}));
  // Relay digits are read left to right from relay 0. "101" gives relay 0 on, relay 1 off and
  // relay 2 on.
  EXPECT_TRUE(spec.state.relays[0] && !spec.state.relays[1] && spec.state.relays[2]);
  // The year is kept in two digits, so 2026 is stored as 26.
  EXPECT_EQ(spec.state.clock, (SimClock{26, 13, 40, 25, 61, 0}));  // planted as given
  EXPECT_EQ(spec.state.versionMinor, 7);
  // The number after "zone" counts from 1, so "zone2" fills zones[1]. The three slash-separated
  // parts go to TumblerZone in order.
  EXPECT_EQ(spec.state.zones[1], (TumblerZone{5, -2, 80}));
  ASSERT_EQ(spec.faults.size(), 1);
  // "late:2:1:3000" is read as kind, times, skip and param, in colon order.
  EXPECT_EQ(spec.faults[0].kind, FaultKind::LateAnswer);
  EXPECT_EQ(spec.faults[0].times, 2);
  EXPECT_EQ(spec.faults[0].skip, 1);
  EXPECT_EQ(spec.faults[0].param, 3000);

  // Each pair is refused with a non-empty message. They run on the spec that the good list already
  // filled.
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

// A controller without "line=" joins the line opened by the last --line. One with "line=COM3"
// lands on a second line, COM3. The trailing --line-speed shows up on COM2, the first line.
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
  // On a tdz6000, "running=1" sets bit 0x04 of statusBits1 rather than a status value.
  EXPECT_EQ(cl.plant.lines[1].controllers[0].state.statusBits1 & 0x04, 0x04);

  // Each malformed command line reports through cl.error: no arguments at all, a bad controller
  // value, an unknown option, and --line with no name.
  EXPECT_FALSE(parseCommandLine({}).error.isEmpty());
  EXPECT_FALSE(parseCommandLine({"--controller", "addr=x"}).error.isEmpty());
  EXPECT_FALSE(parseCommandLine({"--bogus"}).error.isEmpty());
  EXPECT_FALSE(parseCommandLine({"--line"}).error.isEmpty());
  // --help is returned as a flag and not as an error.
  EXPECT_TRUE(parseCommandLine({"--help"}).help);
}

// loadPlantFile returns an empty result on failure and fills the error. Controller objects use the
// same keys as the settings, and "fault" may be an array.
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
  // COM2 gives no lineSpeed of its own, and the top-level value here is false.
  EXPECT_FALSE(plant->lines[1].lineSpeed);
  const ControllerSpec& a = plant->lines[0].controllers[0];
  EXPECT_EQ(a.config.address, 3);
  EXPECT_EQ(a.state.status, 3);  // "running" after the type, whatever the key order
  // Each entry of the fault array becomes one fault.
  EXPECT_EQ(a.faults.size(), 2);
  // A plain "zone" key sets state.zone, not an entry of zones.
  EXPECT_EQ(plant->lines[0].controllers[1].state.zone, 2);

  // A string where a number is expected fails the whole file, and the message names the offending
  // key.
  testing_support::writeFile(dir.path("bad.json"), R"({"lines": [{"name": "COM1", "controllers": [{"addr": "x"}]}]})");
  EXPECT_FALSE(loadPlantFile(dir.path("bad.json"), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("addr")));
  // A file that is not valid JSON fails, and so does one that does not exist.
  testing_support::writeFile(dir.path("broken.json"), "{");
  EXPECT_FALSE(loadPlantFile(dir.path("broken.json"), &error));
  EXPECT_FALSE(loadPlantFile(dir.path("missing.json"), &error));
}

// A simulator of one controller, address 1 on line COM1, in virtual time.
class ControlCommands : public ::testing::Test {
 protected:
  // A default ControllerSpec is expected to take address 1, which is why the fixture calls
  // find(1).
  ControlCommands() {
    PlantSpec plant;
    plant.lines.append(LineSpec{QStringLiteral("COM1"), false, {ControllerSpec{}}});
    simulator.build(plant);
    c = simulator.line(QStringLiteral("COM1"))->find(1);
  }
  // Members are built in declaration order, so ScopedClock receives the test clock before the
  // Simulator exists. They are torn down in reverse order.
  TestClock clock;
  ScopedClock scoped{&clock};
  Simulator simulator;
  // This stays null if find(1) finds nothing, so every test asserts on it first.
  Controller* c = nullptr;
};

// A command reads as verb, line name, controller address and then arguments. Success is answered
// with "ok".
TEST_F(ControlCommands, SetFaultAndClear) {
  ASSERT_NE(c, nullptr);

  // Settings after the address use the splitSettings syntax. The clock's space needs no quotes
  // because only commas separate settings.
  EXPECT_EQ(simulator.command(QStringLiteral("set COM1 1 chamber=65.5,clock=2026-02-03 04:05:06")),
            QStringLiteral("ok"));
  EXPECT_EQ(c->state().measuredChamber, 65.5);
  EXPECT_EQ(c->state().clock, (SimClock{26, 2, 3, 4, 5, 6}));
  EXPECT_EQ(simulator.command(QStringLiteral("fault COM1 1 noanswer:0")), QStringLiteral("ok"));
  // One "fault" command adds one pending fault, and "clear" drops them all.
  EXPECT_EQ(c->pendingFaults(), 1);
  EXPECT_EQ(simulator.command(QStringLiteral("clear COM1 1")), QStringLiteral("ok"));
  EXPECT_EQ(c->pendingFaults(), 0);

  // Each error answer starts with "błąd: ". The cases are an unknown line, an unknown address, an
  // attempt to change the address, a bad value, an unknown fault, an unknown verb and a bare verb.
  for (const char* bad : {"set COM9 1 chamber=1", "set COM1 2 chamber=1", "set COM1 1 addr=5", "set COM1 1 chamber=x",
                          "fault COM1 1 boom", "jump COM1 1", "set"})
    EXPECT_TRUE(simulator.command(QString::fromLatin1(bad)).startsWith(QStringLiteral("błąd: "))) << bad;
}

// "setup" takes index=value pairs on 16-bit words. A negative value is stored as two's complement,
// so -5 becomes 0xFFFB, or 65531.
TEST_F(ControlCommands, SetupWordsShownAndSet) {
  ASSERT_NE(c, nullptr);

  EXPECT_EQ(simulator.command(QStringLiteral("setup COM1 1 0=1234,4=-5,59=65535")), QStringLiteral("ok"));
  const Controller::SetupWords words = c->setup();
  EXPECT_EQ(words[0], 1234);
  EXPECT_EQ(words[4], 0xFFFB);
  EXPECT_EQ(words[59], 0xFFFF);
  // With no pairs, the command answers with every word as unsigned numbers inside brackets. Word 4
  // reads 65531 and the last word reads 65535.
  const QString shown = simulator.command(QStringLiteral("setup COM1 1"));
  EXPECT_TRUE(shown.startsWith(QStringLiteral("[1234,0,0,0,65531,0,"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral(",65535]"))) << shown.toStdString();
  // The firmware shows its setup in its block on both protocols.
  EXPECT_EQ(c->peekMemory(0x1600, 2), QByteArray("\xD2\x04", 2));
  // Register 0x1604 returns word 4, low byte first, the same byte order the memory view gives for
  // word 0: 1234 is 0x04D2, shown as D2 04.
  EXPECT_EQ(c->peekRegisters(0x1604, 1), QByteArray("\xFB\xFF", 2));
  // Index 60 is refused after 59 was accepted, as are a value beyond 16 bits, a non-numeric index
  // and a pair with no '='.
  for (const char* bad : {"setup COM1 1 60=1", "setup COM1 1 3=70000", "setup COM1 1 x=1", "setup COM1 1 3"})
    EXPECT_TRUE(simulator.command(QString::fromLatin1(bad)).startsWith(QStringLiteral("błąd: "))) << bad;
  EXPECT_EQ(c->setup(), words) << "a refused command changes nothing";
}

// A recipe has the form "number:minutes/chamber/core/humidity[/phase]". Cycles are separated by
// ';' and an optional "@product" follows. Each recipe adds one program.
TEST(Recorder, KeysProgramsAndTheirErrors) {
  ControllerSpec spec;
  for (const auto& [key, value] :
       std::initializer_list<std::pair<const char*, const char*>>{{"type", "pvx5300"},
                                                                  {"recipe", "5:30/60/40/50;45/80/72/30/2@12345678"},
                                                                  {"recipe", "6:90/75/68/40"},
                                                                  {"interval", "2"},
                                                                  {"autostart", "1"},
                                                                  {"repeat", "1"},
                                                                  {"gap", "15"},
                                                                  {"sequence", "400"},
                                                                  {"scale", "1"},
                                                                  {"ambient", "-18.5"},
                                                                  {"speedup", "60"}})
    EXPECT_EQ(applySetting(spec, QString::fromLatin1(key), QString::fromLatin1(value)), QString()) << key;
  ASSERT_TRUE(spec.recorder);
  const RecorderSettings& r = *spec.recorder;
  ASSERT_EQ(r.programs.size(), 2);
  // When a phase is omitted it becomes 1, so "30/60/40/50" is stored as {30,60,40,50,1}.
  EXPECT_EQ(r.programs[0], (ProgramSpec{5, {{30, 60, 40, 50, 1}, {45, 80, 72, 30, 2}}, QStringLiteral("12345678")}));
  EXPECT_EQ(r.programs[1], (ProgramSpec{6, {{90, 75, 68, 40, 1}}, {}}));
  EXPECT_EQ(r.interval, 2);
  EXPECT_TRUE(r.autoStart && r.repeat && r.scale);
  EXPECT_EQ(r.gapMinutes, 15);
  EXPECT_EQ(r.firstSequence, 400);
  EXPECT_EQ(r.ambient, -18.5);
  // "speedup" is stored as config.clockRate, not in the recorder settings.
  EXPECT_EQ(spec.config.clockRate, 60.0);
  // programText always writes the phase, so the first cycle comes back with "/1" added.
  EXPECT_EQ(programText(r.programs[0]), QStringLiteral("5:30/60/40/50/1;45/80/72/30/2@12345678"));

  for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
           {"recipe", "64:30/60/40/50"},      // program numbers 1..63
           {"recipe", "5:30/60/40"},          // a cycle needs four values
           {"recipe", "5:0/60/40/50"},        // and some minutes
           {"recipe", "5:30/600/40/50"},      // set temperatures 0..511
           {"recipe", "5:30/60/40/50@1234"},  // product: 8 digits
           {"recipe", "30/60/40/50"},         // no program number
           {"interval", "0"},
           {"autostart", "yes"},
           {"speedup", "0"},
           {"sequence", "70000"}})
    EXPECT_NE(applySetting(spec, QString::fromLatin1(key), QString::fromLatin1(value)), QString()) << value;
  // A running controller keeps its programs.
  EXPECT_NE(applySetting(spec, QStringLiteral("recipe"), QStringLiteral("7:10/50/40/30"), false), QString());
}

// Programs in the plant file may be recipe strings or objects with named cycle fields. --speed-up
// applies only to a controller without its own "speedup".
TEST(Recorder, PlantFileProgramsSpeedUpAndCommands) {
  // The virtual clock starts at 06:00, and fromParts yields an optional, hence the .value().
  TestClock clock(DateTime::fromParts(2026, 4, 1, 6, 0).value());
  ScopedClock scoped(&clock);
  testing_support::TempDir dir;
  testing_support::writeFile(dir.path("plant.json"), R"({"lines": [{"name": "K1", "controllers": [
      {"addr": 2, "type": "pvx5300", "proto": 1, "interval": 2, "autostart": 1, "product": "12345678",
       "programs": ["5:30/60/40/50",
                    {"number": 6, "product": "87654321",
                     "cycles": [{"minutes": 90, "chamber": 75, "core": 68, "humidity": 40, "phase": 3}]}]},
      {"addr": 3, "type": "tdz6000", "speedup": 2, "recipe": "1:60/70/60/50"}]}]})");
  const CommandLine cl = parseCommandLine({"--plant", dir.path("plant.json"), "--speed-up", "10"});
  ASSERT_TRUE(cl.error.isEmpty()) << cl.error.toStdString();
  const LineSpec& line = cl.plant.lines[0];
  ASSERT_TRUE(line.controllers[0].recorder);
  EXPECT_EQ(line.controllers[0].recorder->programs[1].cycles[0].phase, 3);
  EXPECT_EQ(line.controllers[0].recorder->programs[1].productId, QStringLiteral("87654321"));
  EXPECT_EQ(line.controllers[0].config.clockRate, 10.0);  // from --speed-up
  EXPECT_EQ(line.controllers[1].config.clockRate, 2.0);   // its own

  Simulator simulator;
  simulator.build(cl.plant);
  Controller* c = simulator.line(QStringLiteral("K1"))->find(2);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->hasRecorder());
  clock.advance(60'000);  // ten minutes of its clock: the first program started at once
  // Status 2 is the one a controller shows while running a program.
  EXPECT_EQ(c->state().status, 2);
  // The words after "process K1 2" are passed on as a process command. A start while a process
  // runs is refused with a message beginning "błąd: proces".
  EXPECT_EQ(simulator.command(QStringLiteral("process K1 2 pause 2")), QStringLiteral("ok"));
  EXPECT_EQ(simulator.command(QStringLiteral("process K1 2 alarm 5")), QStringLiteral("ok"));
  EXPECT_EQ(simulator.command(QStringLiteral("process K1 2 restart")), QStringLiteral("ok"));
  EXPECT_TRUE(simulator.command(QStringLiteral("process K1 2 start")).startsWith(QStringLiteral("błąd: proces")));
  EXPECT_TRUE(simulator.command(QStringLiteral("process K1 2 fly")).startsWith(QStringLiteral("błąd: ")));
  // "recorded" accepts only "samples" as an extra word.
  EXPECT_TRUE(simulator.command(QStringLiteral("recorded K1 2 all")).startsWith(QStringLiteral("błąd: ")));

  // "recorded" answers with a JSON array holding one object per recorded process.
  const QJsonArray summary =
      QJsonDocument::fromJson(simulator.command(QStringLiteral("recorded K1 2")).toUtf8()).array();
  ASSERT_EQ(summary.size(), 1);
  const QJsonObject p = summary[0].toObject();
  EXPECT_EQ(p.value(QStringLiteral("program")).toInt(), 5);
  EXPECT_EQ(p.value(QStringLiteral("product")).toString(), QStringLiteral("12345678"));
  EXPECT_EQ(p.value(QStringLiteral("start")).toString(), QStringLiteral("2026-04-01 06:00:00"));
  // 06:00..06:10 every 2 min, the pause and the alarm, the restart.
  EXPECT_EQ(p.value(QStringLiteral("samples")).toInt(), 9);
  // The process is still running, so it has no end time yet.
  EXPECT_TRUE(p.value(QStringLiteral("end")).isNull());
  EXPECT_FALSE(p.contains(QStringLiteral("sampleList")));
  const QJsonArray events = p.value(QStringLiteral("events")).toArray();
  ASSERT_EQ(events.size(), 4);
  // Each event is a [time, code, detail] triple. The pause (2) and the alarm (5) both carry code 4
  // at 06:10 and differ only in detail.
  EXPECT_EQ(events[1].toArray(), (QJsonArray{QStringLiteral("2026-04-01 06:10:00"), 4, 2}));
  EXPECT_EQ(events[2].toArray(), (QJsonArray{QStringLiteral("2026-04-01 06:10:00"), 4, 5}));

  // The "samples" word adds a sampleList. Each entry starts with the time and then the event code.
  const QJsonArray full =
      QJsonDocument::fromJson(simulator.command(QStringLiteral("recorded K1 2 samples")).toUtf8()).array();
  const QJsonArray samples = full[0].toObject().value(QStringLiteral("sampleList")).toArray();
  ASSERT_EQ(samples.size(), 9);
  EXPECT_EQ(samples[0].toArray()[0].toString(), QStringLiteral("2026-04-01 06:00:00"));
  // The first sample carries event 1, the mark of the process start.
  EXPECT_EQ(samples[0].toArray()[1].toInt(), 1);
  EXPECT_EQ(samples.last().toArray()[1].toInt(), 8);  // the restart

  // The tdz6000 has a program but no auto-start: nothing recorded yet.
  EXPECT_EQ(simulator.command(QStringLiteral("recorded K1 3")), QStringLiteral("[]"));
}
