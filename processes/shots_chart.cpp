/*
 * Prepares chart pictures for the screenshot tool. It adds a plant chart settings row when the
 * table is empty, makes a chamber's fullest downloaded process current, opens the chart window on
 * it and hands the window to the shoot callback. pictureCharts runs the thawing chamber first and
 * the smoking chamber last, so the smoking process is the one left current in the process table. A
 * chamber without a process is skipped and gets no picture.
 */
#include "processes/shots_chart.h"

#include <QApplication>

#include "processes/printchartwindow.h"
#include "processes/tfrmwykres.h"
#include "shell/session.h"
#include "store/engine/dataset.h"
#include "store/module/datamodule1.h"

namespace processes::shots {

namespace {

// The chambers of the monitor's pictures whose processes are charted.
constexpr const char* kSmokingChamber = "Wędzarnia 1";
constexpr const char* kThawingChamber = "Wędzarnia TDZ";

// The downloaded process of a chamber with the most samples, made current in
// the process table; false when the chamber has none.
bool makeCurrent(store::TDataModule1& dm, const char* chamber) {
  // A negative controller id ends with no picture.
  const int id = dm.ControllerByName(QString::fromUtf8(chamber)).id;
  if (id < 0) return false;
  // Picks the chamber's process with the most samples and needs more than one; among equal counts
  // the higher Lp wins, so two processes with 40 samples each give the later Lp.
  const QVariant lp = dm.database().scalar(
      QStringLiteral("SELECT m.Lp FROM pro_main m JOIN pro_data d ON d.Lp_main = m.Lp WHERE m.Id_sterownika = ? "
                     "GROUP BY m.Lp HAVING COUNT(*) > 1 ORDER BY COUNT(*) DESC, m.Lp DESC LIMIT 1"),
      {id});
  if (!lp.isValid() || lp.isNull()) return false;
  // The list's pictures leave a filter on; the chart is of any process.
  dm.processFilter = store::ProcessFilter{};
  store::Dataset& processes = *dm.Tab_procmain;
  if (!processes.active()) processes.open();
  dm.applyProcessFilter();
  // The process becomes the table's current row only if locate finds it after the filter was
  // cleared.
  return processes.locate({QStringLiteral("Lp")}, {lp});
}

void shootChart(shell::Session& session, const char* chamber, const QString& picture,
                const std::function<void(QWidget*, QString)>& shoot, bool manualThenAutomatic = false) {
  if (!makeCurrent(*session.dataModule, chamber)) return;
  TFrmWykres window(session);
  window.printChart = [&session](TFrmWykres& w, const QString& pdfFile) {
    printChartWindow(w, *session.dataModule, pdfFile);
  };
  window.resize(1200, 760);
  window.show();
  window.open();
  // Lets the window lay out and paint before its data is read and the readout is placed.
  QApplication::processEvents();
  const auto& x = window.data().x;
  // A chart without samples is shown but not pictured.
  if (x.empty()) return;
  // The readout a little past the middle, where the later steps have begun.
  window.pointAt(x[x.size() * 3 / 5]);
  if (manualThenAutomatic) {
    // A range set by hand ("Ustaw" with the axes not automatic), then the
    // axes given back to "Automatyczna": the samples fill the chart again.
    chart::ChartSettings s = window.settings();
    s.left.automatic = s.right.automatic = s.timeAutomatic = false;
    s.left.min = 0;
    s.left.max = 20;
    s.right.min = 0;
    s.right.max = 20;
    s.timeMin = x.front();
    // The hand-set time range covers the first tenth of the run: samples from 0 to 90 minutes give
    // a range of 0 to 9.
    s.timeMax = x.front() + (x.back() - x.front()) / 10;
    window.applySettings(s);
    s.left.automatic = s.right.automatic = s.timeAutomatic = true;
    window.applySettings(s);
  }
  window.redraw();
  QApplication::processEvents();
  shoot(&window, picture);
}

}  // namespace

void addPlantChartSettings(shell::Session& session) {
  if (!session.dataModule) return;
  store::Dataset& t = *session.dataModule->Tab_UstawWykres;
  if (!t.active()) t.open();
  // A table that already has a row is left alone, so the row is added only once per database.
  if (!t.isEmpty()) return;
  t.append();
  auto set = [&t](const char* field, const QVariant& value) { t.setValue(QString::fromLatin1(field), value); };
  set("Nazwa", QStringLiteral("Zakładowe"));
  set("Opis", QStringLiteral("Wykres do akt HACCP"));
  for (const char* f : {"OsLewaAutomat", "OsPrawaAutomat", "OsDolnaAutomat", "OsLewaGridVisible",
                        "OsDolnaGridVisible", "OsPrawaGridVisible", "ViewNaglowek", "PrintPortret", "ZnakiGraficzne",
                        "NaWykTempBatonu", "NaWykTempKomory", "NaWykWilgotnosc", "NaWykZadTBatonu", "NaWykZadTKomory",
                        "NaWykZadWilgotnosc"})
    set(f, true);
  set("OsDolnaDelta", QStringLiteral("0:10"));
  set("OsLewaInc", 10);
  set("OsPrawaInc", 10);
  for (const char* f : {"OsDolnaTicks", "OsLewaTicks", "OsPrawaTicks"}) set(f, 1);
  set("FormatCzasu", QStringLiteral("hh:nn"));
  set("KolorTla", QStringLiteral("16777215"));
  set("NaglowekFont", QStringLiteral("Arial"));
  set("NaglowekSize", 12);
  set("StopkaFont", QStringLiteral("Arial"));
  set("StopkaSize", 10);
  set("Naglowek", QStringLiteral("Wykres procesu nr <NR_PROCESU>, komora <NAZWA_STEROWNIKA>\r\n"
                                 "Wyrób <ID_WYROBU> <NAZWA_PROCESU>, program <PROGRAM>\r\n"
                                 "Start <START>, koniec <KONIEC>"));
  set("Stopka", QStringLiteral("Sprawdził (technolog): ............................\r\n<UWAGI>"));
  for (const char* f : {"PrintMargL", "PrintMargT", "PrintMargR", "PrintMargB"}) set(f, 12);
  set("KolorTempKomory", QStringLiteral("255"));      // red
  set("KolorTempBatonu", QStringLiteral("32768"));    // green
  set("KolorWilgotnosci", QStringLiteral("16711680"));  // blue
  set("ZnakGKomora", QStringLiteral("n"));
  set("ZnakGBaton", QStringLiteral("l"));
  set("ZnakGWilg", QStringLiteral("u"));
  set("ZnakGZadKomora", QStringLiteral("o"));
  set("ZnakGZadBaton", QStringLiteral("m"));
  set("ZnakGZadWilg", QStringLiteral("t"));
  set("Kolor_Lini_Faz", QStringLiteral("8421504"));  // grey
  set("Grub_Linii", 2);
  // The row is written with a single post after all its fields are set.
  t.post();
}

void pictureCharts(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot) {
  if (!session.dataModule) return;
  addPlantChartSettings(session);
  shootChart(session, kThawingChamber, QStringLiteral("wykres-tdz-dym"), shoot);
  shootChart(session, kSmokingChamber, QStringLiteral("wykres-wedzenie"), shoot);
  // The last call leaves the smoking process current; it also applies a manual range and then the
  // automatic axes before the picture is taken.
  shootChart(session, kSmokingChamber, QStringLiteral("wykres-po-automatycznej"), shoot, true);
}

}  // namespace processes::shots
