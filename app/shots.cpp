// wkwz-shots: pictures of the main program's windows (and of TabRepair's) as
// a person sees them, for scripts/screenshots.sh (run on Xvfb). The real
// windows over a real database in a scratch working folder, driven through
// their own methods; each picture is what the screen shows at that moment.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <memory>

#include "archiver/shots_archiver.h"
#include "common/archivesettings.h"
#include "common/dialogs.h"
#include "common/stationsettings.h"
#include "controllers/shots_controllers.h"
#include "controllers/shots_monitor.h"
#include "controllers/shots_reading.h"
#include "controllers/shots_rebuild.h"
#include "controllers/shots_setup.h"
#include "controllers/shots_verification.h"
#include "processes/shots_chart.h"
#include "processes/shots_names.h"
#include "processes/shots_printouts_list.h"
#include "processes/shots_printouts_table.h"
#include "processes/shots_processes.h"
#include "processes/shots_setchart.h"
#include "programs/shots_conditions.h"
#include "programs/shots_programs.h"
#include "shell/session.h"
#include "shell/tform_lista_uzytkow.h"
#include "shell/tform_parametry.h"
#include "shell/tformoknostartowe.h"
#include "shell/tmainform.h"
#include "shell/tpassworddlg.h"
#include "shell/windowregistry.h"
#include "store/access/passwords.h"
#include "store/module/datamodule1.h"
#include "store/module/datamodule2.h"
#include "tabrepair/shots_tabrepair.h"

namespace app {
void registerWindows(shell::WindowRegistry& windows, shell::Session& session);
}

