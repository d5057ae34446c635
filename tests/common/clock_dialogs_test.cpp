/*
 * Tests the test doubles behind Clock and Dialogs. A TestClock installed with ScopedClock moves
 * its own time forward on sleeps and pumps without waiting. Messages posted from another thread
 * reach a MessageReceiver during a pump, and the pump reports whether input is held back.
 * ScriptedDialogs answers questions from a script and records every text it is shown.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include "common/clock.h"
#include "common/dialogs.h"
#include "common/messages.h"
#include "common/postedmessage.h"

TEST(Clock, TestClockFixesTheDateAndPassesWaitsWithoutSleeping) {
  // 2003-02-28 23:59:59 plus 60 s of sleep and 1.5 s of pumping is 61.5 s later: 2003-03-01
  // 00:01:00.5, shown as 00:01:00. 2003 is not a leap year, so March follows Feb 28.
  TestClock clock(*DateTime::fromParts(2003, 2, 28, 23, 59, 59));
  ScopedClock scope(&clock);
  QElapsedTimer real;
  real.start();
  Clock::current().sleepMs(60'000);
  Clock::current().pump(1500);
  // Less than a second of real time passed, for 61.5 s of clock time.
  EXPECT_LT(real.elapsed(), 1000);
  EXPECT_EQ(Clock::current().tickMs(), 61'500);
  EXPECT_EQ(Clock::current().now().dateTimeText(), "2003-03-01 00:01:00");
  clock.setNow(*DateTime::fromParts(2026, 1, 1));
  EXPECT_EQ(Clock::current().now(), *DateTime::fromParts(2026, 1, 1));
}

TEST(PostedMessages, ArriveFromAnotherThreadDuringAPumpedWait) {
  TestClock clock;
  ScopedClock scope(&clock);
  QList<std::tuple<int, std::int64_t, std::int64_t>> got;
  MessageReceiver receiver([&](const PostedMessage& m) { got.append({m.message, m.wParam, m.lParam}); });
  // The worker is joined and deleted before the pump. Delivery is only checked after the pump.
  QThread* worker = QThread::create([&] { postMessage(&receiver, msg::Completion, 102, -201); });
  worker->start();
  worker->wait();
  delete worker;
  Clock::current().pump(20);
  ASSERT_EQ(got.size(), 1);
  // The message number expected for msg::Completion is 1124. Both parameters arrive unchanged, the
  // negative one included.
  EXPECT_EQ(got[0], std::make_tuple(1124, std::int64_t{102}, std::int64_t{-201}));
}

TEST(PostedMessages, SeeWhetherThePumpHoldsInputBack) {
  TestClock clock;
  ScopedClock scope(&clock);
  QList<bool> deferred;
  MessageReceiver receiver([&](const PostedMessage&) { deferred.append(Clock::inputDeferred()); });
  for (const auto input : {Clock::Input::Deferred, Clock::Input::Processed}) {
    postMessage(&receiver, msg::Completion, 0, 0);
    Clock::current().pump(20, input);
  }
  // inputDeferred is true inside the pump that defers input and false inside the one that
  // processes it. It is false again after both.
  EXPECT_EQ(deferred, (QList<bool>{true, false}));
  EXPECT_FALSE(Clock::inputDeferred());
}

TEST(Dialogs, ScriptedAnswersAndRecordedTexts) {
  ScriptedDialogs d;
  ScopedDialogs scope(&d);
  d.script({Dialogs::Answer::Yes, Dialogs::Answer::Cancel});
  // The warning takes no scripted answer: Yes goes to "A?" and Cancel to the three-way question.
  Dialogs::current().warning(QString::fromUtf8("Brak pliku ustawień Kopii bezpieczeństwa. "));
  EXPECT_TRUE(Dialogs::current().askYesNo(QStringLiteral("A?")));
  EXPECT_EQ(Dialogs::current().askYesNoCancel(QString::fromUtf8("Czy chcesz zapisać zmiany ?")),
            Dialogs::Answer::Cancel);
  EXPECT_FALSE(Dialogs::current().askYesNo(QStringLiteral("B?")));  // script exhausted: No
  // "B?" found the script exhausted, was answered No, and counts as the one unscripted question.
  EXPECT_EQ(d.unscripted(), 1);
  // Every text is recorded in the order it was shown, the warning included.
  EXPECT_EQ(d.texts(), (QStringList{QString::fromUtf8("Brak pliku ustawień Kopii bezpieczeństwa. "), "A?",
                                    QString::fromUtf8("Czy chcesz zapisać zmiany ?"), "B?"}));
  EXPECT_EQ(d.shown()[0].kind, Dialogs::Kind::Warning);
}
