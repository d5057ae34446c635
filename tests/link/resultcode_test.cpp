// Every result code and the Polish text the windows show for it.
#include "link/resultcode.h"

#include <gtest/gtest.h>

#include "tests/link/qtprint.h"

using namespace kwzlink;

// Codes with no text of their own, including 8 and negative codes other than -1, fall back to the
// generic numbered error text. Several codes share noLink, inUse or missing.
TEST(ResultTextTest, EveryCodeOfTheTable) {
  const QString noLink = QStringLiteral("brak połączenia");
  const QString inUse = QStringLiteral("Wybrany port komunikacyjny jest już używany");
  const QString missing = QStringLiteral("Wybrany port komunikacyjny nie istnieje w tym systemie");
  const struct {
    ResultCode code;
    QString text;
  } cases[] = {
      {-1, QString()},
      {0, QStringLiteral("Transmisja poprawna")},
      {1, inUse},
      {2, noLink},
      {3, noLink},
      {4, noLink},
      {5, QStringLiteral("Błąd nr  (5)")},
      {6, QStringLiteral("Błąd nr  (6)")},
      {7, QStringLiteral("Błąd nr  (7)")},
      {9, noLink},
      {49, QStringLiteral("Błąd nr  (49)")},
      {100, QStringLiteral("Proszę czekać ...")},
      {200, noLink},
      {201, QStringLiteral("Przerwano transmisję z urządzeniem")},
      {210, QStringLiteral("Błąd nr  (210)")},
      {212, missing},
      {214, inUse},
      {216, QStringLiteral("Błąd I/O")},
      {300, missing},
      {301, QStringLiteral("Błąd nr  (301)")},
      {320, QStringLiteral("Nieznane urządzenie")},
      {330, QStringLiteral("Nie można wykonać. Urządzenie w trakcie procesu.")},
      {8, QStringLiteral("Błąd nr  (8)")},
      {-7, QStringLiteral("Błąd nr  (-7)")},
  };
  // Streaming the code labels each failure with the case it came from.
  for (const auto& c : cases) EXPECT_EQ(ResultText(c.code), c.text) << c.code;
  // -1 is checked apart from the table: its text must be empty, not just equal to a null QString.
  EXPECT_TRUE(ResultText(-1).isEmpty());
}

// The boundary lies between 201 and 210: 201 is an interrupted transfer, while 210 and 300 count
// as port failures.
TEST(ResultTextTest, PortFailuresStartAt210) {
  EXPECT_FALSE(rc::isPortFailure(201));
  EXPECT_TRUE(rc::isPortFailure(210));
  EXPECT_TRUE(rc::isPortFailure(300));
}
