// The table events of the data module: defaults, key-violation texts, the
// protected administrator, the change log and the windows' notifications.
#include <QSqlQuery>
#include <QThread>
#include <algorithm>

#include "common/clock.h"
#include "common/dialogs.h"
#include "common/messages.h"
#include "common/postedmessage.h"
#include "store/engine/sqlvalue.h"
#include "store/module/datamodule1.h"
#include "store/schema/content.h"

namespace store {

namespace {

// A post-error handler that replaces one engine text with the user's text.
Dataset::ErrorEvent replaceText(const QString& engineText, const QString& userText, bool prefix = false) {
  // The returned handler changes the error only when its text matches: with prefix false the whole
  // text must equal engineText, and with prefix true it need only start with it, so "Key
  // violation" then also catches "Key violation.\r\nIndex: ..." texts.
  return [engineText, userText, prefix](Dataset&, StoreError& e) {
    if (prefix ? e.text().startsWith(engineText) : e.text() == engineText) e.setText(userText);
  };
}

// Handlers compare against this text whole, so an engine text that carries an index line after it
// keeps its own wording.
const QString kKeyViolation = QStringLiteral("Key violation.");

}  // namespace

// These handlers are shared by Tab_procmain, onlineProcesses_ and every table made by
// newProcessTable, so each inserted process gets a mask and each posted one updates tmp_proc.
void TDataModule1::wireProcessEvents(Dataset& ds) {
  ds.afterInsert = [this](Dataset& t) { t.setValue(QStringLiteral("ID_Mask"), newProcessMask()); };
  ds.afterPost = [this](Dataset& t) { copyToLastProcess(t); };
}

// The events are wired before open(), so they are in place before the caller appends or posts
// through the table it now owns.
std::unique_ptr<Dataset> TDataModule1::newProcessTable() {
  auto ds = table(QStringLiteral("pro_main"));
  wireProcessEvents(*ds);
  ds->open();
  return ds;
}

// The identity of a posted process goes to its controller's tmp_proc row,
// which the next download's duplicate check compares with. Only a process
// at least as new as the one held replaces it: a note written to an older
// process must not make the check forget the newest one, or the next
// download would store that newest process a second time.
void TDataModule1::copyToLastProcess(const Dataset& process) {
  // The import posts processes on the worker thread through its own
  // connection; the windows' tables are theirs alone.
  const bool ownerThread = QThread::currentThread() == owner_.thread();
  // On the owner thread, a closed Tab_LastProces skips the copy altogether. Other threads skip
  // this check and write tmp_proc regardless.
  if (ownerThread && !Tab_LastProces->active()) return;
  const int controller = process.asInt(QStringLiteral("Id_sterownika"));
  const qint64 lp = process.value(QStringLiteral("Lp")).toLongLong();
  const QVariant start = process.value(QStringLiteral("DataGodzina"));
  // Reads the row held for this controller, if there is one. Only its first row is examined below.
  QSqlQuery held =
      db_->exec(QStringLiteral("SELECT \"LP_MAIN\", \"DataGodzina\" FROM \"tmp_proc\" WHERE \"ID_STEROWNIKA\" = ?"),
                {controller});
  // The bind order follows the column lists of both the UPDATE and the INSERT below.
  const QVariantList values{controller,
                            lp,
                            start,
                            process.value(QStringLiteral("Id_procesu")),
                            process.value(QStringLiteral("NrProgramu")),
                            process.value(QStringLiteral("NumerKolejny")),
                            process.value(QStringLiteral("AlarmStatus"))};
  if (held.next()) {
    const bool same = held.value(0).toLongLong() == lp;
    // Start times compare as text, so the order is right only when both sides are stored in the
    // same fixed-width, year-first form. A null held time is always replaced, and a null start
    // never counts as newer. A re-post of the held process (same Lp) rewrites its row even if its
    // start went back.
    const bool newer = held.value(1).isNull() || (!start.isNull() && start.toString() >= held.value(1).toString());
    // An older, different process leaves the held row as it is, and the refresh below is skipped
    // too.
    if (!same && !newer) return;
    QVariantList binds = values;
    // The controller id is bound twice: first as the new ID_STEROWNIKA value, then for the WHERE
    // clause.
    binds.append(controller);
    db_->exec(QStringLiteral("UPDATE \"tmp_proc\" SET \"ID_STEROWNIKA\" = ?, \"LP_MAIN\" = ?, \"DataGodzina\" = ?, "
                             "\"id_procesu\" = ?, \"nr_programu\" = ?, \"numer_kolejny\" = ?, \"alarm_status\" = ? "
                             "WHERE \"ID_STEROWNIKA\" = ?"),
              binds);
  } else {
    db_->exec(QStringLiteral("INSERT INTO \"tmp_proc\" (\"ID_STEROWNIKA\", \"LP_MAIN\", \"DataGodzina\", "
                             "\"id_procesu\", \"nr_programu\", \"numer_kolejny\", \"alarm_status\") "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)"),
              values);
  }
  // The refresh works on Tab_LastProces, which belongs to the owner's thread, so a worker thread
  // posts it there instead of calling it.
  if (ownerThread)
    refreshLastProcesses();
  else
    owner_.post([this] { refreshLastProcesses(); });
}

void TDataModule1::refreshLastProcesses() {
  // A table in edit or insert state is left unrefreshed, so the row pending in it is not
  // disturbed.
  if (Tab_LastProces->state() == Dataset::State::Browse) Tab_LastProces->refresh();
}

void TDataModule1::wireEvents() {
  // Controllers.
  // Controller ids are never given twice: the processes and events of a
  // deleted controller still carry its id, so a new controller taking it
  // would inherit them. The highest id ever given is kept in the engine's
  // sequence table, next to the counters of the AUTOINCREMENT keys.
  Tab_logger->beforeInsert = [this](Dataset&) {
    // MAX over an empty logger table is NULL, which gives id 1. With 7 as the highest id left, the
    // next id is 8.
    const QVariant last = db_->scalar(QStringLiteral("SELECT MAX(\"Id_numer\") FROM \"logger\""));
    nextControllerId_ = last.isNull() ? 1 : last.toInt() + 1;
    if (db_->tableExists(QStringLiteral("sqlite_sequence"))) {
      const QVariant mark = db_->scalar(QStringLiteral("SELECT MAX(seq) FROM sqlite_sequence WHERE name = 'logger'"));
      // The sequence mark can raise that value. If controllers up to 12 once existed but MAX is
      // now 7, the mark 12 gives 13, so no id is handed out twice.
      if (!mark.isNull()) nextControllerId_ = std::max(nextControllerId_, mark.toInt() + 1);
    }
  };
  Tab_logger->afterInsert = [this](Dataset& t) {
    t.setValue(QStringLiteral("KasujBufor"), true);
    t.setValue(QStringLiteral("VTrans"), 9600);
    t.setValue(QStringLiteral("Protokol"), 1);
    t.setValue(QStringLiteral("Opcja1"), 0);
    // Takes the value computed in beforeInsert, which therefore has to run before this handler.
    t.setValue(QStringLiteral("id_numer"), nextControllerId_);
  };
  Tab_logger->afterPost = [this](Dataset& t) {
    const int id = t.asInt(QStringLiteral("id_numer"));
    if (db_->tableExists(QStringLiteral("sqlite_sequence"))) {
      // max(seq, ?) never lowers the mark. When sqlite_sequence has no 'logger' row yet, the
      // UPDATE affects nothing and the row is inserted instead.
      QSqlQuery q =
          db_->exec(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = 'logger'"), {id});
      if (q.numRowsAffected() == 0)
        db_->exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('logger', ?)"), {id});
    }
    // Logged with the new controller's id as who.
    LogEvent(1099, 0, id);
  };
  // Only this exact text is replaced, index name and CRLF included. A key violation on any other
  // index keeps the engine's text.
  Tab_logger->onPostError =
      replaceText(QStringLiteral("Key violation.\r\nIndex: ind_nazwa"),
                  QStringLiteral("Istnieje już sterownik o wpisanej nazwie!\r\nKażde urządzenie musi posiadać "
                                 "unikalną nazwę\r\nZmień NAZWĘ STEROWNIKA i spróbuj ponownie zapisać"));

  // Process names by product identifier and by program number.
  auto names = [this](Dataset& t, int changedMsg, int scrolledMsg, int code, const QString& keyText) {
    t.afterPost = [this, changedMsg, code](Dataset& d) {
      LogEvent(code, 0, 0);
      if (processNamesWindow) postMessage(processNamesWindow, changedMsg, d.recordCount(), d.recNo());
    };
    // A deletion notifies the window but writes no change-log entry, unlike a post.
    t.afterDelete = [this, changedMsg](Dataset& d) {
      if (processNamesWindow) postMessage(processNamesWindow, changedMsg, d.recordCount(), d.recNo());
    };
    t.afterScroll = [this, scrolledMsg](Dataset& d) {
      if (processNamesWindow) postMessage(processNamesWindow, scrolledMsg, -1, d.recNo());
    };
    // An exact match, so only a bare "Key violation." gets the user's text.
    t.onPostError = replaceText(kKeyViolation, keyText);
  };
  names(*Tab_procname, msg::ProcessNamesChanged, msg::ProcessNamesScrolled, 1088,
        QStringLiteral("Istnieje pozycja o takim samym identyfikatorze"));
  names(*Tab_procName_prog, msg::ProgramNamesChanged, msg::ProgramNamesScrolled, 1087,
        QStringLiteral("Istnieje pozycja o takim samym numerze programu !"));

  // Processes.
  wireProcessEvents(*Tab_procmain);
  // The on-line process table gets the same mask and tmp_proc update, so processes registered
  // on-line are also seen by the download's duplicate check.
  wireProcessEvents(*onlineProcesses_);
  Tab_procmain->afterScroll = [this](Dataset& t) {
    // An empty table has no current row to report. Otherwise the message carries the row's lp and
    // its controller id.
    if (processListWindow && !t.isEmpty())
      postMessage(processListWindow, msg::ProcessScrolled, t.value(QStringLiteral("lp")).toLongLong(),
                  t.asInt(QStringLiteral("id_sterownika")));
  };

  // Chart and printout settings.
  Tab_UstawWykres->afterInsert = [](Dataset& t) {
    // Each listed field is set by name through setValue in list order. Colours are given as
    // decimal texts. Fields not in the list keep whatever the insert gave them.
    const QList<std::pair<const char*, QVariant>> defaults{{"OsLewaAutomat", false},
                                                           {"OsPrawaAutomat", false},
                                                           {"OsDolnaAutomat", true},
                                                           {"OsDolnaDelta", "0:05"},
                                                           {"OsLewaMinimum", 10},
                                                           {"OsLewaMaksimum", 150},
                                                           {"OsPrawaMinimum", 0},
                                                           {"OsPrawaMaksimum", 100},
                                                           {"OsLewaGridVisible", true},
                                                           {"OsDolnaGridVisible", true},
                                                           {"OsPrawaGridVisible", false},
                                                           {"OsLewaInc", 1},
                                                           {"OsPrawaInc", 1},
                                                           {"OsDolnaTicks", 4},
                                                           {"OsLewaTicks", 4},
                                                           {"OsPrawaTicks", 4},
                                                           {"FormatCzasu", "hh:nn"},
                                                           {"TrzyWymiary", true},
                                                           {"KolorTla", "12632256"},
                                                           {"NaglowekFont", "Courier New"},
                                                           {"StopkaFont", "Courier New"},
                                                           {"NaglowekSize", 11},
                                                           {"StopkaSize", 11},
                                                           {"ViewNaglowek", true},
                                                           {"PrintPortret", true},
                                                           {"PrintMargL", 5},
                                                           {"PrintMargT", 5},
                                                           {"PrintMargR", 5},
                                                           {"PrintMargB", 5},
                                                           {"NaWykTempBatonu", true},
                                                           {"NaWykTempKomory", true},
                                                           {"NaWykWilgotnosc", true},
                                                           {"NaWykZadTBatonu", true},
                                                           {"NaWykZadTKomory", true},
                                                           {"NaWykZadWilgotnosc", true},
                                                           {"KolorTempBatonu", "255"},
                                                           {"KolorTempKomory", "16711680"},
                                                           {"KolorWilgotnosci", "4259584"},
                                                           {"KolorZadBatonu", "255"},
                                                           {"KolorZadKomory", "16711680"},
                                                           {"KolorZadWilgotnosci", "4259584"},
                                                           {"ZnakiGraficzne", true},
                                                           {"ZnakGKomora", "n"},
                                                           {"ZnakGBaton", "n"},
                                                           {"ZnakGWilg", "n"},
                                                           {"ZnakGZadKomora", "o"},
                                                           {"ZnakGZadBaton", "o"},
                                                           {"ZnakGZadWilg", "o"},
                                                           {"Kolor_Lini_Faz", "16711680"},
                                                           {"Grub_Linii", 3}};
    // The names are Latin-1 literals, converted to QString one field at a time.
    for (const auto& [name, value] : defaults) t.setValue(QString::fromLatin1(name), value);
  };
  Tab_UstawWykres->beforePost = [this](Dataset& t) {
    // A validator that is set and rejects the row aborts the post by throwing Aborted. With no
    // validator set, the post goes ahead.
    if (chartSettingsValidator && !chartSettingsValidator(t)) throw Aborted();
  };
  Tab_UstawWykres->afterPost = [this](Dataset&) { LogEvent(1050, 0, 0); };
  Tab_UstawWykres->onPostError = replaceText(kKeyViolation, QStringLiteral("Nazwy nie mogą się powtarzać! "));

  // Setup.
  Tab_Setup->beforePost = [](Dataset& t) { t.setDateTime(QStringLiteral("Data_Modyf"), Clock::current().now()); };
  // Logged with the row's controller id as who.
  Tab_Setup->afterPost = [this](Dataset& t) { LogEvent(1095, 0, t.asInt(QStringLiteral("id_Sterownika"))); };

  // Users: the built-in administrator keeps its code, its level and its
  // record.
  Tab_Haslo->onFieldChange = [](Dataset& t, const QString& field) {
    // The code is locked for any row at the administrator level, not only for the built-in
    // administrator's code. The rights, by contrast, are locked only for the built-in code.
    if (field.compare(QStringLiteral("Kod_Oper"), Qt::CaseInsensitive) == 0 &&
        t.asInt(QStringLiteral("Uprawnienia")) == content::kAdministratorLevel) {
      Dialogs::current().warning(QStringLiteral("Nie można zmieniać kodu administratora !"));
      t.cancel();
    } else if (field.compare(QStringLiteral("Uprawnienia"), Qt::CaseInsensitive) == 0 &&
               t.text(QStringLiteral("Kod_Oper")) == QLatin1String(content::kAdministrator)) {
      Dialogs::current().warning(QStringLiteral("Nie można zmieniać uprawnień administratora !"));
      t.cancel();
    }
  };
  Tab_Haslo->beforeDelete = [](Dataset& t) {
    if (t.text(QStringLiteral("Kod_Oper")) == QLatin1String(content::kAdministrator)) {
      Dialogs::current().warning(QStringLiteral("Nie można usunąć administratora !"));
      // Throwing Aborted stops the delete after the warning has been shown.
      throw Aborted();
    }
  };
  Tab_Haslo->onPostError = replaceText(kKeyViolation, QStringLiteral("Istnieje już użytkownik o podanym kodzie"));

  // Programs, steps, slots and cycle conditions.
  Tab_Programy->afterPost = [this](Dataset& t) { LogEvent(1082, 0, t.asInt(QStringLiteral("Id"))); };
  // With prefix true, any text starting "Key violation" is replaced, whichever index it names.
  Tab_Programy->onPostError = replaceText(
      QStringLiteral("Key violation"),
      QStringLiteral("Uwaga !\r\nIstnieje już program o takiej nazwie. Zmień nazwę programu lub nie zapisuj "
                     "wprowadzonych zmian !"),
      true);
  // Tab_Cykl has no post-error handler, so its key violations keep the engine's text.
  Tab_Cykl->afterPost = [this](Dataset&) { LogEvent(1081, 0, 0); };
  Tab_prog_Warunki->afterPost = [this](Dataset& t) { LogEvent(1080, 0, t.asInt(QStringLiteral("id_sterownika"))); };
  Tab_prog_Warunki->onPostError =
      replaceText(QStringLiteral("Key violation"),
                  QStringLiteral("Uwaga !\r\nIstnieje już warunek o takiej nazwie. Zmień nazwę warunku lub nie zapisuj "
                                 "wprowadzonych zmian !"),
                  true);
  // Every post is committed to the database file before post() returns, so
  // the tables' "flush after post" needs no handler of its own.
}

// Writes one change-log row: time, code, status and who. Store errors are caught here, so a failed
// log entry does not fail the post that called it; that entry is simply lost.
void TDataModule1::LogEvent(int code, int status, int who) {
  Dataset& log = *Tab_eventProg;
  try {
    // A row left in insert state, for example by an earlier post that threw, is dropped so the new
    // entry starts from a fresh row.
    if (log.state() == Dataset::State::Insert) log.cancel();
    log.append();
    log.setDateTime(QStringLiteral("dt"), Clock::current().now());
    log.setValue(QStringLiteral("ev"), code);
    log.setValue(QStringLiteral("st"), status);
    log.setValue(QStringLiteral("Kto"), who);
    log.post();
  } catch (const StoreError&) {
    // Cancels only while the log table is open; the failed entry is discarded.
    if (log.active()) log.cancel();
  }
  // Runs after each call, whether the entry was posted or cancelled.
  Clock::current().pump(500);
}

}  // namespace store
