// The progress window: driven by 1025, closed only by it, its Anuluj
// telling the notify window by 2024.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include "common/messages.h"
#include "common/postedmessage.h"
#include "controllers/tform_proces_infd.h"

using controllers::ShowProgressWindow;
using controllers::TForm_Proces_Infd;

namespace {

// Delivers what the window has posted to itself, then the deferred deletes in a second, explicit
// pass, because the plain call leaves those for an event loop; without it a window that called
// deleteLater would stay alive and the QPointer checks below would not turn null.
void deliver() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ProcesInfd, ItFollows1025AndClosesOnlyOnIt) {
  // A range of 0 to 5 with a shown gauge; the empty title and button text leave the defaults
  // checked just below, and there is no notify window.
  QPointer<TForm_Proces_Infd> w =
      ShowProgressWindow(0, 5, QString(), QString(), QStringLiteral("start"), nullptr, true);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Stan wykonywanej czynności"));
  EXPECT_EQ(w->cancelButton()->text(), QStringLiteral("Anuluj"));
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(w->gauge()->isVisible());
  // Static, so its address stays valid after the post: the third step passes it as wParam and the
  // window reads the description through it.
  static const char text[] = "Identyfikacja sterownika";
  const struct {
    std::int64_t wParam, lParam;
    int gauge;
    QString description;
  } steps[] = {{3, 1, 3, "start"},
               {99, 1, 5, "start"},  // clipped to the maximum
               {reinterpret_cast<std::intptr_t>(text), 2, 5, "Identyfikacja sterownika"}};
  for (const auto& s : steps) {
    // As the steps show, lParam 1 makes wParam the gauge position (99 is held at the maximum 5),
    // and lParam 2 makes wParam a pointer to the new description while the gauge keeps 5.
    postMessage(w, msg::Progress, s.wParam, s.lParam);
    deliver();
    EXPECT_EQ(w->gauge()->value(), s.gauge);
    EXPECT_EQ(w->description()->text(), s.description);
  }
  // The window refuses a close from outside, so close() returns false and it stays shown.
  EXPECT_FALSE(w->close()) << "the user cannot close it";
  deliver();
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->isVisible());
  // wParam 0 with lParam 0 is the one message that closes the window and frees it.
  postMessage(w, msg::Progress, 0, 0);
  deliver();
  EXPECT_FALSE(w) << "1025 (0,0) closes and frees it";
}

// With both range ends 0 the gauge is hidden and the description is set at point size 13; the last
// argument false leaves the stay-on-top flag off.
TEST(ProcesInfd, WithoutARangeTheDescriptionStandsAloneInALargerFont) {
  QPointer<TForm_Proces_Infd> w = ShowProgressWindow(0, 0, QStringLiteral("Komora 1"), QStringLiteral("Przerwij"),
                                                     QStringLiteral("Czekaj"), nullptr, false);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Komora 1"));
  EXPECT_EQ(w->cancelButton()->text(), QStringLiteral("Przerwij"));
  EXPECT_FALSE(w->gauge()->isVisible());
  EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(w->description()->font().pointSize(), 13);
  postMessage(w, msg::Progress, 0, 0);
  deliver();
  EXPECT_FALSE(w);
}

TEST(ProcesInfd, AnulujPosts2024ToTheNotifyWindowOnce) {
  QList<std::pair<int, std::pair<std::int64_t, std::int64_t>>> got;
  MessageReceiver notify([&](const PostedMessage& m) { got.append({m.message, {m.wParam, m.lParam}}); });
  QPointer<TForm_Proces_Infd> w = ShowProgressWindow(0, 5, QString(), QString(), QString(), &notify, true);
  // The first click posts one request to the notify window and disables the button.
  w->cancelButton()->click();
  deliver();
  EXPECT_FALSE(w->cancelButton()->isEnabled());
  w->cancelButton()->click();  // disabled: no second request
  deliver();
  ASSERT_EQ(got.size(), 1);
  EXPECT_EQ(got[0].first, 2024);
  EXPECT_EQ(got[0].second, std::make_pair(std::int64_t{0}, std::int64_t{0}));
  EXPECT_TRUE(w) << "Anuluj only asks; the window stays until 1025 (0,0)";
  // Frees the window before notify, whose address it was given, leaves scope at the end of the
  // test.
  postMessage(w, msg::Progress, 0, 0);
  deliver();
}

}  // namespace
