/*
 * Fills the session's database with two controllers, three product names and five processes, one
 * of them with 24 samples, then opens the process list over that data and hands windows to
 * `shoot`. The pictures are the list with a date filter on and the smoking process selected, the
 * filter dialog, the notes editor, and the list back at its default layout. Controllers and
 * processes are appended through the datasets, while names and samples go in as plain SQL. The
 * filter saved at the start is put back and applied at the end, and the process table's filtered
 * state is switched off.
 */
#include "processes/shots_processes.h"

#include <QTableView>
#include <QTextEdit>

#include "processes/processwindows.h"
#include "processes/tform_filtr_procesow.h"
#include "processes/tfrm_procesy.h"
#include "processes/tfrm_uwagi.h"
#include "shell/session.h"
#include "store/module/datamodule1.h"

namespace processes::shots {

namespace {

// A controller already found by name (id >= 0) is reused, so a second run adds no second row with
// that name. Otherwise a logger row is appended and the id the post gave it is returned.
int addController(store::TDataModule1& dm, const QString& name, const QString& type) {
  const auto found = dm.ControllerByName(name);
  if (found.id >= 0) return found.id;
  store::Dataset& t = *dm.Tab_logger;
  t.append();
  t.setValue(QStringLiteral("NazwaSterow"), name);
  t.setValue(QStringLiteral("TypSterow"), type);
  t.post();
  return t.asInt(QStringLiteral("Id_numer"));
}

// The end is the start plus `hours`, so hours 2 on a 06:00 start gives KoniecDT 08:00. The
// returned Lp of the posted row is the key the samples use as Lp_main.
qint64 addProcess(store::TDataModule1& dm, int controller, DateTime start, int hours, const QString& product,
                  int program) {
  store::Dataset& t = *dm.Tab_procmain;
  t.append();
  t.setValue(QStringLiteral("Id_sterownika"), controller);
  t.setDateTime(QStringLiteral("DataGodzina"), start);
  t.setDateTime(QStringLiteral("KoniecDT"), DateTime::fromMs(start.ms() + hours * 3'600'000LL));
  t.setValue(QStringLiteral("Id_procesu"), product);
  t.setValue(QStringLiteral("NrProgramu"), program);
  t.post();
  return t.value(QStringLiteral("Lp")).toLongLong();
}

// A smoking run sampled every five minutes: drying, smoking, then steaming
// (humidity recorded only while steaming; the core probe put in late).
void addSmokingSamples(store::TDataModule1& dm, qint64 process, DateTime start) {
  // The 24 samples lie 300,000 ms apart and cover two hours: i 0-5 is phase 1, 6-15 phase 2 and
  // 16-23 phase 3. The chamber rises 1 per sample in phase 1 (55..60), 0.4 per sample in phase 2
  // (68..71.6) and holds 78 in phase 3.
  for (int i = 0; i < 24; ++i) {
    const int phase = i < 6 ? 1 : i < 16 ? 2 : 3;
    const double chamber = phase == 1 ? 55 + i : phase == 2 ? 68 + (i - 6) * 0.4 : 78;
    // The first three samples carry -300 for the core. From i=3 it climbs 2.1 per sample, so i=3
    // gives 24.3 and i=23 gives 66.3.
    const double core = i < 3 ? -300 : 18 + i * 2.1;
    const int humidity = phase == 3 ? 85 + i % 3 : 0;
    const int smoke = phase == 2 ? 410 + (i % 4) * 15 : 0;  // tenths of a degree
    // CzasCyklu is i*5 taken modulo 60 and zero padded as minutes, so it wraps every 12 samples:
    // i=13 gives 65 % 60 = 5, which is "00:05:00.000". ZadTempKomory follows the phase: 60, 70,
    // then 80.
    dm.database().exec(
        QStringLiteral("INSERT INTO pro_data (Lp_main, DataGodz, NrCyklu, NrFazy, CzasCyklu, TempKomory, "
                       "TempBatonu, Wilgotn, ZadTempKomory, ZadTempBatonu, ZadWilgotn, ZadCzasCyklu, AlarmStatus, "
                       "Temp_Smoke) VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, 72, ?, ?, 0, ?)"),
        {process, DateTime::fromMs(start.ms() + i * 300'000LL).dateTimeText() + QStringLiteral(".000"), phase,
         QStringLiteral("00:%1:00.000").arg(i * 5 % 60, 2, 10, QLatin1Char('0')), chamber, core, humidity,
         phase == 1   ? 60
         : phase == 2 ? 70
                      : 80,
         phase == 3 ? 85 : 0, QStringLiteral("00:30:00.000"), smoke});
  }
}

}  // namespace

void pictureProcessList(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot) {
  store::TDataModule1& dm = *session.dataModule;
  // Each table is opened only when it is not active yet, so the appends below run on open
  // datasets.
  for (auto* t : {dm.Tab_procmain.get(), dm.Tab_procdata.get()})
    if (!t->active()) t->open();
  const int tdz = addController(dm, QStringLiteral("Wędzarnia TDZ 2"), QStringLiteral("tdz6000"));
  const int cooker = addController(dm, QStringLiteral("Parzelnia 3"), QStringLiteral("typ: pvx372"));
  // With INSERT OR IGNORE, a row that would break a uniqueness constraint is skipped instead of
  // failing, so the names can be added again on a later run.
  for (const auto& [id, name] : {std::pair{"40050601", "Kiełbasa śląska"}, std::pair{"40050602", "Szynka wędzona"},
                                 std::pair{"30040501", "Szynka gotowana"}})
    dm.database().exec(QStringLiteral("INSERT OR IGNORE INTO pro_name (Id_procesu, Nazwaprocesu) VALUES (?, ?)"),
                       {QString::fromUtf8(id), QString::fromUtf8(name)});
  const DateTime day = DateTime::fromParts(2024, 3, 1).value();
  // Builds a moment as a day offset plus hours from 1 March, so at(-3, 6) is three days earlier at
  // 06:00.
  auto at = [&](int dayOffset, int hour) {
    return DateTime::fromMs(day.ms() + dayOffset * DateTime::kMsPerDay + hour * 3'600'000LL);
  };
  // This process starts three days before the filter's "from" day set below; the four others start
  // on or after it.
  addProcess(dm, tdz, at(-3, 6), 2, QStringLiteral("40050601"), 21);
  addProcess(dm, cooker, at(0, 5), 3, QStringLiteral("30040501"), 3);
  addProcess(dm, tdz, at(0, 7), 2, QStringLiteral("40050602"), 21);
  const qint64 smoked = addProcess(dm, tdz, at(1, 6), 2, QStringLiteral("40050601"), 21);
  addSmokingSamples(dm, smoked, at(1, 6));
  addProcess(dm, cooker, at(1, 9), 3, QStringLiteral("30040501"), 3);

  // The filter is copied by value so it can be switched on from day 0 at midnight for the pictures
  // and restored exactly afterwards.
  const store::ProcessFilter before = dm.processFilter;
  dm.processFilter.active = true;
  dm.processFilter.from = at(0, 0);
  {
    // The window lives in this block, so it is destroyed before the filter is restored, and its
    // destructor unregisters it from the data module.
    TFrm_procesy window(session);
    connectProcessList(window, session);  // its buttons as the program has them
    window.resize(1180, 640);
    window.show();
    // The smoking process under the cursor, its samples below.
    auto* grid = window.processGrid();
    // Looks through the model rows for the one whose column 0 equals the smoking process's Lp.
    // Making it current moves the dataset there through the grid's current-row handler.
    for (int r = 0; r < grid->model()->rowCount(); ++r)
      if (grid->model()->data(grid->model()->index(r, 0)).toLongLong() == smoked)
        grid->setCurrentIndex(grid->model()->index(r, 0));
    // Sets the sample grid's column titles, visibility and widths for the TDZ controller's type.
    window.followController(tdz);
    shoot(&window, QStringLiteral("procesy-lista-z-filtrem"));

    auto* filter = window.findChild<TForm_Filtr_procesow*>();
    filter->load(dm.processFilter);
    filter->show();
    shoot(filter, QStringLiteral("procesy-filtr"));
    filter->hide();

    auto* notes = window.findChild<TFrm_Uwagi*>();
    if (notes->prepare()) {
      notes->editor()->setHtml(QStringLiteral(
          "<p><b>Partia 14/03</b>: wędzenie wydłużone o 10 min (wilgotne zrębki).</p>"
          "<p>Temperatura batonu sprawdzona ręcznie: <span style=\"color:#a00000\">71,5 °C</span>.</p>"));
      notes->show();
      shoot(notes, QStringLiteral("procesy-uwagi"));
      // cancelEdit drops the example text after the picture is taken. The notes are only shown
      // when prepare() succeeded.
      notes->cancelEdit();
      notes->hide();
    }
    // "Domyślny": the design's size, the bar on two rows.
    window.restoreDefaultLayout();
    shoot(&window, QStringLiteral("procesy-lista-domyslny-rozmiar"));
    window.hide();
  }
  // After restoring the saved criteria, applyProcessFilter re-applies them and the process table's
  // filtered state is switched off.
  dm.processFilter = before;
  dm.applyProcessFilter();
  dm.Tab_procmain->setFiltered(false);
}

}  // namespace processes::shots
