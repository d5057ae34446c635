// kwz download run in this process: its commands stay registered
// process-wide only while the verb's own importer and data module live.
#include <gtest/gtest.h>

#include <QDir>

#include "cli/verbs.h"
#include "link/controllerlink.h"
#include "link/twatekrs.h"
#include "store/module/datamodule1.h"
#include "tests/support/testdirs.h"

namespace cli {
namespace {
QList<Verb>& all() {
  static QList<Verb> verbs;
  return verbs;
}
}  // namespace
bool registerVerb(Verb verb) {
  all().append(std::move(verb));
  return true;
}
const QList<Verb>& verbs() { return all(); }
}  // namespace cli

TEST(VerbDownloadTest, LeavesNoCommandBehindThatReachesItsLocals) {
  testing_support::TempDir dir;
  const QString data = dir.path(QStringLiteral("dane"));
  int id = 0;
  {
    store::DataModuleOptions o;
    o.directory = data;
    o.workingDirectory = dir.path();
    o.askAdministratorPassword = false;
    store::TDataModule1 module(std::move(o));
    auto& t = *module.Tab_logger;
    t.append();
    t.setValue(QStringLiteral("NazwaSterow"), QStringLiteral("Wędzarnia 1"));
    t.setValue(QStringLiteral("TypSterow"), QStringLiteral("TYP: pvx372"));
    t.post();
    id = t.asInt(QStringLiteral("Id_numer"));
  }
  const cli::Verb* verb = nullptr;
  for (const cli::Verb& v : cli::verbs())
    if (v.name == QLatin1String("download")) verb = &v;
  ASSERT_NE(verb, nullptr);

  // A line that is not there: the command runs, fails to open it and ends.
  const int code = verb->run({QStringLiteral("--data"), data, QStringLiteral("--controller"), QString::number(id),
                              QStringLiteral("--device"), dir.path(QStringLiteral("no-such-line"))});
  EXPECT_EQ(code, 1);
  EXPECT_EQ(kwzlink::ControllerLink::instance().CurrentState.result, kwzlink::rc::PortMissing);
  for (const int c :
       {kwzlink::command::Download, kwzlink::command::DownloadAgain, kwzlink::command::IdentifyAndDownload})
    EXPECT_FALSE(kwzlink::hasThreadCommand(c)) << c;
}
