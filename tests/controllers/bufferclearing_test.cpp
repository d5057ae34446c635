// The clearing of a controller's registration buffer from the main window's
// menu, offscreen, against simulated controllers.
#include "controllers/bufferclearing.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QProgressBar>

#include "controllers/tform_proces_infd.h"
#include "controllers/tfrm_procodczyt.h"
#include "link/controllerlink.h"
#include "shell/session.h"
#include "store/download/downloadcommands.h"
#include "tests/controllers/controllersfixture.h"

using controllers::BufferClearing;

namespace {

// The fixture points the session at the temporary directory and registers the download commands,
// so clearing can offer a download. The destructor removes them again, so the registration does
// not carry over into other tests.
class BufferClearingTest : public controllers_testing::ControllersTest {
 protected:
  BufferClearingTest() {
    session.startupDirectory = dir_.path();
    session.dataModule = &dm();
    controllers::registerDownloads(session);
  }
  ~BufferClearingTest() override { store::unregisterDownloadCommands(); }

  // The chooser's pick of a stored controller on COM 1.
  void choose(int address, int protocol, const QString& type) {
    // Current is reset first, so nothing from an earlier pick remains.
    link.Current = {};
    link.Current.id = storeController(QStringLiteral("Wędzarnia"), 1, address, protocol);
    link.Current.name = QStringLiteral("Wędzarnia");
    link.Current.port = 1;
    link.Current.address = address;
    link.Current.protocol = protocol;
    link.Current.typeText = type;
  }
  sim::Controller& withRecords(int address, int protocol) {
    sim::Controller& c = addSimulated(com1, address, QStringLiteral("pvx5300"),
                                      protocol == 0 ? sim::Protocol::Memory : sim::Protocol::Block);
    c.updateState([](sim::ControllerState& s) {
      // Putting the write position 0xC00 bytes ahead of the read position leaves registrations
      // that have not been read.
      s.writePos = 0x3000;
      s.readPos = 0x2400;
    });
    return c;
  }
  bool finish(BufferClearing& b) {
    // Runs the event loop until the clearing reports it is finished; false if pumpUntil gives up
    // first.
    return pumpUntil([&] { return b.finished(); });
  }  // One clearing from the start with the answers given; the controller's
  // requests and the texts from it alone are kept.
  bool clearWith(sim::Controller& c, std::initializer_list<Dialogs::Answer> answers) {
    // Dialogs and requests from earlier runs are dropped, so each check sees only this run's.
    dialogs_.clear();
    c.clearRequests();
    BufferClearing b;
    dialogs_.script(answers);
    // start returns false when clearing is declined, and then finish is never called.
    return b.start() && finish(b);
  }

  static bool cleared(const sim::Controller& c) {
    const sim::ControllerState s = c.state();
    // The buffer counts as cleared once the read position has caught up with the write position.
    return s.readPos == s.writePos;
  }

  shell::Session session;
};

const QString kDone = QStringLiteral("Wykonano - Kasowanie bufora rejestracji w sterownikach: Wędzarnia");
const QString kConfirm = QStringLiteral("Potwierdź kasowanie bufora rejestracji");

}  // namespace

TEST_F(BufferClearingTest, ConfirmedThenClearedUnderTheProgressWindow) {
  sim::Controller& c = addSimulated(com1, 4, QStringLiteral("pvx5300"), sim::Protocol::Memory);
  choose(4, 0, QStringLiteral("TYP: pvx5300"));
  BufferClearing b;
  dialogs_.script({Dialogs::Answer::Yes});
  ASSERT_TRUE(b.start());
  QPointer<controllers::TForm_Proces_Infd> progress = b.progressWindow();
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->windowTitle(), QStringLiteral("Proszę czekać ...: Wędzarnia"));
  EXPECT_EQ(progress->gauge()->maximum(), 3);
  EXPECT_TRUE(progress->description()->text().isEmpty());
  EXPECT_TRUE(progress->windowFlags() & Qt::WindowStaysOnTopHint);
  ASSERT_TRUE(finish(b));
  // Only the confirmation and the final report were shown.
  EXPECT_EQ(dialogs_.texts(), (QStringList{kConfirm, kDone}));
  EXPECT_TRUE(c.telegrams().contains(QPair<int, int>{111, 0}));
  EXPECT_FALSE(c.registrationHeld());
  // The progress window deletes itself after finishing, which leaves the QPointer null.
  EXPECT_TRUE(pumpUntil([&] { return progress.isNull(); })) << "the progress window closes";
}

