// The table events: defaults, key-violation texts, the protected
// administrator, the change log and the windows' notifications.
#include <QCoreApplication>
#include <QSqlQuery>

#include "common/messages.h"
#include "common/postedmessage.h"
#include "store/engine/sqlvalue.h"
#include "tests/store/storefixture.h"

using namespace store;
using store_testing::ModuleTest;

namespace {

class EventsTest : public ModuleTest {
 protected:
  // The change log as (ev, st, Kto) texts, oldest first.
  QStringList changeLog() {
    QStringList out;
    // Rows are read in rowid order, which is insertion order.
    QSqlQuery q = dm().database().exec(QStringLiteral("SELECT ev, st, Kto FROM ev_prog ORDER BY rowid"));
    while (q.next())
      out.append(QStringLiteral("%1/%2/%3").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt()));
    return out;
  }
  QList<PostedMessage> received() {
    // Delivers the queued messages to window_ first; without it, messages_ would not yet hold
    // them.
    QCoreApplication::sendPostedEvents();
    return messages_;
  }
  MessageReceiver window_{
      [this](const PostedMessage& m) { messages_.append(PostedMessage(m.message, m.wParam, m.lParam)); }};
  QList<PostedMessage> messages_;
};

TEST_F(EventsTest, ControllersGetTheNextIdTheirDefaultsAndALogEntry) {
  open();
  Dataset& t = *dm().Tab_logger;
  t.append();
  // The defaults are present right after append, before any post.
  EXPECT_TRUE(t.asBool(QStringLiteral("KasujBufor")));
  EXPECT_EQ(t.asInt(QStringLiteral("Vtrans")), 9600);
  EXPECT_EQ(t.asInt(QStringLiteral("PROTOKOL")), 1);
  EXPECT_EQ(t.asInt(QStringLiteral("Opcja1")), 0);
  EXPECT_EQ(t.asInt(QStringLiteral("Id_numer")), 1);
  // The cancelled row does not use up id 1: the next controller still gets it.
  t.cancel();
  EXPECT_EQ(addController(QStringLiteral("A")), 1);
  EXPECT_EQ(addController(QStringLiteral("B")), 2);
  // Each added controller logs one entry, whose third part is the controller's id.
  EXPECT_EQ(changeLog(), (QStringList{"1099/0/1", "1099/0/2"}));
  // Two entries at 500 ms each.
  EXPECT_EQ(clock_.sleptMs(), 1000) << "each change-log entry waits 500 ms";
}

// A deleted controller's processes and events still carry its id: no later
// controller may take it, not even after the module is opened again.
TEST_F(EventsTest, ADeletedControllersIdIsNotGivenAgain) {
  open();
  EXPECT_EQ(addController(QStringLiteral("A")), 1);
  EXPECT_EQ(addController(QStringLiteral("B")), 2);
  Dataset& t = *dm().Tab_logger;
  ASSERT_TRUE(t.locate({QStringLiteral("NazwaSterow")}, {QStringLiteral("B")}));
  t.remove();
  // B's id 2 is not reused; C gets 3.
  EXPECT_EQ(addController(QStringLiteral("C")), 3);
  open();
  Dataset& again = *dm().Tab_logger;
  // remove makes another row current, so the loop empties the table with one first().
  for (again.first(); !again.isEmpty();) again.remove();
  // The highest given id survives both reopening and emptying the table: D gets 4.
  EXPECT_EQ(addController(QStringLiteral("D")), 4);
}

