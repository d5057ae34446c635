/*
 * Test base that gives each test a data module opened on its own temporary data directory, with
 * the clock and the message boxes replaced for the whole test. open() may be called again to
 * simulate a restart on the same files. The helpers add controllers and processes through the
 * module's own tables, so ids, numbering and dependent tables behave as they do in use. Member
 * order matters: the scoped clock and dialogs are built after what they point at, and the module,
 * declared last, is destroyed first, while both are still installed and before the directory is
 * removed.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "common/clock.h"
#include "common/dialogs.h"
#include "store/module/datamodule1.h"
#include "tests/support/testdirs.h"

namespace store_testing {

// A data module on a fresh data directory, with a fixed clock (the change
// log's waits pass at once) and scripted message boxes.
class ModuleTest : public ::testing::Test {
 protected:
  // The clock never moves, so every timestamp the module writes is the same on every run.
  ModuleTest() : clock_(DateTime::fromParts(2024, 3, 1, 12, 0).value()), useClock_(&clock_), useDialogs_(&dialogs_) {}

  // Opens (or reopens) the module on the test's data directory.
  store::TDataModule1& open(StationSettings settings = {}) {
    // The old module is released first so it lets go of the database before the new one opens the
    // same directory.
    dm_.reset();
    store::DataModuleOptions o;
    o.directory = dir_.path(QStringLiteral("DANE"));
    o.workingDirectory = dir_.path();
    o.settings = std::move(settings);
    // Without this, opening could stop to ask for an administrator password.
    o.askAdministratorPassword = false;
    dm_ = std::make_unique<store::TDataModule1>(std::move(o));
    return *dm_;
  }
  store::TDataModule1& dm() { return *dm_; }
  QString dataDir() const { return dir_.path(QStringLiteral("DANE")); }

  static StationSettings withIdMode(int mode, const QString& mask = {}) {
    StationSettings s;
    s.setNumber(StationSettings::IdMode, mode);
    if (!mask.isEmpty()) s.setText(StationSettings::UserIdMask, mask);
    return s;
  }

  // A controller through the table, as the settings window stores it.
  int addController(const QString& name, const QString& type = {}, int option1 = 0) {
    // Appends and posts a logger row; the returned Id_numer is assigned when the row is posted.
    auto& t = *dm().Tab_logger;
    t.append();
    t.setValue(QStringLiteral("NazwaSterow"), name);
    // An empty type is not written, so TypSterow keeps its column default.
    if (!type.isEmpty()) t.setValue(QStringLiteral("TypSterow"), type);
    t.setValue(QStringLiteral("Opcja1"), option1);
    t.post();
    return t.asInt(QStringLiteral("Id_numer"));
  }

  qint64 addProcess(int controller, DateTime start, const QString& id = QStringLiteral("12345678"), int program = 1,
                    int bits = 0) {
    auto& t = *dm().Tab_procmain;
    t.append();
    t.setValue(QStringLiteral("Id_sterownika"), controller);
    t.setDateTime(QStringLiteral("DataGodzina"), start);
    t.setValue(QStringLiteral("Id_procesu"), id);
    t.setValue(QStringLiteral("NrProgramu"), program);
    t.setValue(QStringLiteral("Bits"), bits);
    t.post();
    // Lp is read only after post, once the database has numbered the row.
    return t.value(QStringLiteral("Lp")).toLongLong();
  }

  static DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    // value() assumes the parts form a valid date and time.
    return DateTime::fromParts(y, mo, d, h, mi, s).value();
  }

  testing_support::TempDir dir_;
  TestClock clock_;
  ScopedClock useClock_;
  ScriptedDialogs dialogs_;
  ScopedDialogs useDialogs_;
  std::unique_ptr<store::TDataModule1> dm_;
};

}  // namespace store_testing
