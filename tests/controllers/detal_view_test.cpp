// The detail view of one monitored controller: every type's readings taken
// from a simulated controller through the worker's current-state read, the
// relay pictures, the download gauge, the messages and the closing; and the
// painter of the relay pictures.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTimer>
#include <functional>

#include "common/messages.h"
#include "common/postedmessage.h"
#include "controllers/monitorslots.h"
#include "controllers/relaypainter.h"
#include "controllers/tfrm_detal.h"
#include "link/twatekrs.h"
#include "shell/session.h"
#include "sim/plant.h"
#include "tests/controllers/controllersfixture.h"

using controllers::MonitorSlots;
using controllers::TFrm_Detal;

namespace {

// Character i-1 is the expected state of relay i; it matches the relays setting inside kRunning.
const QString kRelayPattern = QStringLiteral("101100000000000000000011");

// What a running process of each type is set to in the simulator, before
// the type's own settings.
const QString kRunning = QStringLiteral(
    "running=1,program=4,cycle=3,step=2,chamber=80.5,core=65.2,humidity=45,set-chamber=85,set-core=70,"
    "set-humidity=50,set-cycle=01:30,cycle-time=00:45,product=12345678,relays=101100000000000000000011");

// One controller type's expectations: its texts per label, widgets that must or must not be
// visible, how many relay pictures it has, their name prefix and the registration buffer gauge's
// value.
struct TypeCase {
  const char* model;
  sim::Protocol protocol;
  const char* settings;  // after kRunning
  // The value written to the stored controller's Opcja1.
  int nameOption;
  std::vector<std::pair<const char*, QString>> texts;
  std::vector<const char*> shown;
  std::vector<const char*> hidden;
  int relays;
  const char* prefix;
  int bufferFill = 0;  // percent of the registration buffer not yet read
};

// The view reads names through the session's data module; program 4 is given a name so a running
// program 4 has a product name to show.
class DetalTest : public controllers_testing::ControllersTest {
 protected:
  DetalTest() {
    session.dataModule = &dm();
    dm().database().exec(QStringLiteral("INSERT INTO \"pro_name_prog\" (\"PROGRAM\", \"NAZWAPROCESU\") VALUES (4, ?)"),
                         {QStringLiteral("Szynka parzona")});
  }
  // The link is the application-wide instance, so the step names and smoke label set by the type
  // test are put back for the tests after it.
  ~DetalTest() override {
    link.tdzStepNames.clear();
    link.tdzSmokeLabel = QStringLiteral("Temp. dymu");
  }

