/*
 * Builds the data module's database and datasets. The constructor finds the data directory, either
 * given directly or through the alias registry, and makes the database if it is missing. It then
 * creates the datasets, wires their events and calculated fields, and opens everything through
 * OpenDatabase. OpenDatabase applies the station's directories, upgrades the schema, sets up the
 * product-name source and opens the tables, and CloseDatabase closes them again. All the datasets
 * share the one Database held in db_, so its directory is only changed while they are closed.
 * createTables must run before the wiring, and OpenDatabase before the tables are used.
 */
#include "store/module/datamodule1.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include "common/clock.h"
#include "common/dialogs.h"
#include "store/access/aliases.h"
#include "store/access/passwords.h"
#include "store/engine/sqlvalue.h"
#include "store/external/externalproductbase.h"
#include "store/schema/content.h"
#include "store/schema/tables.h"
#include "store/schema/upgrade.h"

namespace store {

namespace {
const QString kOpenFailed = QStringLiteral("Wystąpił błąd otwarcia plików z danymi !\r\nSprawdż katalog: ");
// Shown and thrown when the sample table's TempKomory field has another type; the database is then
// left as it is.
const QString kOldFormat = QStringLiteral("Stary format bazy danych - \r\nużyj konwertera KWZ 1.04 -> KWZ 1.05");
}  // namespace

// Each call makes a new Dataset on db_, checked against the fields the schema lists for that
// table. Two datasets on one table therefore keep separate cursors.
std::unique_ptr<Dataset> TDataModule1::table(const QString& name) {
  auto ds = std::make_unique<Dataset>(*db_, name);
  ds->setExpectedFields(schema::table(name).fields);
  return ds;
}

void TDataModule1::createTables() {
  Tab_logger = table(QStringLiteral("logger"));
  Tab_logger->setIndexName(QStringLiteral("ind_nazwa"));
  Tab_procname = table(QStringLiteral("pro_name"));
  Tab_procmain = table(QStringLiteral("pro_main"));
  Tab_procmain->setIndexName(QStringLiteral("ind_data"));
  Tab_procdata = table(QStringLiteral("pro_data"));
  Tab_procdata->setIndexName(QStringLiteral("Lp_main"));
  // Tab_procdata follows the current Tab_procmain record: its Lp_main rows are those whose value
  // equals the process's Lp.
  Tab_procdata->setMasterLink(Tab_procmain.get(), QStringLiteral("Lp"), QStringLiteral("Lp_main"));
  Tab_UstawWykres = table(QStringLiteral("Setchart"));
  Tab_eventProg = table(QStringLiteral("ev_prog"));
  Tab_Setup = table(QStringLiteral("setup"));
  Tab_SetName = table(QStringLiteral("funcname"));
  Tab_SetPoz = table(QStringLiteral("funpoz"));
  Tab_SetPoz->setIndexName(QStringLiteral("NR_FUN"));
  Tab_Haslo = table(QStringLiteral("oper"));
  Tab_procName_prog = table(QStringLiteral("pro_name_prog"));
  Tab_LastProces = table(QStringLiteral("tmp_proc"));
  Tab_Programy = table(QStringLiteral("prg_main"));
  Tab_Cykl = table(QStringLiteral("prg_cykl"));
  // Tab_Cykl follows Tab_Programy, with Id matched to ID_Programu.
  Tab_Cykl->setMasterLink(Tab_Programy.get(), QStringLiteral("Id"), QStringLiteral("ID_Programu"));
  Tab_prog_map = table(QStringLiteral("prg_map"));
  Tab_prog_Warunki = table(QStringLiteral("prg_war"));
  Tab_TempId = table(QStringLiteral("temp_id"));
  // Tab_T[0] to Tab_T[6] hold t1 to t7, and Tab(n) reads them with n counted from 1.
  for (int n = 1; n <= 7; ++n) Tab_T[n - 1] = table(QStringLiteral("t%1").arg(n));
  // These are second cursors on pro_main and pro_data for the on-line services, so writing samples
  // does not move the windows' datasets.
  onlineProcesses_ = table(QStringLiteral("pro_main"));
  onlineSamples_ = table(QStringLiteral("pro_data"));
}

// CloseDatabase closes only the datasets listed here, so a dataset added in createTables must also
// be added to this list.
std::vector<Dataset*> TDataModule1::allTables() {
  std::vector<Dataset*> all{
      Tab_logger.get(),        Tab_procname.get(),   Tab_procmain.get(),     Tab_procdata.get(),  Tab_UstawWykres.get(),
      Tab_eventProg.get(),     Tab_Setup.get(),      Tab_SetName.get(),      Tab_SetPoz.get(),    Tab_Haslo.get(),
      Tab_procName_prog.get(), Tab_LastProces.get(), Tab_Programy.get(),     Tab_Cykl.get(),      Tab_prog_map.get(),
      Tab_prog_Warunki.get(),  Tab_TempId.get(),     onlineProcesses_.get(), onlineSamples_.get()};
  for (auto& t : Tab_T) all.push_back(t.get());
  return all;
}

TDataModule1::TDataModule1(DataModuleOptions options) : options_(std::move(options)) {
  const QString work = options_.workingDirectory.isEmpty() ? QDir::currentPath() : options_.workingDirectory;
  QString directory = options_.directory;
  QString password = QString::fromLatin1(aliases::kDefaultPassword);
  // No explicit directory was given, so the directory comes from the alias named on the command
  // line.
  if (directory.isEmpty()) {
    aliases::AliasRegistry registry(options_.aliasFile.isEmpty() ? aliases::AliasRegistry::defaultFile()
                                                                 : options_.aliasFile);
    const QString byDefault = QString::fromLatin1(aliases::kDefaultAlias);
    // A missing default alias is created; a failure is only reported, and a later step throws if
    // the chosen alias still has no path.
    if (!registry.exists(byDefault) && !registry.set(byDefault, QString::fromLatin1(aliases::kDefaultPath)))
      Dialogs::current().information(QStringLiteral("Alias creation Error !"));
    alias_ = aliases::aliasFromArguments(options_.arguments);
    const QString path = registry.path(alias_);
    if (path.isEmpty()) throw StoreError(QStringLiteral("Unknown database alias: %1").arg(alias_));
    // A relative alias path belongs to the program's working directory.
    directory = QDir::cleanPath(QDir(work).absoluteFilePath(path));
    // A non-empty password stored with the alias replaces the default one.
    if (const QString p = registry.password(alias_); !p.isEmpty()) password = p;
  }
  // With createIfMissing false, a directory whose database file is absent is refused before
  // anything is created or deleted.
  if (!options_.createIfMissing &&
      !QFileInfo::exists(QDir(directory).filePath(QString::fromLatin1(Database::kFileName))))
    throw StoreError(QStringLiteral("Brak bazy danych w katalogu %1 (tworzy ją kwz db init)")
                         .arg(QDir::toNativeSeparators(directory)));
  QDir().mkpath(directory);
  // Stale lock files are removed before the database is opened.
  aliases::deleteStaleLockFiles(work, directory);
  db_ = std::make_unique<Database>(directory);
  db_->setPassword(password);
  // A missing file, or one with no tables, gets the full schema and content.
  if (!db_->fileExists() || db_->tableNames().isEmpty())
    content::createDatabase(*db_, content::functionsFileFor(directory));
  createTables();
  wireEvents();
  wireCalculatedFields();
  try {
    // Opening the sample table first tests its field types before any upgrade runs. Any other
    // StoreError is dropped here; openTables opens the table again, and OpenDatabase reports
    // failures there.
    Tab_procdata->open();
  } catch (const StoreError& e) {
    if (e.text() == QLatin1String("Field 'TempKomory' is not of the expected type")) {
      Dialogs::current().information(kOldFormat);
      throw OldDatabaseFormat(StoreError::Kind::WrongFieldType, kOldFormat);
    }
  }
  OpenDatabase();
  RebuildLastProcesses();
  if (options_.askAdministratorPassword) ensureAdministratorPassword();
}

// The destructor swallows StoreError so that a close failure does not escape it.
TDataModule1::~TDataModule1() {
  try {
    CloseDatabase();
  } catch (const StoreError&) {
  }
}

// ownDirectory_ is saved only when leaving the working database. With periods A then B, it still
// holds the working directory, and an empty argument brings that directory back.
void TDataModule1::setPeriodDirectory(const QString& directory) {
  CloseDatabase();
  if (periodDirectory_.isEmpty()) ownDirectory_ = db_->directory();
  periodDirectory_ = directory;
  db_->setDirectory(directory.isEmpty() ? ownDirectory_ : directory);
}

void TDataModule1::setDirectories() {
  // An archived period stays open until the station's own is chosen again.
  if (!periodDirectory_.isEmpty()) return;
  const QString dataDir = options_.settings.text(StationSettings::NetworkDataDir);
  if (!dataDir.isEmpty()) {
    if (QFileInfo(dataDir).isDir()) {
      // The paths are compared as absolute paths; the tables are closed and the directory moved
      // only when the two differ.
      if (QDir(dataDir).absolutePath() != db_->directory()) {
        // Tables opened on the alias's database are reopened on this one.
        CloseDatabase();
        db_->setDirectory(dataDir);
      }
    } else {
      // A missing network directory is only reported, and the current directory stays in use.
      Dialogs::current().error(QStringLiteral("Brak katalogu z danymi: ") + dataDir + QStringLiteral("\r\n") +
                                   QStringLiteral("Ustawiony zostanie katalog domyślny!"),
                               QStringLiteral("Błąd nr "));
    }
  }
  const QString controlDir = options_.settings.text(StationSettings::NetworkControlDir);
  // The control directory is cleared on every call, so a setting that was removed or is invalid
  // leaves it empty.
  controlDirectory_.clear();
  if (!controlDir.isEmpty()) {
    // The embedded engine keeps its locks in the database file itself; the
    // directory is kept for engines that use one.
    if (QFileInfo(controlDir).isDir()) {
      controlDirectory_ = controlDir;
    } else {
      Dialogs::current().error(QStringLiteral("Brak katalogu dla pliku kontrolengo: ") + controlDir +
                                   QStringLiteral("\r\n") + QStringLiteral("Ustawiony zostanie katalog domyślny!"),
                               QStringLiteral("Błąd nr "));
    }
  }
}

int TDataModule1::idMode() const { return options_.settings.number(StationSettings::IdMode); }

QString TDataModule1::newProcessMask() const {
  return upgrade::maskOfMode(idMode(), options_.settings.userIdMaskOrDefault());
}

void TDataModule1::OpenDatabase() {
  // The directories are chosen first, so the creation and the upgrade below act on the database
  // that will be opened.
  setDirectories();
  try {
    // A data directory without a database (a new network directory) gets
    // one, as the first start does.
    if (!db_->fileExists() || db_->tableNames().isEmpty())
      content::createDatabase(*db_, content::functionsFileFor(db_->directory()));
    // The upgrade is given the station's identifier mode.
    upgrade::run(*db_, {idMode()});
    setUpNameSource();
    openTables();
  } catch (const StoreError&) {
    Dialogs::current().error(kOpenFailed + QDir::toNativeSeparators(db_->directory()));
    // The error is shown with the directory's native path and then rethrown to the caller.
    throw;
  }
}

void TDataModule1::openTables() {
  for (Dataset* t : {Tab_procname.get(), Tab_procName_prog.get(), Tab_logger.get(), Tab_procmain.get()}) t->open();
  // The constructor's format check may already have opened this table.
  if (!Tab_procdata->active()) Tab_procdata->open();
  for (Dataset* t : {Tab_UstawWykres.get(), Tab_eventProg.get(), Tab_Setup.get(), Tab_SetName.get(), Tab_SetPoz.get(),
                     Tab_Haslo.get(), Tab_LastProces.get()})
    t->open();
  for (auto& t : Tab_T) t->open();
  // The program tables are made as a chain that stops at the first table
  // found, so a database may lack some of them: those present are opened,
  // and a missing one keeps only the program windows from working instead
  // of the whole program from starting.
  for (Dataset* t : {Tab_prog_map.get(), Tab_prog_Warunki.get(), Tab_Programy.get(), Tab_Cykl.get()})
    if (db_->tableExists(t->tableName())) t->open();
  onlineProcesses_->open();
  onlineSamples_->open();
}

void TDataModule1::CloseDatabase() {
  // The null checks let this run before the tables or the database exist.
  for (Dataset* t : allTables())
    if (t) t->close();
  if (db_) db_->closeConnection();
}

void TDataModule1::setUpNameSource() {
  // The local names are set every time, so a failed external base falls back to them.
  nameSource.useLocal();
  if (!options_.settings.flag(StationSettings::ExternalBase)) return;
  const ExternalBaseSettings ext = ExternalBaseSettings::fromStation(options_.settings);
  std::optional<QList<ExternalProduct>> rows;
  QString error;
  // rows stays empty when the base cannot be opened or read, and the error text is not used
  // further.
  if (auto base = ExternalProductBase::open(ext, &error)) rows = base->readAll(&error);
  try {
    // Temp_id is created and filled even if later steps fail; a failure here is only a warning,
    // and the name source set-up continues.
    upgrade::createIfMissing(*db_, QStringLiteral("temp_id"));
    Tab_TempId->open();
    if (rows) refillMonthPrefixes(*rows);
  } catch (const StoreError&) {
    Dialogs::current().warning(QStringLiteral("Błąd aktualizacji bazy danych( prefix ID )"),
                               QStringLiteral("Ostrzeżenie"));
  }
  if (!rows) {
    Dialogs::current().warning(QStringLiteral("Problem otwarcia pliku zewnętrznej bazy indeksów wyrobów!\r\n"
                                              "Dostęp do zewnętrznej bazy zostanie tymczasowo wyłączony!"),
                               QStringLiteral("Ostrzeżenie"));
    return;
  }
  auto products = std::make_shared<QHash<QString, QString>>();
  // When an id appears more than once, the first name read is kept.
  for (const auto& p : *rows)
    if (!products->contains(p.id)) products->insert(p.id, p.name);
  nameSource.useExternal(ext.path, ext.fields.id, ext.fields.name, std::move(products));
}

// The table keeps, per month key, the largest product-id prefix seen so far. For example, year
// "2024" and month "3" give 24*256+3 = 6147, and id 1234567 gives prefix 123.
void TDataModule1::refillMonthPrefixes(const QList<ExternalProduct>& rows) {
  Dataset& t = *Tab_TempId;
  t.last();
  // An empty table starts at -1, so the first valid row is appended.
  int lastMonth = t.isEmpty() ? -1 : t.asInt(QStringLiteral("Rm"));
  int lastPrefix = t.isEmpty() ? 0 : t.asInt(QStringLiteral("Prefix"));
  try {
    for (const auto& p : rows) {
      // Characters 2-3 of the year's text: "2024" gives 24.
      bool okYear = false, okMonth = false, okId = false;
      const int year = p.year.mid(2, 2).toInt(&okYear);
      const int month = p.month.toInt(&okMonth);
      const qint64 id = p.id.toLongLong(&okId);
      // A row that does not parse ends the whole refill; the records already posted stay.
      if (!okYear || !okMonth || !okId) return;
      const int m = year * 256 + month;
      const int prefix = static_cast<int>(id / 10000);
      // A month after the last one is appended; rows of earlier months are ignored.
      if (m > lastMonth) {
        t.append();
        t.setValue(QStringLiteral("Rm"), m);
        t.setValue(QStringLiteral("Prefix"), prefix);
        t.post();
        lastMonth = m;
        lastPrefix = prefix;
      } else if (m == lastMonth && prefix > lastPrefix) {
        // The same month with a larger prefix updates the existing record. If that record cannot
        // be found, the refill stops.
        if (!t.locate({QStringLiteral("Rm")}, {m})) return;
        t.edit();
        t.setValue(QStringLiteral("Prefix"), prefix);
        t.post();
        lastPrefix = prefix;
      }
    }
  } catch (const StoreError&) {
    // A failed post drops the pending append or edit.
    t.cancel();
  }
}

void TDataModule1::RebuildLastProcesses() {
  if (!Tab_LastProces->active()) return;
  // The table is cleared and refilled inside one transaction.
  Transaction tx(*db_);
  db_->exec(QStringLiteral("DELETE FROM \"tmp_proc\""));
  QSqlQuery controllers = db_->exec(QStringLiteral("SELECT \"Id_numer\" FROM \"logger\" ORDER BY \"NazwaSterow\""));
  QList<int> ids;
  while (controllers.next()) ids.append(controllers.value(0).toInt());
  for (int id : ids) {
    QSqlQuery last = db_->exec(QStringLiteral("SELECT \"Lp\", \"DataGodzina\", \"Id_procesu\", \"NrProgramu\", "
                                              "\"NumerKolejny\", \"AlarmStatus\" FROM \"pro_main\" "
                                              "WHERE \"Id_sterownika\" = ? ORDER BY \"DataGodzina\" DESC, \"Lp\" DESC "
                                              "LIMIT 1"),
                               {id});
    if (!last.next()) continue;
    db_->exec(QStringLiteral("INSERT INTO \"tmp_proc\" (\"ID_STEROWNIKA\", \"LP_MAIN\", \"DataGodzina\", "
                             "\"id_procesu\", \"nr_programu\", \"numer_kolejny\", \"alarm_status\") "
                             "VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {id, last.value(0), last.value(1), last.value(2), last.value(3), last.value(4), last.value(5)});
  }
  tx.commit();
  // The dataset is refreshed after the commit, so it shows the rebuilt rows.
  Tab_LastProces->refresh();
}

bool TDataModule1::ensureAdministratorPassword() {
  const QString adm = QString::fromLatin1(content::kAdministrator);
  const QVariant stored = db_->scalar(QStringLiteral("SELECT \"Haslo\" FROM \"oper\" WHERE \"Kod_Oper\" = ?"), {adm});
  if (!stored.isValid()) return false;  // no administrator record at all
  // A value that is already a hash means the password is set, and no dialog is shown.
  if (passwords::isHash(stored.toString())) return true;
  auto& dialogs = Dialogs::current();
  const QString caption = QStringLiteral("Hasło administratora");
  for (;;) {
    const auto first = dialogs.askText(QStringLiteral("Podaj hasło administratora (użytkownik Adm):"), caption, true);
    if (!first) break;
    const auto again = dialogs.askText(QStringLiteral("Powtórz hasło administratora:"), caption, true);
    if (!again) break;
    // An empty or mismatched entry asks again, and cancelling either dialog ends the loop.
    if (first->isEmpty()) {
      dialogs.warning(QStringLiteral("Hasło administratora nie może być puste !"), caption);
      continue;
    }
    if (*first != *again) {
      dialogs.warning(QStringLiteral("Podane hasła różnią się !"), caption);
      continue;
    }
    // Only the hash is stored, together with the modification time.
    db_->exec(QStringLiteral("UPDATE \"oper\" SET \"Haslo\" = ?, \"Modyfikacja\" = ? WHERE \"Kod_Oper\" = ?"),
              {passwords::hash(*first), sqlvalue::timestampText(Clock::current().now()), adm});
    // The open operators dataset is refreshed so that it sees the new hash.
    if (Tab_Haslo->active()) Tab_Haslo->refresh();
    return true;
  }
  dialogs.warning(QStringLiteral("Hasło administratora nie zostało ustawione !\r\n"
                                 "Administrator nie może się zalogować, dopóki go nie ustawi "
                                 "(kwz user passwd Adm)."),
                  caption);
  return false;
}

void TDataModule1::applyProcessFilter() {
  const auto c = processFilter.condition();
  // The SQL and its binds come from one condition, so the placeholders match their values.
  Tab_procmain->setFilterCondition(c.sql, c.binds);
  Tab_procmain->setFiltered(false);
  Tab_procmain->setFiltered(true);
}

}  // namespace store