namespace {

// Each picture that is saved has its path printed here, one per line, so a caller reading stdout
// gets the list of files written.
QTextStream out(stdout);
// Set once in main from the argument, made absolute, before any picture is taken; shoot and the
// printout helpers join file names to it.
QString outputDir;

// Lets the window system map and paint what was just shown.
void settle(int ms = 300) {
  QElapsedTimer t;
  t.start();
  // Loops until ms have passed, each pass handling events for at most 20 ms and then sleeping 10
  // ms, so timers and paints queued by show() get to run before the screen is read.
  while (t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
}

// The screen's pixels under the window's frame: popups and menus that are
// open over it are in the picture too.
void shoot(QWidget* window, const QString& name, QRect extra = {}) {
  // Every picture starts with this pause, so callers need not settle after show() themselves.
  settle();
  QRect area = window->frameGeometry();
  // extra is in screen coordinates, like the frame, so a menu popup that hangs below the window's
  // bottom edge widens the grabbed area to include it.
  if (!extra.isNull()) area = area.united(extra);
  QScreen* screen = window->screen() ? window->screen() : QApplication::primaryScreen();
  // Window id 0 reads the whole screen at those coordinates, which is why whatever lies on top of
  // the window ends up in the picture.
  QPixmap picture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  // Fallback when the screen cannot be read: the widget paints itself, so popups over it are not
  // in the picture.
  if (picture.isNull()) picture = window->grab();
  // Xvfb runs no window manager, so windows have no frame: a title bar of
  // our own shows the caption a person would read there.
  if (window->frameGeometry() == window->geometry() && !window->windowTitle().isEmpty() &&
      !(window->windowFlags() & Qt::FramelessWindowHint)) {
    // The picture grows by this many pixels: an 800x600 grab becomes 800x626, with the grab drawn
    // from y = 26.
    const int bar = 26;
    QPixmap framed(picture.width(), picture.height() + bar);
    framed.fill(QColor(0x2b, 0x4c, 0x7e));
    QPainter p(&framed);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    p.setFont(f);
    // The caption is inset 8 px on each side of the bar, hence the width minus 16.
    p.drawText(QRect(8, 0, picture.width() - 16, bar), Qt::AlignVCenter | Qt::AlignLeft, window->windowTitle());
    p.drawPixmap(0, bar, picture);
    p.end();
    picture = framed;
  }
  // For example, the name 01-okno-startowe becomes 01-okno-startowe.png in outputDir.
  const QString file = QDir(outputDir).filePath(name + QStringLiteral(".png"));
  // A failed save prints a message instead of a path, so the file never appears in the list on
  // stdout.
  if (!picture.save(file)) {
    out << "nie można zapisać " << file << Qt::endl;
    return;
  }
  out << file << Qt::endl;
}

// Appends one row to Tab_Haslo and posts it; only the output of passwords::hash is stored, so the
// login picture below can type the plain code and password, for example JK / jk.
void addUser(store::TDataModule1& dm, const QString& code, const QString& name, int level, const QString& password) {
  store::Dataset& users = *dm.Tab_Haslo;
  users.append();
  users.setValue(QStringLiteral("Kod_Oper"), code);
  users.setValue(QStringLiteral("Nazwisko_Imie"), name);
  users.setValue(QStringLiteral("Uprawnienia"), level);
  users.setValue(QStringLiteral("Haslo"), store::passwords::hash(password));
  users.post();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  // Exactly one argument, the output folder, is required; otherwise the usage line goes to stderr
  // and the exit code is 2.
  if (argc != 2) {
    QTextStream(stderr) << "użycie: wkwz-shots KATALOG_NA_OBRAZY" << Qt::endl;
    return 2;
  }
  outputDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  // mkpath also creates missing parent folders and succeeds when the folder already exists.
  QDir().mkpath(outputDir);

  // Questions the windows would ask are answered No and nothing waits.
  ScriptedDialogs dialogs;
  // Installed for the rest of main, so every window built below asks its questions through the
  // scripted answers.
  ScopedDialogs installed(&dialogs);

  QTemporaryDir work;
  // The scratch folder becomes the current one, so files the windows write by relative path land
  // there and go away with work at the end of main.
  QDir::setCurrent(work.path());
  StationSettings settings;
  settings.setText(StationSettings::BackupDir, work.filePath(QStringLiteral("kopie")));
  // Mode 3 is the one soakoperator.cpp calls daily at a set time; here it is active at 14:30, so
  // the backup settings show a filled-in schedule.
  settings.setNumber(StationSettings::BackupMode, 3);
  settings.setNumber(StationSettings::BackupActive, 1);
  settings.setNumber(StationSettings::BackupHour, 14);
  settings.setNumber(StationSettings::BackupMinute, 30);
  settings.save(work.filePath(QString::fromLatin1(StationSettings::kFileName)));
  ArchiveSettings archive;
  archive.programDir = work.path();
  archive.archiveDir = work.filePath(QStringLiteral("archiwum"));
  archive.daysToKeep = 365;
  // The archive's database folder and the data module's directory are both work/DANE, so the
  // archiver pictures and the other windows read the same tables.
  archive.databaseDir = work.filePath(QStringLiteral("DANE"));
  archive.dataDirName = QStringLiteral("DANE");
  archive.save(work.filePath(QString::fromLatin1(archfile::kFileName)));

  store::DataModuleOptions options;
  options.settings = settings;
  options.directory = work.filePath(QStringLiteral("DANE"));
  options.workingDirectory = work.path();
  // Building the data module must not stop to ask for a password, since nobody answers.
  options.askAdministratorPassword = false;
  // The data folder exists before the data module is built over it.
  QDir().mkpath(options.directory);
  store::TDataModule1 dm(std::move(options));
  // The second module works over the first one's database.
  store::TDataModule2 dm2(dm.database());
  // One user per access level, so the user list shows every level.
  addUser(dm, QStringLiteral("JK"), QStringLiteral("Kowalski Jan"), shell::kOperator, QStringLiteral("jk"));
  addUser(dm, QStringLiteral("AN"), QStringLiteral("Nowak Anna"), shell::kAdministrator, QStringLiteral("an"));
  addUser(dm, QStringLiteral("PW"), QStringLiteral("Wiśniewski Paweł"), shell::kViewOnly, QStringLiteral("pw"));

  shell::Session session;
  session.startupDirectory = work.path();
  // The session points at the two modules declared above; they live until main returns, which is
  // longer than any window built from the session.
  session.dataModule = &dm;
  session.dataModule2 = &dm2;
  shell::WindowRegistry windows;
  // The windows the program has: what is enabled in the pictures is what
  // the operator gets.
  app::registerWindows(windows, session);

  {
    // Each block ends by destroying its window, so the next picture shows only the new one.
    shell::TFormOknoStartowe start;
    start.show();
    shoot(&start, QStringLiteral("01-okno-startowe"));
  }
  {
    shell::TPasswordDlg login(session);
    // The fields are looked up by object name; if a name is not found the field stays empty and
    // the picture is still taken.
    if (auto* code = login.findChild<QLineEdit*>(QStringLiteral("E_Uzytkownik"))) code->setText(QStringLiteral("JK"));
    if (auto* password = login.findChild<QLineEdit*>(QStringLiteral("E_Haslo")))
      password->setText(QStringLiteral("jk"));
    login.show();
    shoot(&login, QStringLiteral("02-logowanie"));
    login.hide();
  }
  {
    // The level and user are set before the main window is built and before showForLevel, so the
    // menus match an operator.
    session.level = shell::kOperator;
    session.userCode = QStringLiteral("JK");
    shell::TMainForm main(session, windows);
    main.showForLevel();
    main.show();
    shoot(&main, QStringLiteral("03-okno-glowne-operator"));
    main.hide();
  }
  {
    session.level = shell::kAdministrator;
    // The administrator flag stays set for every picture that follows, since the session is not
    // reset afterwards.
    session.administrator = true;
    session.userCode = QStringLiteral("AN");
    shell::TMainForm main(session, windows);
    main.showForLevel();
    main.show();
    settle();
    shoot(&main, QStringLiteral("04-okno-glowne-administrator"));
    if (auto* file = main.findChild<QMenu*>(QStringLiteral("menu_Plik"))) {
      // Making the menu's action active opens it as a click on the menu bar would; the 500 ms
      // settle lets the popup map before the grab.
      main.menuBar()->setActiveAction(file->menuAction());
      settle(500);
      // The popup's geometry is passed only when it actually opened, so the picture never grows to
      // cover an area where no menu was shown.
      shoot(&main, QStringLiteral("05-menu-plik"), file->isVisible() ? file->geometry() : QRect());
      file->hide();
    }
    if (auto* controllers = main.findChild<QMenu*>(QStringLiteral("menu_Sterowniki"))) {
      main.menuBar()->setActiveAction(controllers->menuAction());
      settle(500);
      shoot(&main, QStringLiteral("06-menu-ustawienia-sterownikow"),
            controllers->isVisible() ? controllers->geometry() : QRect());
      controllers->hide();
    }
    {
      // Parented to the main window and destroyed at the end of its block, before the main window
      // goes.
      shell::TForm_Lista_Uzytkow users(session, &main);
      users.show();
      shoot(&users, QStringLiteral("07-lista-uzytkownikow"));
      users.hide();
    }
    {
      shell::TForm_Parametry parameters(session, &main);
      // The controls are filled before the window shows, so each page displays the stored
      // settings.
      parameters.loadControls();
      parameters.show();
      if (auto* pages = parameters.findChild<QTabWidget*>(QStringLiteral("PageControl1"))) {
        // One picture per visible tab, numbered by tab index plus one; hidden tabs are skipped, so
        // with tabs 0 and 2 visible the files are 08-parametry-1 and 08-parametry-3.
        for (int i = 0; i < pages->count(); ++i) {
          if (!pages->isTabVisible(i)) continue;
          pages->setCurrentIndex(i);
          shoot(&parameters, QStringLiteral("08-parametry-%1").arg(i + 1));
        }
      }
      parameters.hide();
    }
    main.hide();
  }
  {
    // Adapts shoot to the two-argument callback the picture helpers take, with no extra area.
    const auto picture = [](QWidget* window, const QString& name) { shoot(window, name); };
    controllers::shots::pictureControllerWindows(session, picture);
    controllers::shots::pictureReadingWindow(session, picture);
    controllers::shots::pictureVerificationWindow(session, picture);
    controllers::shots::pictureMonitor(session, picture);
    controllers::shots::pictureRebuildWindow(session, picture);
    programs::shots::pictureProgramWindows(session, picture);
    programs::shots::pictureConditionWindows(session, picture);
    processes::shots::pictureProcessList(session, picture);
    processes::shots::pictureNamesWindows(session, picture);
    processes::shots::pictureChartSettings(session, picture);
    processes::shots::pictureCharts(session, picture);
    // This helper writes the file itself; its path is printed only when it reports success.
    if (processes::shots::pictureChartPrintout(session, QDir(outputDir).filePath(QStringLiteral("wykres-wydruk.png"))))
      out << QDir(outputDir).filePath(QStringLiteral("wykres-wydruk.png")) << Qt::endl;
    // An empty string means nothing was written, so no path is printed.
    if (const QString png = processes::shots::pictureTablePrintout(session, picture, outputDir); !png.isEmpty())
      out << png << Qt::endl;
    for (const QString& png : processes::shots::pictureListPrintouts(session, outputDir)) out << png << Qt::endl;
    // The table utility, a program of its own, over the same database.
    tabrepair::shots::pictureTabRepair(work.path(), dm.database().directory(), picture);
    // The archiver and the archived periods, over the same database.
    archiver::shots::pictureArchiver(session, windows, picture);
    // Last: its chamber joins the controller table.
    controllers::shots::pictureMaintenanceWindows(session, picture);
  }
  // What the windows said along the way: a picture that is missing has its
  // reason here.
  for (const QString& text : dialogs.texts()) QTextStream(stderr) << "komunikat: " << text << Qt::endl;
  // The exit code is 0 whether or not every picture was saved; a missing picture shows only as a
  // missing path on stdout.
  return 0;
}