TEST_F(EventsTest, ASecondControllerOfOneNameKeepsItsEditWithTheNameText) {
  open();
  addController(QStringLiteral("Komora 1"));
  Dataset& t = *dm().Tab_logger;
  t.append();
  t.setValue(QStringLiteral("NazwaSterow"), QStringLiteral("Komora 1"));
  t.setValue(QStringLiteral("Com"), 3);
  try {
    t.post();
    ADD_FAILURE() << "stored";
  } catch (const StoreError& e) {
    // This text replaces the engine's plain key-violation text.
    EXPECT_EQ(e.text(), QStringLiteral("Istnieje już sterownik o wpisanej nazwie!\r\nKażde urządzenie musi posiadać "
                                       "unikalną nazwę\r\nZmień NAZWĘ STEROWNIKA i spróbuj ponownie zapisać"));
  }
  // The insert state and Com are kept, so renaming is enough to store the row.
  EXPECT_EQ(t.state(), Dataset::State::Insert);
  EXPECT_EQ(t.asInt(QStringLiteral("Com")), 3);
  t.setValue(QStringLiteral("NazwaSterow"), QStringLiteral("Komora 2"));
  t.post();
  // The failed post did not use up id 2.
  EXPECT_EQ(t.asInt(QStringLiteral("Id_numer")), 2);
}

TEST_F(EventsTest, TheBuiltInAdministratorIsProtected) {
  open();
  Dataset& u = *dm().Tab_Haslo;
  auto addUser = [&](const char* code, int level) {
    u.append();
    u.setValue(QStringLiteral("Kod_Oper"), QString::fromLatin1(code));
    u.setValue(QStringLiteral("Uprawnienia"), level);
    u.post();
  };
  addUser("szef", 250);
  addUser("op", 50);
  struct Case {
    const char* code;
    const char* field;
    QVariant value;
    const char* warning;
  };
  // "Adm" exists without being added. Changing its code or its level warns and cancels the edit
  // within setValue itself.
  for (const Case& c : {Case{"Adm", "Kod_Oper", QStringLiteral("Admin"), "Nie można zmieniać kodu administratora !"},
                        Case{"Adm", "Uprawnienia", 250, "Nie można zmieniać uprawnień administratora !"}}) {
    dialogs_.clear();
    ASSERT_TRUE(u.locate({QStringLiteral("Kod_Oper")}, {QString::fromLatin1(c.code)}));
    u.edit();
    u.setValue(QString::fromLatin1(c.field), c.value);
    EXPECT_EQ(dialogs_.texts(), QStringList{QString::fromUtf8(c.warning)});
    EXPECT_EQ(u.state(), Dataset::State::Browse) << "the edit is cancelled";
  }
  EXPECT_TRUE(u.locate({QStringLiteral("Kod_Oper")}, {QStringLiteral("Adm")}));
  // Adm's level is still 255 after both attempts.
  EXPECT_EQ(u.asInt(QStringLiteral("Uprawnienia")), 255);
  // Other users' codes and levels change freely.
  ASSERT_TRUE(u.locate({QStringLiteral("Kod_Oper")}, {QStringLiteral("op")}));
  u.edit();
  u.setValue(QStringLiteral("Kod_Oper"), QStringLiteral("op2"));
  u.setValue(QStringLiteral("Uprawnienia"), 1);
  u.post();
  // "Adm" cannot be deleted; another administrator can.
  dialogs_.clear();
  ASSERT_TRUE(u.locate({QStringLiteral("Kod_Oper")}, {QStringLiteral("Adm")}));
  // Removing Adm throws Aborted after a warning; szef, also at level 250, can be removed, leaving
  // Adm and op2.
  EXPECT_THROW(u.remove(), Aborted);
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Nie można usunąć administratora !")});
  ASSERT_TRUE(u.locate({QStringLiteral("Kod_Oper")}, {QStringLiteral("szef")}));
  u.remove();
  EXPECT_EQ(u.recordCount(), 2);
  // A code that exists already.
  u.append();
  u.setValue(QStringLiteral("Kod_Oper"), QStringLiteral("op2"));
  u.setValue(QStringLiteral("Uprawnienia"), 50);
  try {
    u.post();
    ADD_FAILURE();
  } catch (const StoreError& e) {
    // A duplicate user code gets this text instead of the engine's.
    EXPECT_EQ(e.text(), QStringLiteral("Istnieje już użytkownik o podanym kodzie"));
  }
}

