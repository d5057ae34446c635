// A download on the worker thread posts processes into the tables; the
// last-process table the windows browse belongs to their thread and is
// refreshed there, never from the worker.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include "link/twatekrs.h"
#include "sim/program.h"
#include "store/download/tableimporter.h"
#include "store/module/datamodule1.h"
#include "tests/download/downloadfixture.h"

using download_testing::DownloadFixture;

// The data module gets its own folders and skips the administrator password, so it opens without
// interaction.
TEST_F(DownloadFixture, TheLastProcessTableIsRefreshedOnlyOnTheWindowsThread) {
  store::DataModuleOptions o;
  o.directory = dir.path(QStringLiteral("DANE"));
  o.workingDirectory = dir.path();
  o.askAdministratorPassword = false;
  store::TDataModule1 module(std::move(o));
  store::TableImporter tables(module);
  // Points the worker thread's downloads at the module's tables instead of the memory importer.
  activeImporter = &tables;

  int onMain = 0;
  int elsewhere = 0;
  const QThread* mainThread = QCoreApplication::instance()->thread();
  // Counts every change notice of the last-process table by the thread it arrives on.
  const int listener = module.Tab_LastProces->addListener([&](store::Dataset::Change) {
    if (QThread::currentThread() == mainThread)
      ++onMain;
    else
      ++elsewhere;
  });

  sim::Controller& c = addRecorder(QStringLiteral("pvx372"), sim::Protocol::Block);
  attachRecorder(c, {QStringLiteral("4:30/60/40/50@12345678")});
  ASSERT_EQ(c.process(QStringLiteral("start 4")), QString());
  clock.sleepMs(20 * 60'000);
  ASSERT_EQ(c.process(QStringLiteral("end")), QString());

  EXPECT_EQ(runThread(kwzlink::command::IdentifyAndDownload), kwzlink::rc::Ok);
  // The listener is removed and the importer restored before the assertions, so nothing keeps
  // pointing at the module and importer that are destroyed when the test ends.
  module.Tab_LastProces->removeListener(listener);
  activeImporter = &importer;
  EXPECT_EQ(elsewhere, 0);
  EXPECT_GE(onMain, 1) << "the windows see the new process";
  // The first row must belong to the controller the fixture downloaded from.
  module.Tab_LastProces->first();
  ASSERT_FALSE(module.Tab_LastProces->eof());
  EXPECT_EQ(module.Tab_LastProces->asInt(QStringLiteral("ID_STEROWNIKA")), kControllerId);
}
