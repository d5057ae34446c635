/*
 * Checks that a dump file or plant file which is really a FIFO is refused without being read, that
 * a plant loads the same from bytes as from its file, and that an oversized pending mark yields no
 * type text. Each FIFO is made by FifoFeeder, whose writer closes after its bytes, so code that
 * wrongly reads the FIFO reaches an end instead of hanging the test.
 */
#include <gtest/gtest.h>

#include "sim/plant.h"
#include "store/download/pendingdumps.h"
#include "store/registration/ringimport.h"
#include "tests/fuzz/fifofeeder.h"
#include "tests/registration/memorysink.h"
#include "tests/support/testdirs.h"

using testing_support::dataFile;
using testing_support::FifoFeeder;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// One line holding one controller at address 3, used by both plant tests.
const QByteArray kPlant = R"({"lines": [{"name": "COM1", "controllers": [{"addr": 3, "type": "pv900kor"}]}]})";

}  // namespace

// A FIFO under a dump file's name would otherwise be read to its end: a
// writer that never closes keeps the import waiting for ever.
TEST(HostileInput, ADumpFileThatIsAFifoIsRefusedUnread) {
  TempDir dir;
  const QString path = dir.path("2026-03-17 080000_3_.log");
  // The FIFO carries a real dump's bytes, so a read instead of a refusal could store processes,
  // which the empty-sink check below would catch.
  FifoFeeder fifo(path, readFile(dataFile("ring_one_process.log")));
  ASSERT_TRUE(fifo.made());
  testing_support::MemorySink sink;
  registration::ImportContext ctx;
  ctx.controller = 3;
  ctx.typeText = QStringLiteral("TYP: pvx5300");
  registration::ImportState state;
  EXPECT_EQ(registration::importDumpFile(sink, path, registration::DuplicateRule::MatchByLastProcess, ctx, state),
            registration::kImportBadDumpFile);
  EXPECT_TRUE(sink.processes.isEmpty());
}

TEST(HostileInput, APlantFileThatIsAFifoIsRefusedUnread) {
  TempDir dir;
  FifoFeeder fifo(dir.path("plant.json"), kPlant);
  ASSERT_TRUE(fifo.made());
  QString error;
  EXPECT_FALSE(sim::loadPlantFile(dir.path("plant.json"), &error));
  EXPECT_EQ(error, QStringLiteral("%1 nie jest zwykłym plikiem").arg(dir.path("plant.json")));
}

TEST(HostileInput, APlantLoadsFromBytesAsFromItsFile) {
  TempDir dir;
  writeFile(dir.path("plant.json"), kPlant);
  QString error;
  const auto fromFile = sim::loadPlantFile(dir.path("plant.json"), &error);
  // The name given here stands in for the path in error messages, as the malformed-input check
  // below shows.
  const auto fromBytes = sim::loadPlantBytes(kPlant, QStringLiteral("plant.json"), &error);
  ASSERT_TRUE(fromFile && fromBytes) << error.toStdString();
  ASSERT_EQ(fromBytes->lines.size(), 1);
  ASSERT_EQ(fromBytes->lines[0].controllers.size(), 1);
  EXPECT_EQ(fromBytes->lines[0].controllers[0].config.address, fromFile->lines[0].controllers[0].config.address);
  EXPECT_EQ(fromBytes->lines[0].controllers[0].config.type, QStringLiteral("pv900kor"));
  // The same error string is reused, so this check also confirms it is overwritten with the new
  // message.
  EXPECT_FALSE(sim::loadPlantBytes("{", QStringLiteral("plant.json"), &error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("plant.json: zły plik JSON"))) << error.toStdString();
}

// The pending mark holds one type text; a mark grown to anything larger is
// no mark of ours and its contents are not taken for a type.
TEST(HostileInput, AnOversizedPendingMarkGivesNoTypeText) {
  TempDir dir;
  const QString dump = dir.path("2026-03-17 080000_3_.log");
  writeFile(dump, QByteArray(32768, '\0'));
  // Twelve bytes repeated 1000 times gives a 12000-byte mark.
  writeFile(store::pendingMarkOf(dump), QByteArray("TYP: pvx5300").repeated(1000));
  // The dump stays listed as pending for controller 3; only its type text is dropped.
  const auto pending = store::pendingDumps(dir.path(), 3);
  ASSERT_EQ(pending.size(), 1);
  EXPECT_EQ(pending[0].file, dump);
  EXPECT_TRUE(pending[0].typeText.isEmpty());
}
