// The canvas routines on an image: lines written with a line feed one under
// another never touch, whatever their letters.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "reports/canvas.h"

namespace {

// The first and last rows of ink of one text written at `y` (300 dpi).
std::pair<int, int> inkRows(const QString& family, const QString& text, int y) {
  QImage image(600, 400, QImage::Format_RGB32);
  image.setDotsPerMeterX(11811);
  image.setDotsPerMeterY(11811);
  image.fill(Qt::white);
  QPainter painter(&image);
  reports::Canvas c(painter, {300, 300});
  painter.setFont(reports::makeFont(family, 9));
  c.writeLeft(text, c.x(2), y);
  painter.end();
  int first = -1, last = -1;
  for (int row = 0; row < image.height(); ++row)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, row)) < 128) {
        if (first < 0) first = row;
        last = row;
        break;
      }
  return {first, last};
}

// A line with descenders and one of capitals with accents, fed one under
// the other: the second one's ink starts below the first one's.
TEST(CanvasTest, LinesFedOneUnderAnotherDoNotTouch) {
  for (const char* family : {"Times New Roman", "Arial"}) {
    SCOPED_TRACE(family);
    QImage scratch(10, 10, QImage::Format_RGB32);
    scratch.setDotsPerMeterX(11811);
    scratch.setDotsPerMeterY(11811);
    QPainter painter(&scratch);
    reports::Canvas c(painter, {300, 300});
    painter.setFont(reports::makeFont(QString::fromLatin1(family), 9));
    const int first = c.y(5);
    int second = first;
    c.writeLeft(QStringLiteral("gjąpy"), 0, second, true);
    painter.end();
    const auto upper = inkRows(QString::fromLatin1(family), QStringLiteral("gjąpy"), first);
    const auto lower = inkRows(QString::fromLatin1(family), QStringLiteral("ŻÓŁĆX"), second);
    ASSERT_GE(upper.first, 0);
    ASSERT_GE(lower.first, 0);
    EXPECT_LT(upper.second, lower.first);
  }
}

}  // namespace
