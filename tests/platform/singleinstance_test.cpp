// One running main program: a second start raises the first and ends; a
// socket file left by a killed run does not keep the next start out.
#include "platform/singleinstance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <cstring>

#include "tests/support/testdirs.h"

using platform::SingleInstance;

namespace {

// Processes events until `done` or the bound (the local socket delivers at
// once; the bound only keeps a broken build from hanging).
template <typename F>
bool processUntil(F done) {
  for (int i = 0; i < 500 && !done(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// What a killed run leaves: a bound socket file nobody listens on.
void leaveStaleSocket(const QString& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray p = path.toLocal8Bit();
  ASSERT_LT(static_cast<size_t>(p.size()), sizeof(addr.sun_path));
  std::memcpy(addr.sun_path, p.constData(), p.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ::close(fd);
}

TEST(SingleInstance, ASecondStartRaisesTheFirstAndEnds) {
  testing_support::TempDir dir;
  const QString path = dir.path(QStringLiteral("kwz.sock"));
  SingleInstance first(path);
  int raised = 0;
  QObject::connect(&first, &SingleInstance::raiseRequested, [&] { ++raised; });
  ASSERT_EQ(first.start(), SingleInstance::Role::First) << first.error().toStdString();

  {
    SingleInstance second(path);
    EXPECT_EQ(second.start(), SingleInstance::Role::Second);
  }
  EXPECT_TRUE(processUntil([&] { return raised == 1; }));

  // Each later start asks again; the first keeps listening.
  SingleInstance third(path);
  EXPECT_EQ(third.start(), SingleInstance::Role::Second);
  EXPECT_TRUE(processUntil([&] { return raised == 2; }));
}

TEST(SingleInstance, TheNextStartAfterAnEndedOrKilledRunListens) {
  testing_support::TempDir dir;
  const QString path = dir.path(QStringLiteral("kwz.sock"));
  {
    SingleInstance ended(path);
    ASSERT_EQ(ended.start(), SingleInstance::Role::First);
  }
  SingleInstance afterEnd(path);
  EXPECT_EQ(afterEnd.start(), SingleInstance::Role::First) << afterEnd.error().toStdString();
}

TEST(SingleInstance, AStaleSocketFileDoesNotBlockTheNextStart) {
  testing_support::TempDir dir;
  const QString path = dir.path(QStringLiteral("kwz.sock"));
  leaveStaleSocket(path);
  ASSERT_TRUE(QFileInfo::exists(path));

  SingleInstance next(path);
  int raised = 0;
  QObject::connect(&next, &SingleInstance::raiseRequested, [&] { ++raised; });
  ASSERT_EQ(next.start(), SingleInstance::Role::First) << next.error().toStdString();
  // It really listens in the stale file's place.
  SingleInstance later(path);
  EXPECT_EQ(later.start(), SingleInstance::Role::Second);
  EXPECT_TRUE(processUntil([&] { return raised == 1; }));
}

}  // namespace