  // The settings must split without error and each key must be accepted by the simulator with an
  // empty error text.
  void apply(sim::Controller& c, const QString& settings) {
    QString error;
    const auto pairs = sim::splitSettings(settings, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    for (const auto& [key, value] : pairs)
      ASSERT_EQ(sim::applyLiveSetting(c, key, value), QString()) << key.toStdString();
  }

  // A stored controller named `name` on COM1 at `address` (Opcja1 as given).
  int store(const QString& name, int address, sim::Protocol protocol, int nameOption) {
    // The protocol enum is stored as its integer; Opcja1 is then set with plain SQL since
    // storeController leaves it.
    const int id = storeController(name, 1, address, static_cast<int>(protocol));
    dm().database().exec(QStringLiteral("UPDATE \"logger\" SET \"Opcja1\" = ? WHERE \"Id_numer\" = ?"),
                         {nameOption, id});
    return id;
  }

  // The worker's command 102 for the controller, its record then kept in
  // the controller's slot as the monitor keeps it; the slot's number.
  int readIntoSlot(int id, int address, sim::Protocol protocol) {
    link.Current = {};
    link.Current.id = id;
    link.Current.port = 1;
    link.Current.address = address;
    link.Current.protocol = static_cast<int>(protocol);
    link.CurrentState.clearLinkFields();
    bool done = false;
    MessageReceiver receiver([](const PostedMessage&) {});
    auto* thread = new kwzlink::TWatekRs(false, &receiver, 0, kwzlink::command::CurrentState, 1, address, 9600,
                                         static_cast<int>(protocol));
    // The read counts as finished only when the worker reports its end through this callback.
    thread->setOnTerminate([&] { done = true; });
    EXPECT_TRUE(pumpUntil([&] { return done; })) << "the read did not end";
    // The slots are rebuilt from the stored controllers; slot 0 means the id was not found, and
    // then nothing is copied.
    monitorSlots.rebuild(dm());
    const int slot = monitorSlots.slotOfId(id);
    EXPECT_NE(slot, 0);
    if (slot) monitorSlots.at(slot).stored = link.CurrentState;
    return slot;
  }

  // A missing widget fails the test with its name and yields null, so callers check before use.
  template <class W = QLabel>
  W* find(const char* name) {
    W* w = view.findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QString text(const char* name) {
    QLabel* l = find(name);
    // A missing label yields a text no expectation equals, so the check fails instead of
    // dereferencing null.
    return l ? l->text() : QStringLiteral("<none>");
  }
  void click(const char* name) {
    QWidget* w = find<QWidget>(name);
    if (!w) return;
    const QPointF at(1, 1);
    // Only a button release is sent, at (1,1) inside the widget; no press precedes it.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
  }
  bool shown(const char* name) {
    QWidget* w = find<QWidget>(name);
    // Visibility relative to the view, so it holds although the view itself is never shown.
    return w && w->isVisibleTo(&view);
  }

  shell::Session session;
  MonitorSlots monitorSlots;
  // Members initialise in declaration order, so the view is built after the session and slots it
  // takes by reference.
  TFrm_Detal view{session, monitorSlots};
};

TEST_F(DetalTest, EveryTypeShowsItsReadingsFromTheController) {
  // Labels every type except pvn417 must show; tdz6000 is excused from the buffer gauge.
  const std::vector<const char*> general{"L_komora", "L_zad_komora", "L_czas", "L_zad_czas", "PB_bufor", "L_wyrob"};
  const TypeCase cases[] = {
      {"pvx5300",
       sim::Protocol::Block,
       "write-pos=4915,read-pos=0",  // 4915 of 24576 bytes unread: 20 %
       1,
       {{"L_wyrob_t", "nazwa wyrobu:"},
        {"L_wyrob", "Szynka parzona"},
        {"L_program", "4"},
        {"L_cykl", "3   SUSZENIE 1"},
        {"L_komora", "80.5°C"},
        {"L_baton", "65.2°C"},
        {"L_wilg", "45 %"},
        {"L_zad_komora", "85°C"},
        {"L_zad_baton", "70°C"},
        {"L_zad_wilg", "50 %"},
        {"L_zad_czas", "01:30"},
        {"L_czas", "00:45"},
        {"L_baton_t", "T.Batonu"},
        {"L_wilg_t", "Wilgotność"}},
       {"L_cykl", "L_baton", "L_wilg"},
       {"l_zad_spal1", "L_delta_t", "L_spal1", "L_spal2", "L_stan", "L_blad", "W_pvn417"},
       24,
       "5300_",
       20},
      {"pvx6741",
       sim::Protocol::Memory,
       "step=1",
       1,
       {{"L_cykl", "3   NAGRZEWANIE"}, {"L_komora", "80.5°C"}, {"L_zad_wilg", "50 %"}},
       {"L_cykl", "L_baton", "L_wilg"},
       {"l_zad_spal1", "L_spal1", "L_stan"},
       24,
       "6741_"},
      {"pfb862",
       sim::Protocol::Block,
       "step=3,delta=2.5",
       1,
       {{"L_cykl", "3   PRZEWIETRZANIE"}, {"l_zad_spal1", "2.5 °C"}, {"L_delta_t", "delta temp."}},
       {"l_zad_spal1", "L_delta_t", "L_baton", "L_wilg"},
       {"L_spal1", "L_spal2", "L_stan"},
       24,
       "862_"},
      {"pv900kor",
       sim::Protocol::Block,
       "step=4,core=12,set-core=14,extra1=120,extra2=95,extra3=60",
       1,
       {{"L_cykl", "3   NAWILŻANIE 1"},
        {"L_baton", "12.0 %"},
        {"L_zad_baton", "14 %"},
        {"L_baton_t", "wilg. drewna"},
        {"L_wilg_t", "wilg. komory"},
        {"L_spal1", "120.0°C"},
        {"L_spal2", "95.0°C"},
        {"l_zad_spal1", "60.0°C"}},
       {"L_spal1", "L_spal2", "l_zad_spal1"},
       {"L_delta_t", "L_stan"},
       24,
       "900K_"},
      {"pvx372",
       sim::Protocol::Block,
       "humidity=100,write-pos=100,read-pos=24000",  // written on past the end: 676 bytes, 3 %
       1,
       {{"L_cykl", "3"}, {"L_wilg", "***"}, {"L_baton", "65.2°C"}},
       {"L_cykl", "L_baton", "L_wilg"},
       {"l_zad_spal1", "L_spal1", "L_stan"},
       12,
       "372_",
       3},
      {"pvx258r", sim::Protocol::Block, "", 1, {{"L_cykl", "3"}}, {"L_baton", "L_wilg"}, {"L_spal1"}, 12, "258_"},
      {"pvx093r",
       sim::Protocol::Block,
       "",
       1,
       {{"L_komora", "80.5°C"}},
       {"L_baton", "L_cykl"},
       {"L_wilg", "L_zad_wilg", "L_wilg_t"},
       8,
       "093_"},
      {"pvx914",
       sim::Protocol::Block,
       "",
       1,
       {{"L_czas", "00:45"}, {"L_wilg", "45 %"}},
       {"L_wilg"},
       {"L_baton", "L_zad_baton", "L_baton_t"},
       8,
       "914_"},
      {"pvx084r",
       sim::Protocol::Block,
       "",
       1,
       {{"L_program", "4"}, {"L_komora", "80.5°C"}},
       {"L_baton"},
       {"L_wilg", "L_zad_wilg", "L_cykl", "L_cykl_t"},
       4,
       "084_"},
      {"pvn417",
       sim::Protocol::Block,
       "zone1=40/5/80,chamber=4,humidity=60,counter1=12,counter2=7",
       0,
       {{"L_wyrob_t", "Stan urządzenia:"},
        {"L_wyrob", "PRACA"},
        {"L417_temp", "4 [°C]   "},
        {"L417_zad_temp", "5 [°C]   "},
        {"L417_obroty", "40 [1/min]"},
        {"L417_zad_obroty", "40 [1/min]"},
        {"L417_proznia", "60 [kPa]  "},
        {"L417_zad_proznia", "80 [kPa]  "},
        {"L417_faza", "I 12"},
        {"L417_czas1", "I 12 [min.]"},
        {"L417_czas2", "II 07 [min.]"},
        {"L417_zad_czas", "01:30    "},
        {"L417_czas", "00:45"}},
       {"W_pvn417", "L417_temp", "L417_czas2"},
       {"W_ogolne", "L_komora", "L_stan"},
       8,
       "417_"},
      {"tdz6000",
       sim::Protocol::Block,
       "smoke=95.5,status-bits2=2",
       1,
       {{"L_cykl", "3   ROZMRAŻANIE"},
        {"L_komora", "80.5°C"},
        {"L_zad_komora", "85.0°C"},
        {"L_zad_baton", "70.0°C"},
        {"L_wilg", "45 %"},
        {"L_czas", "00:45:00"},
        {"L_spal1_t", "Dym"},
        {"L_spal1", "95.5°C"},
        {"L_stan", " P A U Z A"}},
       {"L_spal1", "L_stan", "L_baton", "L_wilg"},
       {"PB_bufor", "L_spal2", "l_zad_spal1", "L_delta_t"},
       24,
       "TDZ_"},
  };
  link.tdzStepNames = {QString(), QStringLiteral("ROZMRAŻANIE")};
  link.tdzSmokeLabel = QStringLiteral("Dym");

  int address = 1;
  // Each type gets its own address on COM 1, from 1 upward, so earlier simulated controllers do
  // not answer for later ones.
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.model);
    const QString model = QLatin1String(c.model);
    sim::Controller& controller = addSimulated(com1, address, model, c.protocol);
    apply(controller, kRunning);
    apply(controller, QLatin1String(c.settings));
    const int id = store(QStringLiteral("Komora ") + model, address, c.protocol, c.nameOption);
    const int slot = readIntoSlot(id, address, c.protocol);
    ++address;
    ASSERT_NE(slot, 0);
    // A result of 0 is a successful read; the not-connected test expects nonzero after an injected
    // fault.
    ASSERT_EQ(monitorSlots.at(slot).stored.result, 0);

    view.prepare(slot);
    EXPECT_EQ(text("L_nazwa"), QStringLiteral("Komora ") + model);
    EXPECT_FALSE(shown("L_blad"));
    for (const auto& [name, expected] : c.texts) EXPECT_EQ(text(name), expected) << name;
    // pvn417 uses its own panel and hides the general one, so the general labels are not checked
    // for it.
    if (model != QLatin1String("pvn417")) {
      for (const char* name : general) {
        if (model == QLatin1String("tdz6000") && QLatin1String(name) == QLatin1String("PB_bufor")) continue;
        EXPECT_TRUE(shown(name)) << name;
      }
    }
    for (const char* name : c.shown) EXPECT_TRUE(shown(name)) << name;
    for (const char* name : c.hidden) EXPECT_FALSE(shown(name)) << name;

    // For the pvx372 case the read position is past the write position, so the unread part wraps:
    // 24576 - 24000 + 100 = 676 bytes.
    EXPECT_EQ(find<QProgressBar>("PB_bufor")->value(), c.bufferFill);

    // Pictures up to the type's relay count are visible, each named prefix, relay number,
    // underscore and the state character, and each carries a pixmap; the rest are hidden.
    for (int i = 1; i <= 24; ++i) {
      const QByteArray picture = QByteArrayLiteral("Img_przek") + QByteArray::number(i);
      EXPECT_EQ(shown(picture.constData()), i <= c.relays) << picture.constData();
      if (i > c.relays) continue;
      const QChar state = kRelayPattern[i - 1];
      EXPECT_EQ(view.relayPictureName(i), QLatin1String(c.prefix) + QString::number(i) + QLatin1Char('_') + state);
      EXPECT_FALSE(find(picture.constData())->pixmap().isNull()) << picture.constData();
    }
  }
}

TEST_F(DetalTest, NotConnectedShowsOnlyTheErrorLineAndClearsEveryValue) {
  sim::Controller& c = addSimulated(com1, 5, QStringLiteral("pvx5300"), sim::Protocol::Block);
  apply(c, kRunning);
  const int id = store(QStringLiteral("Wędzarnia"), 5, sim::Protocol::Block, 1);
  int slot = readIntoSlot(id, 5, sim::Protocol::Block);
  view.prepare(slot);
  ASSERT_EQ(text("L_komora"), QStringLiteral("80.5°C"));

  // The same controller then stops answering, so the second read fails and refresh, not prepare,
  // must switch the view to the error line.
  c.injectFault({sim::FaultKind::NoAnswer, 0});
  slot = readIntoSlot(id, 5, sim::Protocol::Block);
  ASSERT_NE(monitorSlots.at(slot).stored.result, 0);
  view.refresh();
  EXPECT_TRUE(shown("L_blad"));
  EXPECT_EQ(text("L_blad"), QStringLiteral("BRAK POŁĄCZENIA !!! "));
  EXPECT_FALSE(shown("W_odczyty"));
  EXPECT_TRUE(shown("L_nazwa"));
  for (const char* name : {"L_komora", "L_wyrob", "L_program", "L_cykl", "L_zad_komora", "L_wersja", "L_data"})
    EXPECT_EQ(text(name), QString()) << name;

  // A slot that holds no controller has never been read: not connected.
  view.prepare(MonitorSlots::kSlots);
  EXPECT_TRUE(shown("L_blad"));
  EXPECT_EQ(text("L_nazwa"), QString());
}

TEST_F(DetalTest, IdleControllerShowsItsStateInsteadOfTheProcess) {
  sim::Controller& c = addSimulated(com1, 5, QStringLiteral("pvx372"), sim::Protocol::Block);
  apply(c, kRunning);
  // Applied after kRunning, this stops the process; measured values still show but every process
  // and setpoint field is empty.
  apply(c, QStringLiteral("running=0"));
  const int id = store(QStringLiteral("Parzelnia"), 5, sim::Protocol::Block, 1);
  view.prepare(readIntoSlot(id, 5, sim::Protocol::Block));
  EXPECT_EQ(text("L_wyrob"), QStringLiteral(" S T O P "));
  EXPECT_EQ(text("L_komora"), QStringLiteral("80.5°C"));
  for (const char* name : {"L_program", "L_cykl", "L_zad_komora", "L_zad_baton", "L_zad_wilg", "L_zad_czas", "L_czas"})
    EXPECT_EQ(text(name), QString()) << name;
}

// The name line by the controller's Opcja1, and the program shown for 55.
TEST_F(DetalTest, NameLineFollowsTheNameOption) {
  dm().database().exec(QStringLiteral("INSERT INTO \"pro_name\" (\"Id_procesu\", \"Nazwaprocesu\") VALUES (?, ?)"),
                       {QStringLiteral("87654321"), QStringLiteral("Kiełbasa")});
  const struct {
    int nameOption;
    int program;
    QString expected;
    QString programText;
  } cases[] = {{1, 4, QStringLiteral("Szynka parzona"), QStringLiteral("4")},
               {1, 7, QStringLiteral("nieznany: 7"), QStringLiteral("7")},
               {0, 55, QStringLiteral("Kiełbasa"), QStringLiteral("CL")}};
  // One stored controller in slot 1; each case rewrites its Opcja1 and rebuilds the slots so the
  // view sees the new option.
  const int id = store(QStringLiteral("Komora"), 1, sim::Protocol::Block, 0);
  for (const auto& c : cases) {
    dm().database().exec(QStringLiteral("UPDATE \"logger\" SET \"Opcja1\" = ? WHERE \"Id_numer\" = ?"),
                         {c.nameOption, id});
    monitorSlots.rebuild(dm());
    auto& r = monitorSlots.at(1).stored;
    // The record is reset each time so nothing from the previous case remains.
    r = {};
    r.typeText = QStringLiteral("TYP: pvx5300");
    r.productId = QStringLiteral("87654321");
    r.program = c.program;
    r.running = true;
    view.prepare(1);
    EXPECT_EQ(text("L_wyrob"), c.expected) << c.nameOption << " " << c.program;
    EXPECT_EQ(text("L_program"), c.programText);
  }
}

TEST_F(DetalTest, TdzStateLineAlarmWinsAndIsRed) {
  const struct {
    int bits;
    QString expected;
    bool red;
  } cases[] = {{0, QString(), false},
               {0x02, QStringLiteral(" P A U Z A"), false},
               {0x01, QStringLiteral(" S T O P "), false},
               {0x07, QStringLiteral("A L A R M  nr: 9"), true}};
  store(QStringLiteral("Rozmrażalnia"), 1, sim::Protocol::Block, 1);
  monitorSlots.rebuild(dm());
  for (const auto& c : cases) {
    auto& r = monitorSlots.at(1).stored;
    r = {};
    r.typeText = QStringLiteral("tdz6000");
    r.statusBits = {0, static_cast<std::uint8_t>(c.bits)};
    r.alarm = 9;
    view.prepare(1);
    EXPECT_EQ(text("L_stan"), c.expected) << c.bits;
    EXPECT_EQ(find("L_stan")->styleSheet().contains(QLatin1String("red")), c.red) << c.bits;
  }
}

TEST_F(DetalTest, RelayPicturesAreDrawnOnlyWhenTheirStateChanges) {
  store(QStringLiteral("Komora"), 1, sim::Protocol::Block, 1);
  monitorSlots.rebuild(dm());
  auto& r = monitorSlots.at(1).stored;
  r = {};
  r.typeText = QStringLiteral("TYP: pvx372");
  r.relays[1] = 1;
  view.prepare(1);
  // Twelve relays on a pvx372, so the first prepare loads twelve pictures; relays is indexed from
  // 0, so relays[1] is relay 2.
  EXPECT_EQ(view.relayPictureLoads(), 12);
  EXPECT_EQ(view.relayPictureName(2), QStringLiteral("372_2_1"));

  view.refresh();
  // Nothing changed, so the refresh loads no picture.
  EXPECT_EQ(view.relayPictureLoads(), 12);

  r.relays[1] = 0;
  r.relays[11] = 1;
  r.relays[20] = 1;  // beyond the pvx372's twelve: no picture
  view.refresh();
  // Relays 2 and 12 changed, two more loads; the change past the twelfth relay loads nothing and
  // relay 21 has no picture name.
  EXPECT_EQ(view.relayPictureLoads(), 14);
  EXPECT_EQ(view.relayPictureName(2), QStringLiteral("372_2_0"));
  EXPECT_EQ(view.relayPictureName(12), QStringLiteral("372_12_1"));
  EXPECT_EQ(view.relayPictureName(21), QString());
}

TEST_F(DetalTest, MessagesRefreshAndDriveTheDownloadGauge) {
  store(QStringLiteral("Komora"), 1, sim::Protocol::Block, 1);
  monitorSlots.rebuild(dm());
  auto& r = monitorSlots.at(1).stored;
  r = {};
  r.typeText = QStringLiteral("TYP: pvx5300");
  r.measuredChamber = QStringLiteral("20.0");
  view.prepare(1);
  EXPECT_FALSE(shown("L_odczyt"));
  EXPECT_FALSE(shown("PB_odczyt"));
  EXPECT_EQ(text("L_odczyt"), QStringLiteral("Odczyt rejestracji"));

  // Posted messages are delivered to the view at once, so each expectation sees the message's
  // effect.
  auto post = [&](int message, int wParam = 0, int lParam = 0) {
    postMessage(&view, message, wParam, lParam);
    QCoreApplication::sendPostedEvents(&view, PostedMessage::eventType());
  };
  r.measuredChamber = QStringLiteral("21.5");
  post(msg::DetailRefresh);
  EXPECT_EQ(text("L_komora"), QStringLiteral("21.5°C"));

  auto* gauge = find<QProgressBar>("PB_odczyt");
  // The second parameter is the percent shown on the gauge; values above 100 are ignored and 100
  // hides the gauge and its label.
  post(msg::TransferProgress, 40, 1);
  EXPECT_TRUE(shown("L_odczyt"));
  EXPECT_TRUE(shown("PB_odczyt"));
  EXPECT_EQ(gauge->value(), 40);
  post(msg::TransferProgress, 150, 1);  // beyond the gauge: kept
  EXPECT_EQ(gauge->value(), 40);
  post(msg::DetailRefresh);  // between 0 and 100 the lines stay
  EXPECT_TRUE(shown("PB_odczyt"));
  post(msg::TransferProgress, 100, 2);
  EXPECT_FALSE(shown("L_odczyt"));
  EXPECT_FALSE(shown("PB_odczyt"));
  post(msg::DetailRefresh);  // at 100 a refresh keeps them hidden
  EXPECT_FALSE(shown("PB_odczyt"));

  post(msg::TransferProgress, 30, 1);
  // After a reset the gauge is at 0, and a refresh keeps it hidden as it does at 100.
  view.resetDownloadGauge();
  EXPECT_EQ(gauge->value(), 0);
  post(msg::DetailRefresh);
  EXPECT_FALSE(shown("PB_odczyt"));
}

TEST_F(DetalTest, ClosesByTimerEscAndTheCloseControls) {
  store(QStringLiteral("Komora"), 1, sim::Protocol::Block, 1);
  monitorSlots.rebuild(dm());
  auto* timer = view.findChild<QTimer*>(QStringLiteral("Timer_Detal"));
  ASSERT_NE(timer, nullptr);

  const std::vector<std::pair<const char*, std::function<void()>>> ways{
      {"timer", [&] { view.Timer_DetalTimer(); }},
      {"Esc",
       [&] {
         QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QCoreApplication::sendEvent(&view, &esc);
       }},
      {"Img_Zamknij", [&] { click("Img_Zamknij"); }},
      {"L_Zamknij", [&] { click("L_Zamknij"); }},
  };
  // Each way of closing starts from a freshly prepared view whose auto-close timer runs at
  // kAutoCloseMs, and must leave the view on slot 0 with the timer stopped.
  for (const auto& [way, close] : ways) {
    view.prepare(1);
    EXPECT_EQ(view.slot(), 1);
    EXPECT_TRUE(view.isOpen());
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), TFrm_Detal::kAutoCloseMs);
    EXPECT_EQ(view.controllerName(), QStringLiteral("Komora"));
    close();
    EXPECT_EQ(view.slot(), 0) << way;
    EXPECT_FALSE(timer->isActive()) << way;
  }
}

