/*
 * Adds a running smoking process with generated samples and makes it current. It pictures the
 * range dialog in its whole-process and fragment states, then prints the process table to a
 * temporary PDF and renders its first page to "tabela-wydruk.png".
 */
#include "processes/shots_printouts_table.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cmath>

#include "processes/printprocesstable.h"
#include "processes/shots_pdf.h"
#include "processes/tform_zakresprocesu.h"
#include "shell/session.h"
#include "store/engine/sqlvalue.h"
#include "store/module/datamodule1.h"
#include "store/module/samplerange.h"

namespace processes::shots {

namespace {

// An hour and a half of a smoking run still going (no end), a sample every
// two minutes: drying, smoking, steaming; the core probe put in late and
// humidity measured only while steaming.
void addRunningProcess(store::TDataModule1& dm) {
  store::Dataset& logger = *dm.Tab_logger;
  logger.append();
  logger.setValue(QStringLiteral("NazwaSterow"), QStringLiteral("Wędzarnia 4"));
  logger.setValue(QStringLiteral("TypSterow"), QStringLiteral("TYP: PVX5300"));
  logger.post();
  const DateTime start = DateTime::fromParts(2024, 3, 5, 6, 0).value();
  store::Dataset& t = *dm.Tab_procmain;
  t.append();
  t.setValue(QStringLiteral("Id_sterownika"), logger.asInt(QStringLiteral("Id_numer")));
  t.setDateTime(QStringLiteral("DataGodzina"), start);
  t.setValue(QStringLiteral("Id_procesu"), QStringLiteral("40050601"));
  t.setValue(QStringLiteral("NrProgramu"), 21);
  t.post();
  const qint64 process = t.value(QStringLiteral("Lp")).toLongLong();
  for (int i = 0; i < 46; ++i) {
    // Samples 0 to 9 are phase 1, 10 to 29 are phase 2 and 30 to 45 are phase 3; at two minutes
    // apart, the 46 samples span 90 minutes.
    const int phase = i < 10 ? 1 : i < 30 ? 2 : 3;
    // Cycle time restarts every 20 samples, so sample 25 gives 5 * 120000 ms = 10 minutes. Chamber
    // temperature rises from 20 toward 75 and is about 54.8 at sample 8. The core reads -300 for
    // samples 0 to 3, then 8 at sample 4, rising toward 68.
    dm.database().exec(
        QStringLiteral("INSERT INTO pro_data (Lp_main, DataGodz, NrCyklu, NrFazy, CzasCyklu, TempKomory, "
                       "TempBatonu, Wilgotn, ZadTempKomory, ZadTempBatonu, ZadWilgotn, ZadCzasCyklu, AlarmStatus, "
                       "Temp_Smoke) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 72, ?, '00:40:00.000', 0, 0)"),
        {process, store::sqlvalue::timestampText(start.addMs(i * 120'000LL)), phase, phase,
         store::sqlvalue::timeText((i % 20) * 120'000LL), 20 + 55 * (1 - std::exp(-i / 8.0)),
         i < 4 ? -300.0 : 8 + 60 * (1 - std::exp(-(i - 4) / 18.0)), phase == 3 ? 88 : 0,
         phase == 1   ? 60
         : phase == 2 ? 70
                      : 80,
         phase == 3 ? 90 : 0});
  }
  // Refreshed after the direct SQL inserts; the new process is then made current by its Lp.
  t.refresh();
  t.locate({QStringLiteral("Lp")}, {process});
}

}  // namespace

QString pictureTablePrintout(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot,
                             const QString& folder) {
  if (!session.dataModule) return {};
  store::TDataModule1& dm = *session.dataModule;
  for (auto* t : {dm.Tab_procmain.get(), dm.Tab_procdata.get()})
    if (!t->active()) t->open();
  addRunningProcess(dm);

  store::Dataset& process = *dm.Tab_procmain;
  const DateTime start = process.asDateTime(QStringLiteral("DataGodzina")).value_or(DateTime());
  const auto end = process.asDateTime(QStringLiteral("KoniecDT"));
  const auto last = store::lastSampleTime(dm.database(), process.value(QStringLiteral("Lp")).toLongLong());
  {
    TForm_ZakresProcesu dialog;
    dialog.load(start, end, last);
    dialog.show();
    shoot(&dialog, QStringLiteral("zakres-wydruku-caly-proces"));
    // Switching to a fragment changes the dialog's content, so events are processed and the size
    // is adjusted before the second picture.
    dialog.chooseFragment(true);
    QApplication::processEvents();
    dialog.adjustSize();
    shoot(&dialog, QStringLiteral("zakres-wydruku-fragment"));
  }

  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("tabela.pdf"));
  TablePrintDialogs dialogs;
  // The range dialog is confirmed through its own method instead of a modal loop; any result other
  // than Printed returns an empty path.
  dialogs.range = [](TForm_ZakresProcesu& d) { return d.confirm(); };
  if (printProcessTable(session, nullptr, pdf, dialogs) != TablePrintResult::Printed) return {};
  const QString png = QDir(folder).filePath(QStringLiteral("tabela-wydruk.png"));
  return renderPdfFirstPage(pdf, png) ? png : QString();
}

}  // namespace processes::shots
