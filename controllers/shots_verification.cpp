/*
 * Pictures the registration verification window over dump files written for it. Two controllers
 * are taken from the logger table or added to it, and each gets a dump of one recorded process;
 * one more dump is written under id 99. Each dump is recorded under its own TestClock, started
 * some hours into today, so the session's clock does not move. The window is shot closed, with its
 * controller list open, once halfway through the files, and after verify returns.
 */
#include "controllers/shots_verification.h"

#include <QComboBox>
#include <QDir>

#include "common/clock.h"
#include "common/filewrite.h"
#include "controllers/shots_recording.h"
#include "controllers/tform_weryfikuj.h"
#include "shell/session.h"
#include "sim/controller.h"
#include "store/download/controllerrecord.h"
#include "store/module/datamodule1.h"
#include "store/registration/dumpfile.h"

namespace controllers::shots {

namespace {

// One hour in milliseconds, for DateTime::addMs.
constexpr std::int64_t kHour = 3'600'000;

// The controllers of the pictures: the table's first two, made up to two.
QList<int> pictureControllers(store::TDataModule1& dm) {
  store::Dataset& t = *dm.Tab_logger;
  if (!t.active()) t.open();
  QList<int> ids;
  // Takes at most the first two rows, in the dataset's order.
  for (t.first(); !t.eof() && ids.size() < 2; t.next()) ids.append(t.asInt(QStringLiteral("Id_numer")));
  const QStringList names{QStringLiteral("Wędzarnia 1"), QStringLiteral("Parzelnik 2")};
  // Adds the missing rows by position. With one row found, "Parzelnik 2" is added at address 2.
  // With none, "Wędzarnia 1" is added at address 1, then "Parzelnik 2" at address 2.
  while (ids.size() < 2) {
    t.append();
    t.setValue(QStringLiteral("NazwaSterow"), names.at(ids.size()));
    t.setValue(QStringLiteral("Com"), 1);
    t.setValue(QStringLiteral("Adres485"), ids.size() + 1);
    t.setValue(QStringLiteral("TypSterow"), QStringLiteral("TYP: pvx372"));
    t.setValue(QStringLiteral("PROTOKOL"), 1);
    t.post();
    ids.append(t.asInt(QStringLiteral("Id_numer")));
  }
  return ids;
}

// The registration memory of a simulated controller that has run one
// process from `start`, recorded in a clock of its own so the caller's time
// does not move.
QByteArray recordedImage(const QString& typeText, DateTime start) {
  // The TestClock starts at start and ClockSwap makes it current for recordPictureProcess; the
  // caller's clock returns when this function ends.
  TestClock clock(start);
  const ClockSwap installed(&clock);
  sim::ControllerConfig config;
  config.type = typeText;
  config.protocol = sim::Protocol::Block;
  // A controller on no line or port; only its registration memory is read.
  sim::Controller controller(config);
  recordPictureProcess(controller, clock);
  return controller.registrationImage();
}

}  // namespace

void pictureVerificationWindow(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot) {
  if (!session.dataModule) return;
  const QList<int> ids = pictureControllers(*session.dataModule);
  // Dumps go to the start-up directory, or to the working directory when that is empty.
  const QString folder = session.startupDirectory.isEmpty() ? QDir::currentPath() : session.startupDirectory;
  const DateTime today = Clock::current().now().date();
  for (int i = 0; i < ids.size(); ++i) {
    const auto record = store::readControllerRecord(session.dataModule->database(), ids.at(i));
    if (!record) continue;
    // The i-th controller's process starts 5 + i hours after today's date, so 5 and 6 hours. Its
    // file is named by the start plus one hour, after the 40-minute process has ended.
    const DateTime start = today.addMs((5 + i) * kHour);
    files::writeWhole(QDir(folder).filePath(registration::dumpFileName(start.addMs(kHour), ids.at(i))),
                      recordedImage(record->typeText, start));
  }
  // A dump kept from a controller since taken off the table.
  const int gone = 99;
  // Named at 8 hours, with a process started at 7, under id 99 whatever the table holds.
  files::writeWhole(QDir(folder).filePath(registration::dumpFileName(today.addMs(8 * kHour), gone)),
                    recordedImage(QStringLiteral("TYP: pvx372"), today.addMs(7 * kHour)));

  TForm_Weryfikuj window(session);
  window.show();
  shoot(&window, QStringLiteral("weryfikacja-rejestracji-zakres"));
  // The popup is shown only when the combo box is found by its object name.
  if (auto* list = window.findChild<QComboBox*>(QStringLiteral("CB_Sterownik"))) {
    list->showPopup();
    shoot(&window, QStringLiteral("weryfikacja-rejestracji-sterowniki"));
    list->hidePopup();
  }
  bool shot = false;
  QObject::connect(&window, &TForm_Weryfikuj::fileStarting, &window, [&](int index, int count) {
    // Shoots once, at the first file whose index reaches half the count by integer division: with
    // 3 files, 3 / 2 = 1, so at index 1.
    if (shot || index < count / 2) return;
    shot = true;
    shoot(&window, QStringLiteral("weryfikacja-rejestracji-w-toku"));
  });
  // Without the question: the screenshot tool answers every question No.
  window.verify(window.collect());
  shoot(&window, QStringLiteral("weryfikacja-rejestracji-koniec"));
}

}  // namespace controllers::shots