TEST_F(BufferClearingTest, NotConfirmedNothingHappens) {
  sim::Controller& c = withRecords(4, 1);
  choose(4, 1, QStringLiteral("TYP: pvx5300"));
  BufferClearing b;
  dialogs_.script({Dialogs::Answer::No});
  // Declining at the first question opens no window and sends nothing to the controller.
  EXPECT_FALSE(b.start());
  EXPECT_EQ(b.progressWindow(), nullptr);
  EXPECT_TRUE(c.requests().isEmpty());
}

TEST_F(BufferClearingTest, RegistrationsNotYetTakenAreOfferedForDownloadFirst) {
  const QString question = QStringLiteral(
      "W buforze sterownika Wędzarnia są rejestracje, które nie zostały jeszcze odczytane.\r\n"
      "Czy odczytać je przed kasowaniem bufora?");
  sim::Controller& c = withRecords(4, 1);
  choose(4, 1, QStringLiteral("TYP: pvx5300"));

  const auto blockRead = [&c] {
    // Only the requests recorded since the last clearRequests are scanned.
    for (const sim::Request& r : c.requests())
      if (r.code == 0x44 && r.a >> 8 == 1) return true;
    return false;
  };
  // Cancel: nothing cleared, nothing more said.
  ASSERT_TRUE((clearWith(c, {Dialogs::Answer::Yes, Dialogs::Answer::Cancel})));
  EXPECT_EQ(dialogs_.texts(), (QStringList{kConfirm, question}));
  EXPECT_FALSE(cleared(c));
  // Yes: downloaded (a dump file is written), then cleared.
  ASSERT_TRUE((clearWith(c, {Dialogs::Answer::Yes, Dialogs::Answer::Yes})));
  EXPECT_EQ(dialogs_.texts(), (QStringList{kConfirm, question, kDone}));
  EXPECT_TRUE(blockRead()) << "the buffer was read before it was cleared";
  EXPECT_FALSE(QDir(dir_.path()).entryList({QStringLiteral("*_.log")}).isEmpty());
  EXPECT_TRUE(cleared(c));
  // No: cleared without a download.
  c.updateState([](sim::ControllerState& s) { s.writePos = 0x3400; });
  ASSERT_TRUE((clearWith(c, {Dialogs::Answer::Yes, Dialogs::Answer::No})));
  EXPECT_EQ(dialogs_.texts(), (QStringList{kConfirm, question, kDone}));
  // clearWith dropped the earlier requests, so this finds no block read in the run that answered
  // No.
  EXPECT_FALSE(blockRead());
  EXPECT_TRUE(cleared(c));
}

TEST_F(BufferClearingTest, AFailureIsToldWithTheControllersName) {
  choose(4, 1, QStringLiteral("TYP: pvx5300"));
  // No simulated controller sits on port 5.
  link.Current.port = 5;  // no such port
  BufferClearing b;
  dialogs_.script({Dialogs::Answer::Yes});
  ASSERT_TRUE(b.start());
  QPointer<controllers::TForm_Proces_Infd> progress = b.progressWindow();
  ASSERT_TRUE(finish(b));
  EXPECT_EQ(
      dialogs_.texts(),
      (QStringList{kConfirm, QStringLiteral("Wybrany port komunikacyjny nie istnieje w tym systemie Wędzarnia")}));
  // The last dialog is an error, not a report of success.
  EXPECT_EQ(dialogs_.shown().back().kind, Dialogs::Kind::Error);
  EXPECT_TRUE(pumpUntil([&] { return progress.isNull(); }));
}

TEST_F(BufferClearingTest, AnulujAsksTheLinkToStop) {
  addSimulated(com1, 4, QStringLiteral("pvx5300"), sim::Protocol::Memory);
  choose(4, 0, QStringLiteral("TYP: pvx5300"));
  BufferClearing b;
  dialogs_.script({Dialogs::Answer::Yes});
  ASSERT_TRUE(b.start());
  // Cancel is pressed right after start, before the event loop has run.
  b.progressWindow()->cancelPressed();
  ASSERT_TRUE(finish(b));
  EXPECT_TRUE(link.InterruptRequest);
  // Even after a cancel, the last message ends with the controller's name.
  EXPECT_TRUE(dialogs_.texts().back().endsWith(QStringLiteral("Wędzarnia")));
}
