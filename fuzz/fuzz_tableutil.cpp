// The table utility over a damaged station database: a small sound database
// with bytes of the fuzzer's choosing written over it, as a power cut may
// leave pages half-written. Verify, rebuild and the counter must end, and
// never crash, whatever the file holds.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

#include "fuzz/support/quiet.h"
#include "store/engine/database.h"
#include "store/schema/ddl.h"
#include "store/schema/tables.h"
#include "store/tableutil/tableutil.h"

namespace {

QTemporaryDir& scratch() {
  static QTemporaryDir dir;
  return dir;
}

// Two of the program's tables, a unique index and an automatic key among
// them, in 1 KB pages so that a few hundred rows fill many pages.
const QByteArray& soundImage() {
  static const QByteArray image = [] {
    const QString dir = QDir(scratch().path()).filePath(QStringLiteral("base"));
    QDir().mkpath(dir);
    {
      store::Database db(dir);
      db.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
      db.exec(QStringLiteral("PRAGMA page_size=1024"));
      db.exec(QStringLiteral("VACUUM"));
      store::ddl::createTable(db, store::schema::table(QStringLiteral("logger")));
      store::ddl::createTable(db, store::schema::table(QStringLiteral("pro_data")));
      for (int i = 1; i <= 12; ++i)
        db.exec(QStringLiteral("INSERT INTO logger (NazwaSterow, Com) VALUES (?, ?)"),
                {QStringLiteral("Komora %1").arg(i), i % 4});
      store::Transaction tx(db);
      for (int i = 0; i < 300; ++i)
        db.exec(QStringLiteral("INSERT INTO pro_data (Lp_main, NrCyklu, TempKomory) VALUES (?, ?, ?)"),
                {i / 50, i, 20.5 + i});
      tx.commit();
      db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
      db.closeConnection();
    }
    QFile f(QDir(dir).filePath(QString::fromLatin1(store::Database::kFileName)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::quietOnce();
  QByteArray image = soundImage();
  if (image.isEmpty()) return 0;
  // Each three bytes: where (two bytes, scaled over the file) and what.
  for (std::size_t i = 0; i + 2 < size; i += 3) {
    const auto at = static_cast<qsizetype>(((data[i] << 8) | data[i + 1]) * image.size() / 65536);
    image[at] = static_cast<char>(data[i + 2]);
  }
  const QString dir = QDir(scratch().path()).filePath(QStringLiteral("run"));
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  {
    QFile f(QDir(dir).filePath(QString::fromLatin1(store::Database::kFileName)));
    if (!f.open(QIODevice::WriteOnly) || f.write(image) != image.size()) return 0;
  }
  store::tableutil::TableUtility util(dir);
  for (const QString& table : util.tables()) {
    const auto v = util.verify(table);
    if (v.rebuildable()) util.rebuild(table);
    try {
      util.repairCounter(table);
      util.properties(table);
    } catch (const store::StoreError&) {
    }
  }
  return 0;
}
