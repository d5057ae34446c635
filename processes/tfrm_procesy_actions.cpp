// The process list's actions: the controller choice and filter, ordering,
// the layout kept in wkwz.ini, deletion, notes and CSV export.
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTableView>

#include "common/clock.h"
#include "common/dialogs.h"
#include "common/filewrite.h"
#include "processes/tform_filtr_procesow.h"
#include "processes/tfrm_procesy.h"
#include "processes/tfrm_uwagi.h"
#include "shell/permissions.h"
#include "shell/session.h"
#include "shell/storestep.h"
#include "store/engine/datasetmodel.h"
#include "store/module/csvexport.h"
#include "store/module/datamodule1.h"
#include "store/module/samplecolumns.h"

namespace processes {

namespace {

// First of the seven register columns in the process grid: with 14 columns in all, registers 1 to
// 7 sit in columns 7 to 13.
constexpr int kRegisterColumn = 7;
constexpr int kProcessColumns = 14;
// The entry at index 0 of the controller choice; chooseController takes any index of 0 or below as
// this one.
const QString kAll = QStringLiteral("< Wszystkie >");
const QString kSection = QStringLiteral("list_process");
const QString kConfirm = QStringLiteral("Potwierdzenie");

}  // namespace

// Runs the steps in a fixed order: buttons enabled by their hooks, controller choice refilled,
// filter controller reset, register columns titled, filter applied, and only then the last process
// made current.
void TFrm_procesy::prepare() {
  delete_->hide();
  settingsButton_->setEnabled(chartSettingsAllowed() && static_cast<bool>(openChartSettings));
  findChild<QPushButton*>(QStringLiteral("Button_Wykres"))->setEnabled(static_cast<bool>(openChart));
  enablePrintEntries();
  // The refill is bracketed by choosing_, and the filter's controller is reset to 0 directly here
  // rather than through chooseController.
  choosing_ = true;
  controllers_->clear();
  controllers_->addItem(kAll);
  controllers_->addItems(dm_.ControllerNamesOfType(QString()));
  controllers_->setCurrentIndex(0);
  choosing_ = false;
  dm_.processFilter.controller = 0;
  setUpRegisterColumns();
  applyFilter();
  store::Dataset& t = *dm_.Tab_procmain;
  t.last();
  // On an empty process table followController is not called, so the sample columns stay as they
  // were.
  if (!t.isEmpty()) followController(t.asInt(QStringLiteral("Id_sterownika")));
  showCurrent();
}

QStringList TFrm_procesy::controllerChoices() const {
  QStringList out;
  for (int i = 0; i < controllers_->count(); ++i) out.append(controllers_->itemText(i));
  return out;
}

void TFrm_procesy::chooseController(int index) {
  // Index 0 (all) or -1 (empty choice) clears the controller filter and leaves the sample columns
  // as they are. Any other index looks the controller up by its shown name, then sets both the
  // filter id and the sample columns of that controller's type.
  if (index <= 0) {
    dm_.processFilter.controller = 0;
  } else {
    const auto ref = dm_.ControllerByName(controllers_->itemText(index));
    dm_.processFilter.controller = ref.id;
    setSampleColumns(store::sampleColumnsOfType(ref.type, dm_.settings().smokeLabelOrDefault()));
  }
  applyFilter();
}

void TFrm_procesy::applyFilter() {
  // The dataset is filtered first, so both models reload from the filtered table; the colours and
  // the current row follow after.
  dm_.applyProcessFilter();
  model_->reload();
  sampleModel_->reload();
  paintFilterState();
  showCurrent();
}

void TFrm_procesy::openFilter() {
  filter_->load(dm_.processFilter);
  if (runFilter)
    runFilter(*filter_);
  else
    filter_->exec();
  // The window's values are copied back and the filter reapplied after it returns, whichever
  // runner was used.
  filter_->applyTo(dm_.processFilter);
  applyFilter();
}

void TFrm_procesy::openNotes() {
  // When the notes window cannot be prepared, nothing is shown and nothing is reloaded.
  if (!notes_->prepare()) return;
  if (runNotes)
    runNotes(*notes_);
  else
    notes_->exec();
  // Closed by any way that did not save: nothing is kept of the edit.
  notes_->cancelEdit();
  model_->reload();
  showCurrent();
}

void TFrm_procesy::orderBy(int column) {
  // Only "Lp" (0) and "Data, godzina" (1) order the list; clicks on other titles are ignored.
  if (column != 0 && column != 1) return;
  store::Dataset& t = *dm_.Tab_procmain;
  // The bookmark keeps the same process current across the index switch; the empty index name
  // gives the table's default order.
  const auto mark = t.bookmark();
  t.setIndexName(column == 0 ? QString() : QStringLiteral("ind_data"));
  t.gotoBookmark(mark);
  model_->reload();
  // Repainted so the column colours follow the new ordering column.
  grid_->viewport()->update();
  showCurrent();
}

void TFrm_procesy::setUpRegisterColumns() {
  QStringList titles = store::processListTitles();
  // Register titles come from the station settings only in id mode 2; in any other mode every
  // title is empty and all seven register columns are hidden.
  const bool userMask = dm_.idMode() == 2;
  for (int n = 1; n <= 7; ++n) {
    const QString title = userMask ? dm_.settings().text(StationSettings::RegisterNames, n - 1) : QString();
    titles.append(title);
    const int c = kRegisterColumn + n - 1;
    if (title.isEmpty()) {
      // A column that is just being shown gets width 70; one that was already visible keeps its
      // width.
      grid_->setColumnHidden(c, true);
    } else if (grid_->isColumnHidden(c)) {
      grid_->setColumnHidden(c, false);
      grid_->setColumnWidth(c, 70);
    }
  }
  model_->setTitles(titles);
  // Covers all 14 columns (0 to 13), the register titles included.
  emit model_->headerDataChanged(Qt::Horizontal, 0, kProcessColumns - 1);
}

QString TFrm_procesy::iniPath() const { return session_.filePath(QStringLiteral("wkwz.ini")); }

void TFrm_procesy::saveLayout() const {
  QSettings ini(iniPath(), QSettings::IniFormat);
  ini.beginGroup(kSection);
  QStringList widths;
  // Written as one comma-separated list, for example "46,101,66,200,58,70,98,70,...".
  for (int c = 0; c < kProcessColumns; ++c) widths.append(QString::number(grid_->columnWidth(c)));
  ini.setValue(QStringLiteral("ColumnWidths"), widths.join(QLatin1Char(',')));
  const QList<int> sizes = splitter_->sizes();
  // A missing splitter size is written as 0, which loadLayout later refuses.
  ini.setValue(QStringLiteral("GridHeight"), sizes.value(0));
  ini.setValue(QStringLiteral("PanelHeight"), sizes.value(1));
  ini.endGroup();
}

void TFrm_procesy::loadLayout() {
  QSettings ini(iniPath(), QSettings::IniFormat);
  ini.beginGroup(kSection);
  const QStringList widths = ini.value(QStringLiteral("ColumnWidths")).toString().split(QLatin1Char(','));
  // With no stored key the split gives a single empty item, which fails toInt, so no width
  // changes.
  for (int c = 0; c < kProcessColumns && c < widths.size(); ++c) {
    bool ok = false;
    const int w = widths[c].toInt(&ok);
    // A width the program set itself (one of the design's, stored at an
    // earlier closing) leaves the column fitted to what it shows now; one
    // the user dragged is kept.
    const bool designs = c < 7 && (w == kOpeningWidths[static_cast<std::size_t>(c)] ||
                                   w == kDefaultWidths[static_cast<std::size_t>(c)]);
    // A width is taken only between 1 and 1999.
    if (ok && w > 0 && w < 2000 && !designs) grid_->setColumnWidth(c, w);
  }
  const int gridHeight = ini.value(QStringLiteral("GridHeight"), 0).toInt();
  const int panelHeight = ini.value(QStringLiteral("PanelHeight"), 0).toInt();
  // Both heights must be at least 20, so missing keys (read as 0) leave the splitter untouched.
  if (gridHeight >= 20 && panelHeight >= 20) splitter_->setSizes({gridHeight, panelHeight});
  ini.endGroup();
}

void TFrm_procesy::restoreDefaultLayout() {
  // Unmaximized first so that the move and resize apply to the normal geometry; maximized again at
  // the end.
  setWindowState(windowState() & ~Qt::WindowMaximized);
  move(2, 2);
  resize(638, 450);
  setProcessWidths(kDefaultWidths);
  // A splitter of 220 or less counts as 420. For example, height 500 gives sizes {300, 200} and
  // height 150 gives {220, 200}.
  const int total = splitter_->height() > 220 ? splitter_->height() : 420;
  splitter_->setSizes({total - 200, 200});
  const int sampleWidths[] = {98, 35, 35, 45};
  // The last two sample columns keep their widths; the first four take the fixed widths and the
  // rest take 60, and hidden columns are skipped.
  for (int c = 0; c < store::kSampleColumnCount - 2; ++c) {
    if (samples_->isColumnHidden(c)) continue;
    setSampleWidth(c, c < 4 ? sampleWidths[c] : 60);
  }
  setWindowState(windowState() | Qt::WindowMaximized);
}

bool TFrm_procesy::chartSettingsAllowed() const {
  return session_.administrator || dm_.settings().flag(StationSettings::ChartButtonForOperator);
}

bool TFrm_procesy::toggleDeleteButton() {
  if (!session_.administrator) return false;
  delete_->setVisible(delete_->isHidden());
  return true;
}

bool TFrm_procesy::deleteCurrent() {
  // Checked here too: the button is only hidden from operators.
  if (!shell::permissions::require(session_.administrator)) return false;
  store::Dataset& t = *dm_.Tab_procmain;
  if (t.isEmpty()) return false;
  // The number is read before the questions, so the process the user saw is the one deleted.
  const qint64 process = t.value(QStringLiteral("Lp")).toLongLong();
  Dialogs& d = Dialogs::current();
  // Both questions default to "No"; answering "No" to either leaves everything untouched.
  if (!d.askYesNoDefaultNo(QStringLiteral("Czy usunąć wybrany proces ?"), kConfirm)) return false;
  if (!d.askYesNoDefaultNo(QStringLiteral("Usuwanie Procesu ! Kontynuować ?"), kConfirm)) return false;
  // When the store step fails, the grids are not reloaded.
  if (!shell::storeStep([this, process] { dm_.DeleteProcess(process); })) return false;
  model_->reload();
  sampleModel_->reload();
  showCurrent();
  return true;
}

void TFrm_procesy::enablePrintEntries() {
  for (const char* name : {"Button_Drukuj", "Button_DoPDF"})
    findChild<QPushButton*>(QLatin1String(name))->setEnabled(static_cast<bool>(printProcess));
  for (const char* name : {"Action_DrukujListe", "Action_ListaDoPDF"})
    findChild<QAction*>(QLatin1String(name))->setEnabled(static_cast<bool>(printShortList));
}

bool TFrm_procesy::printProcessOnPaper() {
  if (!printProcess || dm_.Tab_procmain->isEmpty()) return false;
  printProcess(this, QString());
  return true;
}

bool TFrm_procesy::printProcessToPdf() {
  store::Dataset& t = *dm_.Tab_procmain;
  if (!printProcess || t.isEmpty()) return false;
  const QString what = QStringLiteral("proces_%1").arg(t.value(QStringLiteral("Lp")).toLongLong());
  // The suggested name is built from "proces_<Lp>" and the clock's current time.
  const QString path = choosePdf_(this, pdfFileName(what, Clock::current().now().qdatetime()));
  if (path.isEmpty()) return false;
  printProcess(this, path);
  return true;
}

bool TFrm_procesy::printShortListOnPaper() {
  // Unlike the process's table, the short list is printed even when the process table is empty.
  if (!printShortList) return false;
  printShortList(this, QString());
  return true;
}

bool TFrm_procesy::printShortListToPdf() {
  if (!printShortList) return false;
  const QString path =
      choosePdf_(this, pdfFileName(QStringLiteral("lista_procesow"), Clock::current().now().qdatetime()));
  if (path.isEmpty()) return false;
  printShortList(this, path);
  return true;
}

bool TFrm_procesy::exportSamplesCsv() {
  store::Dataset& t = *dm_.Tab_procmain;
  if (t.isEmpty()) return false;
  const qint64 process = t.value(QStringLiteral("Lp")).toLongLong();
  const QString path = chooseFile_(this, QStringLiteral("proces_%1.csv").arg(process));
  if (path.isEmpty()) return false;
  // A store error is told like a file that cannot be written: the action
  // is a button's, with nothing above it to catch what it throws.
  try {
    const auto table = store::processSamplesCsv(dm_, process);
    // An empty result from the store means no samples to write; false is returned without a
    // message.
    if (!table) return false;
    QString error;
    if (store::saveCsv(path, *table, &error)) return true;
    Dialogs::current().error(files::saveFailureText(path, error));
  } catch (const store::StoreError& e) {
    Dialogs::current().error(e.text());
  }
  return false;
}

bool TFrm_procesy::exportListCsv() {
  // No check for an empty list is made before the file is chosen.
  const QString path = chooseFile_(this, QStringLiteral("lista_procesow.csv"));
  if (path.isEmpty()) return false;
  try {
    QString error;
    if (store::saveCsv(path, store::processListCsv(dm_), &error)) return true;
    Dialogs::current().error(files::saveFailureText(path, error));
  } catch (const store::StoreError& e) {
    Dialogs::current().error(e.text());
  }
  return false;
}

}  // namespace processes
