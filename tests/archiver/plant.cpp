/*
 * Builds the on-disk station that the archiver tests work on, and reads back what any database
 * holds. makePlant writes two station files, creates four tables in DANE, fills logger, pro_main
 * and pro_data inside one transaction, and closes its connection before returning. contentOf reads
 * process and sample numbers from any data directory, the station's DANE or an archive's.
 * archivesIn lists the archive folders. Plant::settings derives archiver settings from the plant's
 * own paths.
 */
#include "tests/archiver/plant.h"

#include <QDir>
#include <QSqlQuery>

#include "common/archivedefaults.h"
#include "store/engine/database.h"
#include "store/engine/sqlvalue.h"
#include "store/schema/ddl.h"
#include "store/schema/tables.h"
#include "tests/support/testdirs.h"

namespace archiver_testing {

ArchiveSettings Plant::settings() const {
  ArchiveSettings s = defaultArchiveSettings(root, dataDir());
  s.archiveDir = archiveDir();
  return s;
}

Plant makePlant(const QString& root, DateTime first, int days, int perDay, int samples) {
  Plant p{root};
  QDir().mkpath(p.dataDir());
  testing_support::writeFile(root + QStringLiteral("/syscnf.dat"), QByteArray(64, 'x'));
  testing_support::writeFile(p.dataDir() + QStringLiteral("/notatki.txt"), QByteArrayLiteral("station notes"));
  {
    store::Database db(p.dataDir());
    // tmp_proc is created but left empty.
    for (const QString& t :
         {QStringLiteral("logger"), QStringLiteral("pro_main"), QStringLiteral("pro_data"), QStringLiteral("tmp_proc")})
      store::ddl::createTable(db, store::schema::table(t));
    store::Transaction tx(db);
    // The single logger row; every process below refers to Id_sterownika 1.
    db.exec(QStringLiteral("INSERT INTO logger (NazwaSterow) VALUES ('Komora 1')"));
    qint64 sample = 0;
    for (int d = 0; d < days; ++d) {
      for (int k = 0; k < perDay; ++k) {
        // Start hours are 6 + 5k. With perDay 2, day d gets processes at 06:00 and 11:00.
        const DateTime start = first.addDays(d).addMs((6 + 5 * k) * 3'600'000LL);
        // NrProgramu is k + 1, and NumerKolejny = d * perDay + k numbers the processes
        // consecutively from 0.
        QSqlQuery q = db.exec(
            QStringLiteral("INSERT INTO pro_main (Id_sterownika, DataGodzina, Id_procesu, NrProgramu, NumerKolejny) "
                           "VALUES (1, ?, '12345678', ?, ?)"),
            {store::sqlvalue::timestampText(start), k + 1, d * perDay + k});
        // The generated Lp links this process's samples through Lp_main.
        const qint64 lp = q.lastInsertId().toLongLong();
        // Samples are a minute apart, with TempKomory 60 + 0.5s and TempBatonu 20 + 1.25s.
        for (int s = 0; s < samples; ++s, ++sample)
          db.exec(
              QStringLiteral("INSERT INTO pro_data (Lp_main, DataGodz, TempKomory, TempBatonu) VALUES (?, ?, ?, ?)"),
              {lp, store::sqlvalue::timestampText(start.addMs(s * 60'000LL)), 60.0 + s * 0.5, 20.0 + s * 1.25});
      }
    }
    tx.commit();
    db.closeConnection();
  }
  QDir().mkpath(p.archiveDir());
  return p;
}

Content contentOf(const QString& dataDir) {
  Content c;
  store::Database db(dataDir);
  // DataGodzina is kept as its text, so callers compare dates as strings.
  db.each(QStringLiteral("SELECT Lp, DataGodzina FROM pro_main"), {}, [&c](const QSqlQuery& q) {
    c.processes.insert(q.value(0).toLongLong());
    c.processDates.insert(q.value(0).toLongLong(), q.value(1).toString());
  });
  db.each(QStringLiteral("SELECT Lp, Lp_main FROM pro_data"), {},
          [&c](const QSqlQuery& q) { c.samples.insert(q.value(0).toLongLong(), q.value(1).toLongLong()); });
  db.closeConnection();
  return c;
}

// Matches folders named brevaldm*, skips the ".part" ones, and returns absolute paths.
QStringList archivesIn(const QString& archiveDir) {
  QStringList out;
  for (const QFileInfo& f :
       QDir(archiveDir).entryInfoList({QStringLiteral("brevaldm*")}, QDir::Dirs | QDir::NoDotAndDotDot))
    if (!f.fileName().endsWith(QLatin1String(".part"))) out.append(f.absoluteFilePath());
  return out;
}

}  // namespace archiver_testing
