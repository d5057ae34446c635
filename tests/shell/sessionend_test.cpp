// The end of the session: SIGTERM only sets the session's flag (the main
// window's timer then closes the window the normal way).
#include "shell/sessionend.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <csignal>

#include "shell/session.h"

namespace {

TEST(SessionEnd, SigtermSetsTheEndOfSessionFlag) {
  shell::Session session;
  {
    shell::SessionEnd end(session);
    ASSERT_TRUE(end.installed());
    int ended = 0;
    QObject::connect(&end, &shell::SessionEnd::ended, [&] { ++ended; });
    ASSERT_EQ(std::raise(SIGTERM), 0);   // the process lives on
    EXPECT_FALSE(session.endOfSession);  // nothing happens inside the handler
    for (int i = 0; i < 100 && !session.endOfSession; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(session.endOfSession);
    EXPECT_EQ(ended, 1);
  }
  // Gone, it hands SIGTERM back to whoever had it.
  struct sigaction now {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
