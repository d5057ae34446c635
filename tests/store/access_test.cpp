// Finding the database: the alias registry, "/katalog:", lock files, the
// data and control directories; users' passwords and the first start.
#include <QSettings>
#include <QSqlQuery>

#include "store/access/aliases.h"
#include "store/access/passwords.h"
#include "tests/store/storefixture.h"

using namespace store;
using store_testing::ModuleTest;

namespace {

// The switch is matched in lower case only and only in the first two arguments; of two such
// switches the later wins; otherwise the default alias is used.
TEST(Aliases, TheKatalogArgumentAsFirstOrSecondArgument) {
  struct Case {
    QStringList args;
    const char* alias;
  };
  const Case cases[] = {
      {{}, "brevaldkwz"},
      {{"/katalog:TEST"}, "TEST"},
      {{"/AUTOSTART", "/katalog:TEST"}, "TEST"},
      {{"/KATALOG:TEST"}, "brevaldkwz"},
      {{"/AUTOSTART", "/KATALOG:TEST"}, "brevaldkwz"},
      {{"/katalog:A", "/katalog:B"}, "B"},
      {{"a", "b", "/katalog:C"}, "brevaldkwz"},
  };
  // A failing case prints its arguments.
  for (const Case& c : cases)
    EXPECT_EQ(aliases::aliasFromArguments(c.args), QString::fromLatin1(c.alias)) << c.args.join(' ').toStdString();
}

TEST(Aliases, NamesAreListedAsWrittenInAlphabeticalOrder) {
  testing_support::TempDir dir;
  const QString file = dir.path(QStringLiteral("aliasy.ini"));
  aliases::AliasRegistry registry(file);
  // A registry on a file that does not exist yet lists no names.
  EXPECT_TRUE(registry.names().isEmpty());
  ASSERT_TRUE(registry.set(QStringLiteral("brevaldkwz"), QStringLiteral("./DANE")));
  ASSERT_TRUE(registry.set(QStringLiteral("Archiwum2024"), QStringLiteral("/srv/kwz/2024")));
  ASSERT_TRUE(registry.set(QStringLiteral("TEST"), QStringLiteral("./TEST")));
  // Written again under another letter case: one alias, the last spelling.
  ASSERT_TRUE(registry.set(QStringLiteral("Test"), QStringLiteral("./TEST")));
  {
    // Written by hand: a section without its name, one without a path, and
    // one that is no alias at all.
    QSettings s(file, QSettings::IniFormat);
    // These QSettings writes sit in their own block so the object is destroyed, and the file
    // written, before the registry reads it again.
    s.setValue(QStringLiteral("alias_recznie/PATH"), QStringLiteral("./R"));
    s.setValue(QStringLiteral("alias_bezsciezki/NAME"), QStringLiteral("BezSciezki"));
    s.setValue(QStringLiteral("inne/PATH"), QStringLiteral("./X"));
  }
  // Sorting ignores case, and names come out as written: a section without NAME is listed by its
  // suffix after "alias_"; one without PATH, and one without the prefix, are not listed.
  EXPECT_EQ(registry.names(), (QStringList{"Archiwum2024", "brevaldkwz", "recznie", "Test"}));
  // Lookup ignores case. Aliases written through set carry a SQLITE driver, while the hand-written
  // one and an unknown name give an empty text.
  EXPECT_EQ(registry.driver(QStringLiteral("BREVALDKWZ")), QStringLiteral("SQLITE"));
  EXPECT_TRUE(registry.driver(QStringLiteral("recznie")).isEmpty());
  EXPECT_TRUE(registry.driver(QStringLiteral("niema")).isEmpty());
}

class AccessTest : public ModuleTest {
 protected:
  // Builds options with the alias file under config/ and the working directory under work/,
  // creating the latter first; the module is opened by its constructor, which can throw, as the
  // unknown-alias case shows.
  std::unique_ptr<TDataModule1> openByAlias(const QStringList& args, StationSettings settings = {}) {
    DataModuleOptions o;
    o.aliasFile = dir_.path(QStringLiteral("config/aliasy.ini"));
    o.workingDirectory = dir_.path(QStringLiteral("work"));
    o.arguments = args;
    o.settings = std::move(settings);
    o.askAdministratorPassword = false;
    QDir().mkpath(o.workingDirectory);
    return std::make_unique<TDataModule1>(std::move(o));
  }
};

// With no switch and an empty registry, the default alias is written with the relative path
// ./DANE, resolved against the working directory.
TEST_F(AccessTest, TheDefaultAliasIsCreatedAsDaneUnderTheWorkingDirectory) {
  auto dm = openByAlias({});
  EXPECT_EQ(dm->aliasName(), QStringLiteral("brevaldkwz"));
  EXPECT_EQ(dm->database().directory(), dir_.path(QStringLiteral("work/DANE")));
  aliases::AliasRegistry registry(dir_.path(QStringLiteral("config/aliasy.ini")));
  // The registry path and password are looked up ignoring case, and the module's database gets the
  // same password as the registry.
  EXPECT_EQ(registry.path(QStringLiteral("BrevaldKWZ")), QStringLiteral("./DANE"));
  EXPECT_EQ(registry.password(QStringLiteral("brevaldkwz")), QStringLiteral("pondeku_vx"));
  EXPECT_EQ(dm->database().password(), QStringLiteral("pondeku_vx"));
}

// The lower-case switch picks the registered TEST directory. The upper-case one is ignored and
// falls back to work/DANE, and an unregistered alias throws StoreError.
TEST_F(AccessTest, AKatalogArgumentChoosesAnotherAlias) {
  aliases::AliasRegistry registry(dir_.path(QStringLiteral("config/aliasy.ini")));
  ASSERT_TRUE(registry.set(QStringLiteral("TEST"), dir_.path(QStringLiteral("inne"))));
  auto dm = openByAlias({QStringLiteral("/AUTOSTART"), QStringLiteral("/katalog:TEST")});
  EXPECT_EQ(dm->database().directory(), dir_.path(QStringLiteral("inne")));
  dm.reset();
  auto plain = openByAlias({QStringLiteral("/AUTOSTART"), QStringLiteral("/KATALOG:TEST")});
  EXPECT_EQ(plain->database().directory(), dir_.path(QStringLiteral("work/DANE")));
  plain.reset();
  EXPECT_THROW(openByAlias({QStringLiteral("/katalog:NIEMA")}), StoreError);
}

// Lock files are placed in the working directory and in both spellings of its data directory; a
// non-lock file must survive the start.
TEST_F(AccessTest, StaleLockFilesAreDeletedAtStart) {
  QDir().mkpath(dir_.path(QStringLiteral("work/dane")));
  QDir().mkpath(dir_.path(QStringLiteral("work/DANE")));
  const QStringList locks{QStringLiteral("work/PDOXUSRS.NET"), QStringLiteral("work/dane/PARADOX.LCK"),
                          QStringLiteral("work/dane/PDOXUSRS.LCK"), QStringLiteral("work/DANE/PARADOX.LCK")};
  for (const QString& l : locks) testing_support::writeFile(dir_.path(l), "lock");
  testing_support::writeFile(dir_.path(QStringLiteral("work/DANE/inny.txt")), "keep");
  auto dm = openByAlias({});
  for (const QString& l : locks) EXPECT_FALSE(QFile::exists(dir_.path(l))) << l.toStdString();
  EXPECT_TRUE(QFile::exists(dir_.path(QStringLiteral("work/DANE/inny.txt"))));
}

TEST_F(AccessTest, TheDataAndControlDirectoryParameters) {
  StationSettings s;
  s.setText(StationSettings::NetworkDataDir, dir_.path(QStringLiteral("siec")));
  s.setText(StationSettings::NetworkControlDir, dir_.path(QStringLiteral("kontrola")));
  // With neither directory present the default data directory is used, and two error dialogs
  // follow, the data directory first.
  auto missing = openByAlias({}, s);
  EXPECT_EQ(missing->database().directory(), dir_.path(QStringLiteral("work/DANE")));
  ASSERT_EQ(dialogs_.shown().size(), 2);
  EXPECT_EQ(dialogs_.shown()[0].text, QStringLiteral("Brak katalogu z danymi: ") + dir_.path(QStringLiteral("siec")) +
                                          QStringLiteral("\r\nUstawiony zostanie katalog domyślny!"));
  EXPECT_EQ(dialogs_.shown()[0].caption, QStringLiteral("Błąd nr "));
  EXPECT_EQ(dialogs_.shown()[0].kind, Dialogs::Kind::Error);
  EXPECT_EQ(dialogs_.shown()[1].text, QStringLiteral("Brak katalogu dla pliku kontrolengo: ") +
                                          dir_.path(QStringLiteral("kontrola")) +
                                          QStringLiteral("\r\nUstawiony zostanie katalog domyślny!"));
  missing.reset();
  // Existing directories: the database of the network directory is used.
  QDir().mkpath(dir_.path(QStringLiteral("kontrola")));
  {
    // Seeds the network directory by opening a module on it directly; leaving the block closes
    // that module before the alias-opened one reads the same database.
    ModuleTest::dm_.reset();
    DataModuleOptions o;
    o.directory = dir_.path(QStringLiteral("siec"));
    o.askAdministratorPassword = false;
    TDataModule1 shared(o);
    shared.database().exec(QStringLiteral("INSERT INTO pro_name VALUES ('1', 'ze wspólnej bazy')"));
  }
  dialogs_.clear();
  auto present = openByAlias({}, s);
  EXPECT_TRUE(dialogs_.texts().isEmpty()) << dialogs_.texts().join('|').toStdString();
  EXPECT_EQ(present->database().directory(), dir_.path(QStringLiteral("siec")));
  EXPECT_EQ(present->controlDirectory(), dir_.path(QStringLiteral("kontrola")));
  // The seeded process name is readable, so the alias-opened module uses the database file in the
  // network directory.
  EXPECT_EQ(present->ProcessName(QStringLiteral("1"), 0, 0, 0), QStringLiteral("ze wspólnej bazy"));
}

// An existing but empty network directory gets a new kwz.sqlite with no error dialog, and the
// module's tables all point at it.
TEST_F(AccessTest, AnEmptyNetworkDirectoryGetsADatabase) {
  QDir().mkpath(dir_.path(QStringLiteral("nowa")));
  StationSettings s;
  s.setText(StationSettings::NetworkDataDir, dir_.path(QStringLiteral("nowa")));
  auto dm = openByAlias({}, s);
  EXPECT_TRUE(dialogs_.texts().isEmpty()) << dialogs_.texts().join('|').toStdString();
  EXPECT_EQ(dm->database().directory(), dir_.path(QStringLiteral("nowa")));
  EXPECT_TRUE(QFile::exists(dir_.path(QStringLiteral("nowa/kwz.sqlite"))));
  // A new database starts with one password row.
  EXPECT_EQ(dm->Tab_Haslo->recordCount(), 1);
  EXPECT_EQ(dm->Tab_procdata->database().directory(), dir_.path(QStringLiteral("nowa")));
  dm->Tab_procmain->append();
  dm->Tab_procmain->setValue(QStringLiteral("Id_sterownika"), 1);
  dm->Tab_procmain->post();
  // A separate Database on the directory sees the posted row, so the post reached the file.
  EXPECT_EQ(Database(dir_.path(QStringLiteral("nowa"))).scalar(QStringLiteral("SELECT COUNT(*) FROM pro_main")).toInt(),
            1);
}

// Each hash has its own salt, so two hashes of one password differ yet both verify. Letter case
// matters, and an empty password never verifies. A stored clear text is not taken as a hash.
TEST(Passwords, SaltedHashesVerifyOnlyTheirPassword) {
  const QString h1 = passwords::hash(QStringLiteral("Zażółć"));
  const QString h2 = passwords::hash(QStringLiteral("Zażółć"));
  EXPECT_NE(h1, h2) << "every hash has its own salt";
  EXPECT_LE(h1.size(), 128);
  EXPECT_TRUE(passwords::isHash(h1));
  EXPECT_TRUE(passwords::verify(QStringLiteral("Zażółć"), h1));
  EXPECT_TRUE(passwords::verify(QStringLiteral("Zażółć"), h2));
  EXPECT_FALSE(passwords::verify(QStringLiteral("zażółć"), h1));
  EXPECT_FALSE(passwords::verify(QString(), h1));
  EXPECT_FALSE(passwords::verify(QStringLiteral("Zażółć"), QStringLiteral("Zażółć"))) << "a clear text is no hash";
  EXPECT_FALSE(passwords::verify(QString(), QString()));
}

using FirstStartTest = ModuleTest;

// The scripted answers are taken in pairs: "a"/"b" differ, two empty answers are refused, and the
// third pair is accepted.
TEST_F(FirstStartTest, TheFirstStartAsksForTheAdministratorsPassword) {
  open();
  auto stored = [&] {
    return dm().database().scalar(QStringLiteral("SELECT Haslo FROM oper WHERE Kod_Oper = 'Adm'")).toString();
  };
  dialogs_.scriptText({QStringLiteral("a"), QStringLiteral("b"), QString(), QString(), QStringLiteral("Wędzarnia1"),
                       QStringLiteral("Wędzarnia1")});
  EXPECT_TRUE(dm().ensureAdministratorPassword());
  EXPECT_TRUE(dialogs_.texts().contains(QStringLiteral("Podane hasła różnią się !")));
  EXPECT_TRUE(dialogs_.texts().contains(QStringLiteral("Hasło administratora nie może być puste !")));
  EXPECT_TRUE(passwords::verify(QStringLiteral("Wędzarnia1"), stored()));
  // Only a hash is stored, never the clear text.
  EXPECT_FALSE(stored().contains(QStringLiteral("Wędzarnia1")));
  // Once set, it is not asked again.
  dialogs_.clear();
  // A second call finds the password set and shows nothing.
  EXPECT_TRUE(dm().ensureAdministratorPassword());
  EXPECT_TRUE(dialogs_.shown().isEmpty());
}

// With nothing scripted, the prompt counts as cancelled: the call returns false, a warning names
// the command to set the password, and Haslo stays NULL.
TEST_F(FirstStartTest, CancellingLeavesTheAdministratorWithoutAPasswordAndSaysHowToSetIt) {
  open();
  EXPECT_FALSE(dm().ensureAdministratorPassword());
  ASSERT_FALSE(dialogs_.shown().isEmpty());
  EXPECT_EQ(dialogs_.shown().last().kind, Dialogs::Kind::Warning);
  EXPECT_TRUE(dialogs_.shown().last().text.contains(QStringLiteral("kwz user passwd Adm")));
  EXPECT_TRUE(dm().database().scalar(QStringLiteral("SELECT Haslo FROM oper WHERE Kod_Oper = 'Adm'")).isNull());
}

}  // namespace
