// A window kept for the run: made once at its first opening, over the main
// window, which alone owns it.
#include "shell/keptwindow.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>
#include <memory>

namespace {

struct Counted : QDialog {
  explicit Counted(QWidget* owner, int& made, int& gone) : QDialog(owner), gone_(gone) { ++made; }
  ~Counted() override { ++gone_; }
  int& gone_;
};

TEST(KeptWindowTest, MadeOnceShownModallyAndDeletedOnlyByItsOwner) {
  int made = 0, gone = 0;
  QList<int> arguments;
  auto owner = std::make_unique<QWidget>();
  {
    shell::WindowRegistry windows;
    shell::addKeptWindow<Counted>(
        windows, shell::Window::Processes, [&](QWidget* o) { return new Counted(o, made, gone); },
        [&](Counted& w, int argument) {
          arguments.append(argument);
          EXPECT_FALSE(windows.showing(shell::Window::Processes));
          // Closed as soon as its modal loop runs.
          QTimer::singleShot(0, &w, [&w, &windows] {
            EXPECT_TRUE(windows.showing(shell::Window::Processes));
            w.reject();
          });
        });
    EXPECT_TRUE(windows.open(shell::Window::Processes, owner.get(), 1));
    EXPECT_TRUE(windows.open(shell::Window::Processes, owner.get(), 2));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(arguments, (QList<int>{1, 2}));
    EXPECT_FALSE(windows.showing(shell::Window::Processes));
    // The owner goes first (the main window at the end of the run)...
    owner.reset();
    EXPECT_EQ(gone, 1);
  }
  // ... and the registry after it deletes nothing a second time.
  EXPECT_EQ(gone, 1);
}

}  // namespace
