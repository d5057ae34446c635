// kwz db, user, controller, processes and samples as a technician runs them.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include "store/access/passwords.h"
#include "store/engine/database.h"
#include "tests/support/testdirs.h"

namespace {

// Outcome of one run of the kwz binary. The status stays -1 only until kwz() fills it with the
// exit code. json() parses standard output; output that is not JSON gives a null document, whose
// object() and array() are empty, so later size checks fail instead of crashing.
struct KwzRun {
  int status = -1;
  QString out, err;
  QJsonDocument json() const { return QJsonDocument::fromJson(out.toUtf8()); }
};

// Each test gets a fresh TempDir. State left by earlier runs in the same test (db init, added
// controllers, inserted rows) is what later runs see.
class KwzStoreCli : public ::testing::Test {
 protected:
  // Every call appends --data pointing at the test's own "dane" directory, so the test command
  // lines never name it and every run in one test shares the same store. The input is written to
  // standard input, and then the channel is closed, so a verb that reads a password line sees end
  // of input after it instead of blocking until the 60-second wait runs out.
  KwzRun kwz(QStringList args, const QByteArray& input = {}) {
    args << QStringLiteral("--data") << dir_.path(QStringLiteral("dane"));
    QProcess p;
    p.setWorkingDirectory(dir_.path());
    p.start(testing_support::binary(QStringLiteral("cli/kwz")), args);
    EXPECT_TRUE(p.waitForStarted());
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
  }
  testing_support::TempDir dir_;
};

TEST_F(KwzStoreCli, InitCheckAndControllers) {
  // Nothing exists under dane yet, so check has to fail before init.
  KwzRun r = kwz({QStringLiteral("db"), QStringLiteral("check")});
  EXPECT_NE(r.status, 0) << "no database yet";
  r = kwz({QStringLiteral("db"), QStringLiteral("init")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  r = kwz({QStringLiteral("db"), QStringLiteral("check"), QStringLiteral("--json")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  // Maps each table name to its row count, read from {"tables":[{"table":…,"rows":…},…]}.
  QMap<QString, int> rows;
  for (const auto& t : r.json().object()[QStringLiteral("tables")].toArray())
    rows[t.toObject()[QStringLiteral("table")].toString()] = t.toObject()[QStringLiteral("rows")].toInt();
  // After init there are 25 tables. oper starts with one row, and the password test below can set
  // Adm's password straight after init.
  EXPECT_EQ(rows.size(), 25);
  EXPECT_EQ(rows.value(QStringLiteral("oper")), 1);
  EXPECT_EQ(rows.value(QStringLiteral("MESS")), 14);  // the event texts, backups and the table check among them

  // A controller added with every option gets identifier 1, printed alone on standard output. The
  // type text "TYP: pvx5300" is listed later as "PVX - 5300".
  r = kwz({QStringLiteral("controller"), QStringLiteral("add"), QStringLiteral("--name"), QStringLiteral("Wędzarnia 2"),
           QStringLiteral("--com"), QStringLiteral("3"), QStringLiteral("--addr"), QStringLiteral("7"),
           QStringLiteral("--speed"), QStringLiteral("19200"), QStringLiteral("--proto"), QStringLiteral("0"),
           QStringLiteral("--type"), QStringLiteral("TYP: pvx5300")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.trimmed(), QStringLiteral("1"));
  // A second controller with only a name gets 2. The list below shows its defaults: speed 9600,
  // protocol 1, clear buffer on, no port.
  r = kwz({QStringLiteral("controller"), QStringLiteral("add"), QStringLiteral("--name"), QStringLiteral("Parzelnik")});
  EXPECT_EQ(r.out.trimmed(), QStringLiteral("2"));
  // A repeated name is an operation refused with status 1. An option value out of range, like
  // --com 9 next, is an argument error with status 2; the other tests keep this split.
  r = kwz({QStringLiteral("controller"), QStringLiteral("add"), QStringLiteral("--name"), QStringLiteral("Parzelnik")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("Istnieje już sterownik o wpisanej nazwie!"))) << r.err.toStdString();
  r = kwz({QStringLiteral("controller"), QStringLiteral("add"), QStringLiteral("--name"), QStringLiteral("X"),
           QStringLiteral("--com"), QStringLiteral("9")});
  EXPECT_EQ(r.status, 2);

  r = kwz({QStringLiteral("controller"), QStringLiteral("list"), QStringLiteral("--json")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const QJsonArray list = r.json().array();
  ASSERT_EQ(list.size(), 2);
  // The list is sorted by name, not by identifier, so "Parzelnik" (id 2) comes before "Wędzarnia
  // 2" (id 1).
  const QJsonObject parzelnik = list[0].toObject(), wedzarnia = list[1].toObject();  // ind_nazwa order
  EXPECT_EQ(parzelnik[QStringLiteral("NazwaSterow")].toString(), QStringLiteral("Parzelnik"));
  EXPECT_EQ(parzelnik[QStringLiteral("Vtrans")].toInt(), 9600);
  EXPECT_EQ(parzelnik[QStringLiteral("PROTOKOL")].toInt(), 1);
  EXPECT_TRUE(parzelnik[QStringLiteral("KasujBufor")].toBool());
  EXPECT_TRUE(parzelnik[QStringLiteral("Com")].isNull());
  EXPECT_EQ(wedzarnia[QStringLiteral("Id_numer")].toInt(), 1);
  EXPECT_EQ(wedzarnia[QStringLiteral("Adres485")].toInt(), 7);
  EXPECT_EQ(wedzarnia[QStringLiteral("PROTOKOL")].toInt(), 0);
  EXPECT_EQ(wedzarnia[QStringLiteral("Typ")].toString(), QStringLiteral("PVX - 5300"));
  // All 13 columns appear as keys even when empty. A null column is written as JSON null, not left
  // out, which is why Com above reads as null rather than undefined.
  EXPECT_EQ(wedzarnia.keys().size(), 13);
}

TEST_F(KwzStoreCli, UserPasswordFromStandardInput) {
  ASSERT_EQ(kwz({QStringLiteral("db"), QStringLiteral("init")}).status, 0);
  // The password is the line without its newline: verify below succeeds with "Sekret-1".
  KwzRun r = kwz({QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("Adm")}, "Sekret-1\n");
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  // The operator code "adm" does not match "Adm", so the change is refused with status 1.
  r = kwz({QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("adm")}, "x\n");
  EXPECT_EQ(r.status, 1) << "codes are exact";
  r = kwz({QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("Adm")}, "\n");
  EXPECT_EQ(r.status, 1) << "an empty password is refused";
  store::Database db(dir_.path(QStringLiteral("dane")));
  // The stored Haslo is checked only through passwords::verify, never compared to the typed text.
  const QString stored = db.scalar(QStringLiteral("SELECT Haslo FROM oper WHERE Kod_Oper = 'Adm'")).toString();
  EXPECT_TRUE(store::passwords::verify(QStringLiteral("Sekret-1"), stored));
}

TEST_F(KwzStoreCli, ProcessesThroughTheFilterAndTheirSamples) {
  ASSERT_EQ(kwz({QStringLiteral("db"), QStringLiteral("init")}).status, 0);
  // K1 gets identifier 1 and K2 gets 2; the pro_main rows below refer to them by these numbers.
  kwz({QStringLiteral("controller"), QStringLiteral("add"), QStringLiteral("--name"), QStringLiteral("K1")});
  kwz({QStringLiteral("controller"), QStringLiteral("add"), QStringLiteral("--name"), QStringLiteral("K2")});
  {
    store::Database db(dir_.path(QStringLiteral("dane")));
    db.exec(QStringLiteral("INSERT INTO pro_name VALUES ('12345678', 'Szynka')"));
    // Three processes. Lp 1 is on K1 at 23:59 on 1 March with product 12345678. Lp 2 is on K2, two
    // days earlier. Lp 3 is on K1 at midnight on 2 March, with a product that has no name and
    // program 0.
    db.exec(QStringLiteral(
        "INSERT INTO pro_main (Lp, Id_sterownika, DataGodzina, Id_procesu, NrProgramu, NumerKolejny, "
        "AlarmStatus, AlarmNumer, KoniecDT, Bits, ID_Mask) VALUES "
        "(1, 1, '2024-03-01 23:59:00.000', '12345678', 3, 17, 1, 0, '2024-03-02 04:00:00.000', 0, 'AAAAAAAA'), "
        "(2, 2, '2024-02-28 10:00:00.000', '12345678', 3, 5, 1, 0, NULL, 0, 'AAAAAAAA'), "
        "(3, 1, '2024-03-02 00:00:00.000', '11111111', 0, 18, 1, 0, NULL, 0, 'AAAAAAAA')"));
    // Two samples for Lp 1. The second falls after midnight, on 2 March.
    db.exec(
        QStringLiteral("INSERT INTO pro_data (Lp_main, DataGodz, NrCyklu, NrFazy, CzasCyklu, TempKomory, TempBatonu, "
                       "Wilgotn, ZadCzasCyklu, AlarmStatus) VALUES "
                       "(1, '2024-03-01 23:59:00.000', 1, 1, '00:00:00.000', 65.5, 20.0, 40, '01:30:00.000', 1), "
                       "(1, '2024-03-02 00:04:00.000', 1, 1, '00:05:00.000', 66.0, 21.5, 41, '01:30:00.000', 0)"));
  }
  KwzRun r = kwz({QStringLiteral("processes"), QStringLiteral("--json")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  QJsonArray all = r.json().array();
  ASSERT_EQ(all.size(), 3);
  // The listing is in DataGodzina order, so Lp 2 (28 February) comes first, then 1, then 3.
  EXPECT_EQ(all[0].toObject()[QStringLiteral("Lp")].toInt(), 2) << "date order";
  const QJsonObject p1 = all[1].toObject();
  // Milliseconds stored as ".000" are dropped from the printed times.
  EXPECT_EQ(p1[QStringLiteral("DataGodzina")].toString(), QStringLiteral("2024-03-01 23:59:00"));
  EXPECT_EQ(p1[QStringLiteral("KoniecDT")].toString(), QStringLiteral("2024-03-02 04:00:00"));
  // The process name is looked up from pro_name by product and the controller name from the
  // controller table. LiczbaProbek counts that process's pro_data rows.
  EXPECT_EQ(p1[QStringLiteral("nazwa_procesu")].toString(), QStringLiteral("Szynka"));
  EXPECT_EQ(p1[QStringLiteral("Nazwa_sterownika")].toString(), QStringLiteral("K1"));
  EXPECT_EQ(p1[QStringLiteral("NumerKolejny")].toInt(), 17);
  EXPECT_EQ(p1[QStringLiteral("LiczbaProbek")].toInt(), 2);
  EXPECT_TRUE(all[2].toObject()[QStringLiteral("KoniecDT")].isNull());

  struct Case {
    QStringList args;
    QList<int> lps;
  };
  // Traced against the three rows. The from/to pair on 1 March keeps only Lp 1, because Lp 3 at
  // 00:00 on 2 March falls outside that day. --to alone keeps 2 and 1. Product "1234" matches
  // nothing, so the identifier is matched whole, not as a prefix. The last case shows that the
  // options narrow together.
  const Case cases[] = {
      {{"--from", "2024-03-01", "--to", "2024-03-01"}, {1}},
      {{"--to", "2024-03-01"}, {2, 1}},
      {{"--controller", "1"}, {1, 3}},
      {{"--product", "1234"}, {}},
      {{"--program", "0"}, {3}},
      {{"--controller", "2", "--product", "12345678"}, {2}},
  };
  for (const Case& c : cases) {
    r = kwz(QStringList{QStringLiteral("processes"), QStringLiteral("--json")} + c.args);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QList<int> lps;
    for (const auto& p : r.json().array()) lps.append(p.toObject()[QStringLiteral("Lp")].toInt());
    EXPECT_EQ(lps, c.lps) << c.args.join(' ').toStdString();
  }
  // A date written as d.m.yyyy is an argument error (status 2); the filter takes yyyy-MM-dd.
  EXPECT_EQ(kwz({QStringLiteral("processes"), QStringLiteral("--from"), QStringLiteral("1.3.2024")}).status, 2);

  r = kwz({QStringLiteral("samples"), QStringLiteral("--process"), QStringLiteral("1"), QStringLiteral("--json")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const QJsonArray samples = r.json().array();
  ASSERT_EQ(samples.size(), 2);
  const QJsonObject s2 = samples[1].toObject();
  // A sample object carries 15 columns. Temp_Smoke was never inserted, so it comes out as null.
  EXPECT_EQ(s2.keys().size(), 15);
  EXPECT_EQ(s2[QStringLiteral("DataGodz")].toString(), QStringLiteral("2024-03-02 00:04:00"));
  EXPECT_EQ(s2[QStringLiteral("CzasCyklu")].toString(), QStringLiteral("00:05:00"));
  EXPECT_EQ(s2[QStringLiteral("ZadCzasCyklu")].toString(), QStringLiteral("01:30:00"));
  EXPECT_DOUBLE_EQ(s2[QStringLiteral("TempBatonu")].toDouble(), 21.5);
  EXPECT_TRUE(s2[QStringLiteral("Temp_Smoke")].isNull());
  // Samples come in ascending Lp order.
  EXPECT_LT(samples[0].toObject()[QStringLiteral("Lp")].toInt(), s2[QStringLiteral("Lp")].toInt());
  // Lp 3 exists but has no samples, so the answer is an empty array. A process that does not exist
  // is refused instead; see the test further down.
  r = kwz({QStringLiteral("samples"), QStringLiteral("--process"), QStringLiteral("3"), QStringLiteral("--json")});
  EXPECT_TRUE(r.json().array().isEmpty());
}

TEST_F(KwzStoreCli, ProcessesAndSamplesAsCsv) {
  ASSERT_EQ(kwz({QStringLiteral("db"), QStringLiteral("init")}).status, 0);
  kwz({QStringLiteral("controller"), QStringLiteral("add"), QStringLiteral("--name"), QStringLiteral("Wędzarnia")});
  kwz({QStringLiteral("controller"), QStringLiteral("add"), QStringLiteral("--name"), QStringLiteral("K2")});
  {
    store::Database db(dir_.path(QStringLiteral("dane")));
    // The name contains the CSV separator ';', so the export must quote it.
    db.exec(QStringLiteral("INSERT INTO pro_name VALUES ('12345678', 'Żeberka; pieczone')"));
    // Lp 2's product has no name and Lp 2 has no end time; both come out as empty fields in the
    // CSV.
    db.exec(QStringLiteral(
        "INSERT INTO pro_main (Lp, Id_sterownika, DataGodzina, Id_procesu, NrProgramu, KoniecDT, ID_Mask) VALUES "
        "(1, 1, '2024-03-01 08:00:00.000', '12345678', 3, '2024-03-01 12:30:00.000', 'AAAAAAAA'), "
        "(2, 2, '2024-03-02 08:00:00.000', '87654321', 0, NULL, 'AAAAAAAA')"));
    db.exec(
        QStringLiteral("INSERT INTO pro_data (Lp_main, DataGodz, NrCyklu, NrFazy, CzasCyklu, TempKomory, "
                       "TempBatonu, Wilgotn, ZadCzasCyklu, AlarmStatus) VALUES "
                       "(1, '2024-03-01 08:01:00.000', 1, 1, '00:01:00.000', 65.5, -300, 0, '01:30:00.000', 0)"));
  }
  // (The byte-order mark the output begins with is dropped by the decoding
  // of kwz's output here; the export's own test reads it.)
  KwzRun r = kwz({QStringLiteral("processes"), QStringLiteral("--csv")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  // Fields are separated by ';' and every line, the header included, ends in CRLF.
  EXPECT_EQ(r.out, QStringLiteral("Lp;Data, godzina;ID wyrobu;Nazwa procesu;Program;Sterownik;Koniec procesu\r\n"
                                  "1;2024-03-01 08:00:00;12345678;\"Żeberka; pieczone\";3;Wędzarnia;"
                                  "2024-03-01 12:30:00\r\n"
                                  "2;2024-03-02 08:00:00;87654321;;0;K2;\r\n"));
  r = kwz({QStringLiteral("processes"), QStringLiteral("--csv"), QStringLiteral("--program"), QStringLiteral("0")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  // A header plus Lp 2 only gives exactly two line ends.
  EXPECT_EQ(r.out.count(QStringLiteral("\r\n")), 2) << "the filter's options hold";
  EXPECT_TRUE(r.out.contains(QStringLiteral("\r\n2;"))) << r.out.toStdString();

  r = kwz({QStringLiteral("samples"), QStringLiteral("--process"), QStringLiteral("1"), QStringLiteral("--csv")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  // In the expected row, TempBatonu -300, Wilgotn 0 and AlarmStatus 0 come out as empty fields,
  // while TempKomory 65.5 is written with a decimal comma.
  EXPECT_EQ(r.out, QStringLiteral("Data, godzina;Faza;Cykl;Czas C.;T.Batonu;T.Komory;Wilgotn.;Zad.czas.C;"
                                  "Zad.T.Bat.;Zad.T.Kom.;Zad.Wilg.;Alarm\r\n"
                                  "2024-03-01 08:01:00;1;1;00:01:00;;65,5;;01:30:00;;;;\r\n"));
  // With a missing process the status is 1 and nothing is written to standard output, not even the
  // header.
  r = kwz({QStringLiteral("samples"), QStringLiteral("--process"), QStringLiteral("9"), QStringLiteral("--csv")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.isEmpty());
}

}  // namespace

namespace {

TEST_F(KwzStoreCli, EveryVerbButDbInitRefusesADirectoryWithoutADatabase) {
  // A mistyped --data must neither answer "no processes" from a new empty
  // database nor take a change meant for the station (a password set there
  // and said to be changed).
  const QString dump = dir_.path(QStringLiteral("zrzut.log"));
  // Neither this PDF nor the dump, nor the device directory "brak", exists. Each verb has to stop
  // at the missing database before it touches any of them.
  const QString pdf = dir_.path(QStringLiteral("wydruk.pdf"));
  const QList<QStringList> verbs{
      {"processes"},
      {"samples", "--process", "1"},
      {"controller", "list"},
      {"controller", "add", "--name", "Wędzarnia", "--com", "1", "--addr", "3"},
      {"user", "passwd", "Adm"},
      {"db", "check"},
      {"db", "functions"},
      {"import", "--controller", "1", dump},
      {"download", "--controller", "1", "--device", dir_.path(QStringLiteral("brak"))},
      {"print", "table", "--process", "1", "--pdf", pdf},
      {"print", "list", "--pdf", pdf},
      {"print", "chart", "--process", "1", "--pdf", pdf},
  };
  for (const QStringList& args : verbs) {
    SCOPED_TRACE(args.join(' ').toStdString());
    // Every verb is given a password line, so user passwd could go ahead if it failed to refuse.
    const KwzRun r = kwz(args, "nowe-haslo\n");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Brak bazy danych"))) << r.err.toStdString();
    // No verb may create the database file as a side effect of being refused.
    EXPECT_FALSE(QFileInfo::exists(dir_.path(QStringLiteral("dane/kwz.sqlite"))));
  }
}

TEST_F(KwzStoreCli, ControllerAddTakesOnlySpeedsThePortSetsAndTheClearBufferChoice) {
  ASSERT_EQ(kwz({QStringLiteral("db"), QStringLiteral("init")}).status, 0);
  // Every call uses the same valid port, address and protocol, so only the speed and clear-buffer
  // options decide the status.
  auto add = [&](const QString& name, QStringList more) {
    return kwz(QStringList{"controller", "add", "--name", name, "--com", "1", "--addr", "3", "--proto", "1"} + more);
  };
  // Speeds outside the accepted set are argument errors (status 2), and the message names the
  // accepted speeds, 9600 among them.
  for (const char* speed : {"1234", "14400", "31250"}) {
    const KwzRun r = add(QStringLiteral("K"), {"--speed", speed});
    EXPECT_EQ(r.status, 2) << speed;
    EXPECT_TRUE(r.err.contains(QStringLiteral("9600"))) << r.err.toStdString();
  }
  // --clear-buffer takes "no" but refuses "maybe"; left out, it defaults to clearing, as "Clears"
  // shows.
  EXPECT_EQ(add(QStringLiteral("K"), {"--speed", "9600", "--clear-buffer", "maybe"}).status, 2);
  ASSERT_EQ(add(QStringLiteral("Keeps"), {"--speed", "19200", "--clear-buffer", "no"}).status, 0);
  ASSERT_EQ(add(QStringLiteral("Clears"), {"--speed", "2400"}).status, 0);
  const KwzRun list = kwz({QStringLiteral("controller"), QStringLiteral("list"), QStringLiteral("--json")});
  ASSERT_EQ(list.status, 0);
  QMap<QString, QJsonObject> byName;
  for (const auto& c : list.json().array()) byName[c.toObject()["NazwaSterow"].toString()] = c.toObject();
  // The refused "K" attempts stored nothing, so only the two accepted controllers are listed.
  ASSERT_EQ(byName.size(), 2);
  EXPECT_EQ(byName["Keeps"]["KasujBufor"].toVariant().toBool(), false);
  EXPECT_EQ(byName["Keeps"]["Vtrans"].toInt(), 19200);
  EXPECT_EQ(byName["Clears"]["KasujBufor"].toVariant().toBool(), true);
}

TEST_F(KwzStoreCli, APasswordTypedOnATerminalIsNotEchoed) {
  ASSERT_EQ(kwz({QStringLiteral("db"), QStringLiteral("init")}).status, 0);
  int master = -1, slave = -1;
  // openpty gives a terminal pair. The child reads the slave side as its standard input, while its
  // output still goes to QProcess pipes. Only what the terminal driver echoes can therefore reach
  // the master side.
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const QString slavePath = QString::fromLocal8Bit(::ttyname(slave));
  QProcess p;
  p.setWorkingDirectory(dir_.path());
  p.setStandardInputFile(slavePath);
  p.start(testing_support::binary(QStringLiteral("cli/kwz")),
          {"user", "passwd", "Adm", "--data", dir_.path(QStringLiteral("dane"))});
  ASSERT_TRUE(p.waitForStarted());
  // Typed once the prompt stands, as a person would.
  for (int i = 0; i < 500 && !p.readAllStandardError().contains("Has"); ++i) p.waitForReadyRead(20);
  ASSERT_EQ(::write(master, "Tajne-77\n", 9), 9);
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0);
  ::close(slave);
  QByteArray screen;
  char buf[256];
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) screen.append(buf, n);
  ::close(master);
  // The screen may show the prompt's newline but none of the typed password.
  EXPECT_FALSE(screen.contains("Tajne")) << screen.toStdString();
  store::Database db(dir_.path(QStringLiteral("dane")));
  EXPECT_TRUE(store::passwords::verify(
      QStringLiteral("Tajne-77"), db.scalar(QStringLiteral("SELECT Haslo FROM oper WHERE Kod_Oper = 'Adm'")).toString()));
}

}  // namespace

namespace {

// A process that does not exist is said so in every form, not printed as
// one without samples.
TEST_F(KwzStoreCli, SamplesOfAProcessThatDoesNotExistAreRefused) {
  ASSERT_EQ(kwz({QStringLiteral("db"), QStringLiteral("init")}).status, 0);
  // Plain, JSON and CSV output. The empty string stands for no option, since *form is false for
  // "".
  for (const char* form : {"", "--json", "--csv"}) {
    SCOPED_TRACE(form);
    QStringList args{QStringLiteral("samples"), QStringLiteral("--process"), QStringLiteral("999")};
    if (*form) args << QString::fromLatin1(form);
    const KwzRun r = kwz(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Brak procesu nr 999"))) << r.err.toStdString();
    // Not even "[]" or a CSV header may be printed before the refusal.
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  }
}

// A table that does not match what the program expects (hand-edited, or
// from another version) makes the store throw in the middle of a verb: the
// verb ends with the store's message and status 1, not with an abort.
TEST_F(KwzStoreCli, AStoreErrorInAVerbEndsWithItsMessage) {
  ASSERT_EQ(kwz({QStringLiteral("db"), QStringLiteral("init")}).status, 0);
  {
    store::Database db(dir_.path(QStringLiteral("dane")));
    // With Id_procesu renamed, the processes query names a column that no longer exists, and the
    // store throws in the middle of the verb.
    db.exec(QStringLiteral("ALTER TABLE pro_main RENAME COLUMN Id_procesu TO Inny"));
    db.exec(QStringLiteral("INSERT INTO pro_main (Lp, DataGodzina) VALUES (1, '2024-03-01 08:00:00')"));
  }
  for (const QStringList& args : {QStringList{"processes"}, QStringList{"processes", "--csv"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const KwzRun r = kwz(args);
    EXPECT_EQ(r.status, 1);
    // The message names the missing column, and no "terminate" text appears, which an uncaught
    // exception in the C++ runtime would print.
    EXPECT_TRUE(r.err.contains(QStringLiteral("Id_procesu"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("terminate"))) << r.err.toStdString();
  }
}

}  // namespace

namespace {

// Process names by product identifier and by program number, as the names
// window keeps them; a name given again replaces the stored one.
TEST_F(KwzStoreCli, NameAddAndList) {
  ASSERT_EQ(kwz({QStringLiteral("db"), QStringLiteral("init")}).status, 0);
  // Status 0 for accepted names and 2 for argument errors. The refused cases show that exactly one
  // of --product and --program is needed, that a name is required, and the limits: a 21-character
  // identifier, a 101-character name and program 40000 are all refused.
  const struct Case {
    const char* what;
    QStringList args;
    int status;
  } cases[] = {
      {"by product", {"name", "add", "--product", "10020301", "--name", "Szynka wędzona"}, 0},
      {"by program", {"name", "add", "--program", "4", "--name", "Wędzenie na gorąco"}, 0},
      {"the same product again", {"name", "add", "--product", "10020301", "--name", "Szynka wiejska"}, 0},
      {"neither", {"name", "add", "--name", "X"}, 2},
      {"both", {"name", "add", "--product", "1", "--program", "1", "--name", "X"}, 2},
      {"no name", {"name", "add", "--product", "1"}, 2},
      {"identifier too long", {"name", "add", "--product", QString(21, QLatin1Char('1')), "--name", "X"}, 2},
      {"name too long", {"name", "add", "--program", "1", "--name", QString(101, QLatin1Char('x'))}, 2},
      {"program out of range", {"name", "add", "--program", "40000", "--name", "X"}, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const KwzRun r = kwz(k.args);
    EXPECT_EQ(r.status, k.status) << r.err.toStdString();
  }
  const KwzRun r = kwz({QStringLiteral("name"), QStringLiteral("list"), QStringLiteral("--json")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  // The repeated product keeps only the later name. Products and programs are listed apart, under
  // their own keys.
  EXPECT_EQ(r.json().object(),
            (QJsonObject{{QStringLiteral("products"),
                          QJsonArray{QJsonObject{{QStringLiteral("product"), QStringLiteral("10020301")},
                                                 {QStringLiteral("name"), QStringLiteral("Szynka wiejska")}}}},
                         {QStringLiteral("programs"),
                          QJsonArray{QJsonObject{{QStringLiteral("program"), 4},
                                                 {QStringLiteral("name"), QStringLiteral("Wędzenie na gorąco")}}}}}));
}

}  // namespace

namespace {

// The status of each table in a `kwz db verify --json` answer.
QMap<QString, QJsonObject> verifiedTables(const KwzRun& r) {
  // Keyed by table name, so tests look up a table's entry directly.
  QMap<QString, QJsonObject> out;
  for (const auto& t : r.json().object()[QStringLiteral("tables")].toArray())
    out.insert(t.toObject()[QStringLiteral("table")].toString(), t.toObject());
  return out;
}

TEST_F(KwzStoreCli, DbVerifyFindsADroppedIndexAndRebuildRepairsIt) {
  ASSERT_EQ(kwz({QStringLiteral("db"), QStringLiteral("init")}).status, 0);
  {
    store::Database db(dir_.path(QStringLiteral("dane")));
    // Dropping the logger's ind_nazwa index lets two rows with the same name in. The rebuild later
    // refuses one of them, so the index kept names unique.
    db.exec(QStringLiteral("DROP INDEX %1")
                .arg(store::quoted(store::physicalIndexName(QStringLiteral("logger"), QStringLiteral("ind_nazwa")))));
    db.exec(QStringLiteral("INSERT INTO logger (NazwaSterow) VALUES ('Wędzarnia 1'), ('Wędzarnia 1')"));
    // Closed before kwz opens the same files.
    db.closeConnection();
  }
  const QStringList verify{QStringLiteral("db"), QStringLiteral("verify"), QStringLiteral("--json")};
  KwzRun r = kwz(verify);
  // Any bad table makes verify end with status 1 and "ok" false. Only logger is marked (status 1),
  // while pro_data stays 0.
  EXPECT_EQ(r.status, 1) << r.err.toStdString();
  auto tables = verifiedTables(r);
  ASSERT_EQ(tables.size(), 25) << r.out.toStdString();
  EXPECT_FALSE(r.json().object()[QStringLiteral("ok")].toBool());
  EXPECT_EQ(tables[QStringLiteral("logger")][QStringLiteral("status")].toInt(), 1);
  EXPECT_EQ(tables[QStringLiteral("pro_data")][QStringLiteral("status")].toInt(), 0);

  r = kwz(verify + QStringList{QStringLiteral("--rebuild")});
  EXPECT_EQ(r.status, 0) << r.err.toStdString() << r.out.toStdString();
  tables = verifiedTables(r);
  const QJsonObject logger = tables[QStringLiteral("logger")];
  EXPECT_TRUE(logger[QStringLiteral("rebuilt")].toBool());
  // The rebuild restores the index, moves the duplicate row it refuses into logger_keyviol and
  // verifies the table again ("after").
  EXPECT_EQ(logger[QStringLiteral("rebuild")].toObject()[QStringLiteral("rowsRefused")].toInt(), 1);
  EXPECT_EQ(logger[QStringLiteral("rebuild")].toObject()[QStringLiteral("sideTable")].toString(),
            QStringLiteral("logger_keyviol"));
  EXPECT_EQ(logger[QStringLiteral("after")].toObject()[QStringLiteral("status")].toInt(), 0);
  // The users' table is verified, never rebuilt.
  EXPECT_FALSE(tables[QStringLiteral("oper")][QStringLiteral("rebuilt")].toBool());

  r = kwz({QStringLiteral("db"), QStringLiteral("verify")});
  EXPECT_EQ(r.status, 0) << r.out.toStdString();
  // The text form prints one tab-separated line per table: name, status, then "ok".
  EXPECT_TRUE(r.out.contains(QStringLiteral("logger\t0\tok"))) << r.out.toStdString();
}

}  // namespace
