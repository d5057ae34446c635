// The autostart entry: written whole with a correctly quoted Exec line when
// the option is on, removed when it is off, in $XDG_CONFIG_HOME/autostart.
#include "platform/autostart.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "tests/support/testdirs.h"

namespace autostart = platform::autostart;

namespace {

// Returns what follows "key=" on the first line that starts with it, or an empty string if no line
// does. Lines are split on '\n' only.
QString line(const QByteArray& text, const QString& key) {
  for (const QString& l : QString::fromUtf8(text).split(QLatin1Char('\n')))
    if (l.startsWith(key + QLatin1Char('='))) return l.mid(key.size() + 1);
  return {};
}

// Per the desktop-entry quoting rules, each path is wrapped in double quotes. Inside them, $, "
// and ` each get a backslash and a backslash doubles, and the file's own escaping doubles every
// backslash again. So $ is written as \\$ and one backslash as four. A % becomes %%, and non-ASCII
// letters stay as they are.
TEST(Autostart, EntryStartsTheProgramWithAutostartFromItsDirectory) {
  // Program paths with the characters the desktop-entry rules treat
  // specially, and the Exec value each must give.
  const struct {
    const char* program;
    const char* exec;
  } cases[] = {
      {"/opt/kwz/wkwz", R"("/opt/kwz/wkwz" /autostart)"},
      {"/home/jan kowalski/kwz/wkwz", R"("/home/jan kowalski/kwz/wkwz" /autostart)"},
      {"/opt/k$w\"z`/wkwz", R"("/opt/k\\$w\\"z\\`/wkwz" /autostart)"},
      {"/opt/a\\b/wkwz", R"("/opt/a\\\\b/wkwz" /autostart)"},
      {"/opt/100%/wkwz", R"("/opt/100%%/wkwz" /autostart)"},
      {"/opt/zażółć/wkwz", R"("/opt/zażółć/wkwz" /autostart)"},
  };
  testing_support::TempDir dir;
  const QString path = dir.path(QStringLiteral("config/autostart/wkwz.desktop"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    QString error;
    // The arguments are the option, the program path, the working directory, an optional error
    // text and the entry path.
    ASSERT_TRUE(autostart::apply(true, QString::fromUtf8(c.program), QStringLiteral("/srv/kwz stacja"), &error, path))
        << error.toStdString();
    const QByteArray text = testing_support::readFile(path);
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    // The Path value keeps its space unquoted, unlike Exec.
    EXPECT_EQ(line(text, QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(line(text, QStringLiteral("Exec")), QString::fromUtf8(c.exec));
    EXPECT_EQ(line(text, QStringLiteral("Path")), QStringLiteral("/srv/kwz stacja"));
  }
  // No temporary file is left beside the entry.
  EXPECT_EQ(QDir(dir.path(QStringLiteral("config/autostart"))).entryList(QDir::Files),
            QStringList{QStringLiteral("wkwz.desktop")});
}

TEST(Autostart, OptionOffRemovesTheEntry) {
  testing_support::TempDir dir;
  const QString path = dir.path(QStringLiteral("autostart/wkwz.desktop"));
  // A null error pointer is accepted.
  ASSERT_TRUE(autostart::apply(true, QStringLiteral("/opt/kwz/wkwz"), QStringLiteral("/srv/kwz"), nullptr, path));
  ASSERT_TRUE(QFileInfo::exists(path));
  QString error;
  EXPECT_TRUE(autostart::apply(false, QStringLiteral("/opt/kwz/wkwz"), QStringLiteral("/srv/kwz"), &error, path));
  // Switching the option off deletes the entry file.
  EXPECT_FALSE(QFileInfo::exists(path));
  // Nothing to remove is no failure.
  EXPECT_TRUE(autostart::apply(false, QStringLiteral("/opt/kwz/wkwz"), QStringLiteral("/srv/kwz"), &error, path));
}

// HOME and XDG_CONFIG_HOME are saved first and restored after the loop, because the cases change
// the process environment.
TEST(Autostart, EntryLivesInTheUsersConfigurationDirectory) {
  const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
  const QByteArray savedHome = qgetenv("HOME");
  // A fixed HOME makes the fallback path predictable.
  qputenv("HOME", "/home/operator");
  const struct {
    // An unset, empty or relative XDG_CONFIG_HOME all fall back to $HOME/.config, following the
    // XDG base-directory rule that only absolute paths count.
    const char* config;  // nullptr: unset
    const char* path;
  } cases[] = {
      {"/srv/cfg", "/srv/cfg/autostart/wkwz.desktop"},
      {nullptr, "/home/operator/.config/autostart/wkwz.desktop"},
      {"", "/home/operator/.config/autostart/wkwz.desktop"},
      {"relative/cfg", "/home/operator/.config/autostart/wkwz.desktop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config ? c.config : "(unset)");
    if (c.config)
      qputenv("XDG_CONFIG_HOME", c.config);
    else
      qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(autostart::entryPath(), QString::fromLatin1(c.path));
  }
  qputenv("HOME", savedHome);
  if (savedConfig.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", savedConfig);
}

}  // namespace