TEST_F(EventsTest, SetupRowsGetTheirModificationTimeAndALogEntry) {
  open();
  Dataset& s = *dm().Tab_Setup;
  s.append();
  s.setValue(QStringLiteral("ID_STEROWNIKA"), 7);
  s.setValue(QStringLiteral("F05"), 125);
  // The clock is set after append, so DATA_MODYF is taken at post.
  clock_.setNow(at(2024, 5, 6, 7, 8, 9));
  s.post();
  EXPECT_EQ(s.asDateTime(QStringLiteral("DATA_MODYF"))->dateTimeText(), QStringLiteral("2024-05-06 07:08:09"));
  // The third part of the entry is the row's ID_STEROWNIKA, 7.
  EXPECT_EQ(changeLog(), QStringList{"1095/0/7"});
}

TEST_F(EventsTest, ChartSettingsGetDefaultsTheWindowsCheckAndUniqueNames) {
  open();
  Dataset& c = *dm().Tab_UstawWykres;
  c.append();
  EXPECT_EQ(c.text(QStringLiteral("OsDolnaDelta")), QStringLiteral("0:05"));
  EXPECT_EQ(c.asInt(QStringLiteral("OsLewaMaksimum")), 150);
  EXPECT_FALSE(c.asBool(QStringLiteral("OsPrawaGridVisible")));
  EXPECT_TRUE(c.asBool(QStringLiteral("OsDolnaAutomat")));
  EXPECT_EQ(c.text(QStringLiteral("KolorZadWilgotnosci")), QStringLiteral("4259584"));
  EXPECT_EQ(c.text(QStringLiteral("ZnakGZadBaton")), QStringLiteral("o"));
  EXPECT_EQ(c.text(QStringLiteral("Kolor_Lini_Faz")), QStringLiteral("16711680"));
  EXPECT_EQ(c.asInt(QStringLiteral("Grub_Linii")), 3);
  EXPECT_EQ(c.text(QStringLiteral("FormatCzasu")), QStringLiteral("hh:nn"));
  c.setValue(QStringLiteral("Nazwa"), QStringLiteral("Standard"));
  bool allow = false;
  // A validator returning false aborts the post without any dialog, leaving the row in insert
  // state.
  dm().chartSettingsValidator = [&](Dataset&) { return allow; };
  EXPECT_THROW(c.post(), Aborted);
  EXPECT_TRUE(dialogs_.texts().isEmpty());
  EXPECT_EQ(c.state(), Dataset::State::Insert);
  allow = true;
  c.post();
  // Only the stored post is logged, not the refused one.
  EXPECT_EQ(changeLog(), QStringList{"1050/0/0"});
  c.append();
  c.setValue(QStringLiteral("Nazwa"), QStringLiteral("Standard"));
  try {
    c.post();
    ADD_FAILURE();
  } catch (const StoreError& e) {
    EXPECT_EQ(e.text(), QStringLiteral("Nazwy nie mogą się powtarzać! "));
  }
}

