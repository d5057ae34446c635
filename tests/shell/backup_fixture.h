#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "common/clock.h"
#include "common/dialogs.h"
#include "shell/session.h"
#include "store/module/datamodule1.h"
#include "tests/support/testdirs.h"

namespace shell_testing {

// A station in a fresh directory: the start-up folder "KWZ" with its data
// module on KWZ/<data folder>, an administrator's session, a clock fixed at
// 2026-12-13 08:00 and scripted message boxes.
class StationTest : public ::testing::Test {
 protected:
  explicit StationTest(const QString& dataFolder = QStringLiteral("DANE"))
      : clock_(DateTime::fromParts(2026, 12, 13, 8, 0).value()), useClock_(&clock_), useDialogs_(&dialogs_) {
    startup_ = dir_.path(QStringLiteral("KWZ"));
    QDir().mkpath(startup_);
    dataDir_ = QDir(startup_).filePath(dataFolder);
    QDir().mkpath(dataDir_);
    store::DataModuleOptions o;
    o.directory = dataDir_;
    o.workingDirectory = startup_;
    o.askAdministratorPassword = false;
    dm_ = std::make_unique<store::TDataModule1>(std::move(o));
    session_.startupDirectory = startup_;
    session_.dataModule = dm_.get();
    session_.level = shell::kAdministrator;
    session_.administrator = true;
  }

  QString inStartup(const QString& name) const { return QDir(startup_).filePath(name); }

  // An executable shell script; `body` follows the "#!/bin/sh" line.
  QString script(const QString& name, const QByteArray& body) const {
    const QString path = dir_.path(name);
    testing_support::writeFile(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ReadOwner);
    return path;
  }

  testing_support::TempDir dir_;
  TestClock clock_;
  ScopedClock useClock_;
  ScriptedDialogs dialogs_;
  ScopedDialogs useDialogs_;
  QString startup_;
  QString dataDir_;
  std::unique_ptr<store::TDataModule1> dm_;
  shell::Session session_;
};

}  // namespace shell_testing