TEST_F(DetalTest, UpdateFailureIsReported) {
  store(QStringLiteral("Komora"), 1, sim::Protocol::Block, 1);
  monitorSlots.rebuild(dm());
  auto& r = monitorSlots.at(1).stored;
  r = {};
  r.typeText = QStringLiteral("TYP: pvx5300");
  r.running = true;
  // Without the program-name table the name lookup for a running program fails, and the view must
  // report it as a dialog; earlier dialogs are cleared first.
  dm().database().exec(QStringLiteral("DROP TABLE \"pro_name_prog\""));
  dialogs_.clear();
  view.prepare(1);
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Error: update error.")});
}

TEST(RelayPainter, LayoutOfEveryType) {
  const struct {
    QString type;
    int count;
    QString prefix;
  } cases[] = {
      {QStringLiteral("tdz6000"), 24, QStringLiteral("TDZ_")},
      {QStringLiteral("TYP: pvx5300"), 24, QStringLiteral("5300_")},
      {QStringLiteral("typ: pvx6741"), 24, QStringLiteral("6741_")},
      {QStringLiteral("TYP: pfb862"), 24, QStringLiteral("862_")},
      {QStringLiteral("pv900kor"), 24, QStringLiteral("900K_")},
      {QStringLiteral("TYP: pvx372"), 12, QStringLiteral("372_")},
      {QStringLiteral("TYP: pvx258r"), 12, QStringLiteral("258_")},
      {QStringLiteral("TYP: pvn417"), 8, QStringLiteral("417_")},
      {QStringLiteral("TYP: pvx093r"), 8, QStringLiteral("093_")},
      {QStringLiteral("TYP: pvx914"), 8, QStringLiteral("914_")},
      {QStringLiteral("TYP: pvx084r"), 4, QStringLiteral("084_")},
      {QStringLiteral("TYP: hqr5917"), 0, QString()},
      {QStringLiteral("TYP: pvx999"), 0, QString()},
      {QString(), 0, QString()},
  };
  // Type matching ignores case and the "TYP: " prefix; unknown types and an empty type give no
  // relays and no prefix.
  for (const auto& c : cases) {
    const controllers::RelayLayout l = controllers::RelayLayoutOf(c.type);
    EXPECT_EQ(l.count, c.count) << c.type.toStdString();
    EXPECT_EQ(l.prefix, c.prefix) << c.type.toStdString();
  }
}