TEST_F(EventsTest, NameTablesLogTellTheNamesWindowAndNameTheirDuplicates) {
  open();
  // Scrolled and changed messages reach window_ only while this is set.
  dm().processNamesWindow = &window_;
  struct Case {
    Dataset* table;
    const char* key;
    QVariant first, second;
    int logCode, changed, scrolled;
    const char* duplicate;
  };
  const Case cases[] = {
      {dm().Tab_procname.get(), "Id_procesu", QStringLiteral("00000001"), QStringLiteral("00000002"), 1088,
       msg::ProcessNamesChanged, msg::ProcessNamesScrolled, "Istnieje pozycja o takim samym identyfikatorze"},
      {dm().Tab_procName_prog.get(), "PROGRAM", 1, 2, 1087, msg::ProgramNamesChanged, msg::ProgramNamesScrolled,
       "Istnieje pozycja o takim samym numerze programu !"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Dataset& t = *c.table;
    messages_.clear();
    for (const QVariant& key : {c.first, c.second}) {
      t.append();
      t.setValue(QString::fromLatin1(c.key), key);
      t.setValue(QStringLiteral("Nazwaprocesu"), QStringLiteral("Kiełbasa"));
      t.post();
    }
    auto msgs = received();
    ASSERT_FALSE(msgs.isEmpty());
    EXPECT_EQ(msgs.last().message, c.changed);
    EXPECT_EQ(msgs.last().wParam, 2);
    // After the second post the changed message carries 2 in both parameters.
    EXPECT_EQ(msgs.last().lParam, 2) << "the posted row is the second";
    messages_.clear();
    t.first();
    msgs = received();
    ASSERT_FALSE(msgs.isEmpty());
    EXPECT_EQ(msgs.last().message, c.scrolled);
    // Moving to the first row sends the scrolled message with -1 and 1.
    EXPECT_EQ(msgs.last().wParam, -1);
    EXPECT_EQ(msgs.last().lParam, 1);
    t.append();
    t.setValue(QString::fromLatin1(c.key), c.first);
    try {
      t.post();
      ADD_FAILURE();
    } catch (const StoreError& e) {
      EXPECT_EQ(e.text(), QString::fromUtf8(c.duplicate));
    }
    t.cancel();
    messages_.clear();
    t.remove();
    msgs = received();
    bool changed = false;
    // Among the messages sent on removal is a changed message with wParam 1.
    for (const auto& m : msgs) changed = changed || (m.message == c.changed && m.wParam == 1);
    EXPECT_TRUE(changed);
  }
  // Two entries per table, from the stored posts only: neither the refused duplicate nor the
  // remove logs one.
  EXPECT_EQ(changeLog(), (QStringList{"1088/0/0", "1088/0/0", "1087/0/0", "1087/0/0"}));
  // Without the window nothing is posted.
  dm().processNamesWindow = nullptr;
  messages_.clear();
  dm().Tab_procname->first();
  EXPECT_TRUE(received().isEmpty());
}

TEST_F(EventsTest, ProgramsStepsAndConditionsLogAndNameTheirDuplicates) {
  open();
  Dataset& p = *dm().Tab_Programy;
  p.append();
  p.setValue(QStringLiteral("Nazwa_programu"), QStringLiteral("Parzenie"));
  p.setValue(QStringLiteral("Typ_sterownika"), QStringLiteral("typ: pvx372"));
  p.post();
  const int id = p.asInt(QStringLiteral("Id"));
  Dataset& k = *dm().Tab_Cykl;
  k.append();
  k.setValue(QStringLiteral("Numer_Kroku"), 1);
  k.post();
  // ID_Programu comes from the program row that is current.
  EXPECT_EQ(k.asInt(QStringLiteral("ID_Programu")), id) << "a step belongs to the current program";
  Dataset& w = *dm().Tab_prog_Warunki;
  for (int i = 0; i < 2; ++i) {
    w.append();
    w.setValue(QStringLiteral("Nazwa_warunku"), QStringLiteral("Zwykły"));
    w.setValue(QStringLiteral("Typ_sterownika"), QStringLiteral("typ: pvx372"));
    if (i == 0) {
      w.post();
      continue;
    }
    try {
      w.post();
      ADD_FAILURE();
    } catch (const StoreError& e) {
      EXPECT_EQ(e.text(), QStringLiteral("Uwaga !\r\nIstnieje już warunek o takiej nazwie. Zmień nazwę warunku lub nie "
                                         "zapisuj wprowadzonych zmian !"));
    }
    w.cancel();
  }
  // There is one entry per stored post: program, step, then condition. The program entry carries
  // its Id, and the refused duplicate condition logs nothing.
  EXPECT_EQ(changeLog(), (QStringList{QStringLiteral("1082/0/%1").arg(id), "1081/0/0", "1080/0/1"}));
}

TEST_F(EventsTest, NewProcessesGetTheMaskOfTheIdentifierMode) {
  struct Case {
    int mode;
    const char* userMask;
    const char* mask;
  };
  for (const Case& c :
       {Case{0, "", "AAAAAAAA"}, Case{1, "", "AAAABBBB"}, Case{2, "AABB1122", "AABB1122"}, Case{2, "", "XXXXXXXX"}}) {
    SCOPED_TRACE(c.mode);
    open(withIdMode(c.mode, QString::fromLatin1(c.userMask)));
    dm().Tab_procmain->append();
    EXPECT_EQ(dm().Tab_procmain->text(QStringLiteral("ID_Mask")), QString::fromLatin1(c.mask));
    dm().Tab_procmain->cancel();
  }
}

TEST_F(EventsTest, APostedProcessBecomesItsControllersLastUnlessItIsOlder) {
  open();
  const int a = addController(QStringLiteral("A")), b = addController(QStringLiteral("B"));
  dm().processListWindow = &window_;
  // For a, the process posted later has the later date, so it becomes a's last.
  const qint64 old = addProcess(a, at(2024, 3, 1, 8, 0), QStringLiteral("11110000"), 3);
  const qint64 newest = addProcess(a, at(2024, 3, 2, 8, 0), QStringLiteral("22220000"), 4);
  addProcess(b, at(2024, 3, 1, 9, 0));
  auto last = [&](int controller) {
    QSqlQuery q = dm().database().exec(
        QStringLiteral("SELECT LP_MAIN, id_procesu, nr_programu FROM tmp_proc WHERE ID_STEROWNIKA = ?"), {controller});
    QStringList rows;
    while (q.next())
      rows.append(
          QStringLiteral("%1 %2 %3").arg(q.value(0).toLongLong()).arg(q.value(1).toString()).arg(q.value(2).toInt()));
    return rows;
  };
  // tmp_proc holds one row per controller: Lp, id and program number of its last process.
  EXPECT_EQ(last(a), QStringList{QStringLiteral("%1 22220000 4").arg(newest)});
  EXPECT_EQ(last(b).size(), 1);
  // A note written to the older process leaves the newest as the last.
  Dataset& m = *dm().Tab_procmain;
  ASSERT_TRUE(m.locate({QStringLiteral("Lp")}, {old}));
  m.edit();
  m.setValue(QStringLiteral("Uwagi"), QStringLiteral("Partia próbna"));
  m.post();
  // Posting the older process again does not replace the last, because its date is earlier.
  EXPECT_EQ(last(a), QStringList{QStringLiteral("%1 22220000 4").arg(newest)});
  // Scrolling tells the process list which process and controller.
  messages_.clear();
  ASSERT_TRUE(m.locate({QStringLiteral("Lp")}, {old}));
  const auto msgs = received();
  ASSERT_FALSE(msgs.isEmpty());
  EXPECT_EQ(msgs.last().message, msg::ProcessScrolled);
  // wParam carries the process's Lp and lParam its controller's id.
  EXPECT_EQ(msgs.last().wParam, old);
  EXPECT_EQ(msgs.last().lParam, a);
}

TEST_F(EventsTest, LogEventCancelsAPendingRowIgnoresFailuresAndAlwaysWaits) {
  open();
  Dataset& log = *dm().Tab_eventProg;
  // A pending row with ev 77 is in insert state. LogEvent cancels it, so 77 is never stored and
  // only 5001 is.
  log.append();
  log.setValue(QStringLiteral("ev"), 77);
  clock_.setNow(at(2024, 3, 1, 13, 14, 15));
  dm().LogEvent(5001, 0, 3);
  EXPECT_EQ(changeLog(), QStringList{"5001/0/3"});
  // dt is taken from the clock at the moment of logging.
  EXPECT_EQ(log.asDateTime(QStringLiteral("dt"))->dateTimeText(), QStringLiteral("2024-03-01 13:14:15"));
  const auto slept = clock_.sleptMs();
  log.close();
  // The log table is closed, so LogEvent fails quietly and writes nothing, yet still waits its 500
  // ms.
  dm().LogEvent(1000, 0, 0);
  EXPECT_EQ(changeLog().size(), 1);
  EXPECT_EQ(clock_.sleptMs() - slept, 500);
}

}  // namespace