TEST(RelayPainter, PicturesShowStateAndNumber) {
  const QSize size(40, 40);
  // Counts opaque pixels that are clearly green, with little red and blue.
  auto greenPixels = [](const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.alpha() == 255 && c.green() > 150 && c.red() < 120 && c.blue() < 120) ++n;
      }
    return n;
  };
  const QImage on = controllers::RelayImage(QStringLiteral("TDZ_3_1"), size);
  const QImage off = controllers::RelayImage(QStringLiteral("TDZ_3_0"), size);
  ASSERT_FALSE(on.isNull());
  ASSERT_FALSE(off.isNull());
  EXPECT_EQ(on.size(), size);
  // More than a third of the 1600 pixels are green when the relay is on, and none when it is off.
  EXPECT_GT(greenPixels(on), 40 * 40 / 3);
  EXPECT_EQ(greenPixels(off), 0);
  // The number is drawn: relay 3 and relay 8 differ, and so do two boards.
  EXPECT_NE(on, controllers::RelayImage(QStringLiteral("TDZ_8_1"), size));
  EXPECT_NE(controllers::RelayImage(QStringLiteral("372_3_1"), size),
            controllers::RelayImage(QStringLiteral("417_3_1"), size));
  EXPECT_FALSE(controllers::RelayPicture(QStringLiteral("084_4_0"), size).isNull());

  // Rejected: relay numbers outside 1..24 or with a leading zero, states other than 0 and 1, a
  // missing part, an unknown prefix, relay 5 on the four-relay 084 board and an empty name.
  for (const char* bad : {"TDZ_25_1", "TDZ_0_1", "TDZ_03_1", "TDZ_3_2", "TDZ_3", "XYZ_1_1", "084_5_0", "_1_1", ""})
    EXPECT_TRUE(controllers::RelayImage(QLatin1String(bad), size).isNull()) << bad;
  // An empty size also yields a null image even for a valid name.
  EXPECT_TRUE(controllers::RelayImage(QStringLiteral("TDZ_3_1"), QSize()).isNull());
}

}  // namespace
