/*
 * Draws relay pictures in code from their names. A fixed table of boards gives each controller
 * model its relay count, name prefix, symbol and frame tint. RelayLayoutOf maps a type text to a
 * board, and RelayPictureName builds a name from a prefix, a number and a state. RelayImage parses
 * such a name back into a board, a relay and a state, then paints a rounded frame, the board's
 * symbol in the upper part and the relay number below it. RelayPicture hands the same image on as
 * a pixmap.
 */
#include "controllers/relaypainter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>

#include "link/controllertypes.h"

namespace controllers {

namespace {

// How a board's relays are drawn: the big chamber controllers switch
// contactor coils, the small ones dry contacts, the tumbler its lamps.
enum class Symbol { Coil, Contact, Lamp };

struct Board {
  const char* model;
  int count;
  const char* prefix;
  Symbol symbol;
  QRgb frame;  // a tint of the frame, so that two boards side by side differ
};

// Searched both by model word and by prefix. The prefixes all differ and none begins another, so
// parse can match a name to at most one board.
constexpr std::array<Board, 11> kBoards{{
    {"tdz6000", 24, "TDZ_", Symbol::Coil, 0xff7a4a1e},
    {"pvx5300", 24, "5300_", Symbol::Coil, 0xff1e4a7a},
    {"pvx6741", 24, "6741_", Symbol::Coil, 0xff2a5f8f},
    {"pfb862", 24, "862_", Symbol::Coil, 0xff5a3a7a},
    {"pv900kor", 24, "900K_", Symbol::Coil, 0xff6a5a1a},
    {"pvx372", 12, "372_", Symbol::Contact, 0xff1e6a5a},
    {"pvx258r", 12, "258_", Symbol::Contact, 0xff2a7a4a},
    {"pvn417", 8, "417_", Symbol::Lamp, 0xff7a1e4a},
    {"pvx093r", 8, "093_", Symbol::Contact, 0xff4a4a7a},
    {"pvx914", 8, "914_", Symbol::Contact, 0xff3a6a7a},
    {"pvx084r", 4, "084_", Symbol::Contact, 0xff5a5a5a},
}};

// Exact, case-sensitive match of the model word; nullptr for a model the table lacks.
const Board* boardOfModel(const QString& model) {
  for (const Board& b : kBoards)
    if (model == QLatin1String(b.model)) return &b;
  return nullptr;
}

// A type text that the link's type table knows is first turned into that entry's model word.
// Anything else is tried as a bare model word, so a spelled type and "pvx5300" reach the same
// board.
const Board* boardOfTypeText(const QString& typeText) {
  const int index = kwzlink::TypeIndex(typeText);
  if (index >= 0)
    return boardOfModel(QLatin1String(kwzlink::ControllerTypeTable()[static_cast<std::size_t>(index)].modelWord));
  return boardOfModel(typeText);
}

struct ParsedName {
  const Board* board = nullptr;
  int relay = 0;
  bool on = false;
};

// Splits at the last underscore. The part after it must be exactly "0" or "1", and the part before
// it a board prefix plus a relay number from 1 to that board's count. E.g. "372_12_1" gives
// pvx372, relay 12, on, while "372_13_1" fails the count and returns a null board.
ParsedName parse(const QString& name) {
  ParsedName out;
  const qsizetype cut = name.lastIndexOf(QLatin1Char('_'));
  // No underscore (-1), or one at index 0, leaves no head to match.
  if (cut <= 0) return out;
  const QString state = name.mid(cut + 1);
  if (state != QLatin1String("0") && state != QLatin1String("1")) return out;
  const QString head = name.left(cut);
  for (const Board& b : kBoards) {
    const QLatin1String prefix(b.prefix);
    if (!head.startsWith(prefix)) continue;
    const QString number = head.mid(prefix.size());
    // Only plain digits: "TDZ_+3" or "TDZ_03" are not names the view makes.
    if (number.isEmpty() || number.startsWith(QLatin1Char('0'))) continue;
    if (!std::all_of(number.cbegin(), number.cend(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
      continue;
    bool ok = false;
    const int relay = number.toInt(&ok);
    // toInt also fails for a digit run too long for int; a number out of the board's range goes on
    // to the next board.
    if (!ok || relay < 1 || relay > b.count) continue;
    out.board = &b;
    out.relay = relay;
    out.on = state == QLatin1String("1");
    return out;
  }
  return out;
}

const QColor kOnFill(0x3c, 0xd0, 0x4a);
const QColor kOnInk(0x0a, 0x3a, 0x10);
const QColor kOffFill(0xd4, 0xd4, 0xd4);
const QColor kOffInk(0x70, 0x70, 0x70);

// The symbol in the upper part of the picture, within `area`.
void drawSymbol(QPainter& p, Symbol symbol, bool on, const QRectF& area) {
  const QColor ink = on ? kOnInk : kOffInk;
  // The line width is a tenth of the area's height, and never under one pixel.
  QPen pen(ink, std::max(1.0, area.height() / 10.0));
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  const QPointF c = area.center();
  const double w = area.width();
  const double h = area.height();
  switch (symbol) {
    case Symbol::Coil: {
      // A coil: a box on its two leads, the diagonal of a relay coil inside.
      const QRectF box(c.x() - w * 0.22, c.y() - h * 0.32, w * 0.44, h * 0.64);
      p.drawLine(QPointF(area.left(), c.y()), QPointF(box.left(), c.y()));
      p.drawLine(QPointF(box.right(), c.y()), QPointF(area.right(), c.y()));
      if (on) p.setBrush(QColor(0xff, 0xff, 0xff, 110));
      p.drawRect(box);
      p.drawLine(box.bottomLeft(), box.topRight());
      break;
    }
    case Symbol::Contact: {
      // A make contact: the blade lies on the second terminal when on.
      const QPointF a(c.x() - w * 0.22, c.y() + h * 0.18);
      const QPointF b(c.x() + w * 0.22, c.y() + h * 0.18);
      p.drawLine(QPointF(area.left(), a.y()), a);
      p.drawLine(b, QPointF(area.right(), b.y()));
      // When on, the blade ends just past the second terminal. When off, it rises to the top of
      // the symbol, leaving the gap open.
      const QPointF tip = on ? QPointF(b.x() + w * 0.04, b.y()) : QPointF(b.x(), c.y() - h * 0.32);
      p.drawLine(a, tip);
      p.setBrush(ink);
      p.drawEllipse(a, w * 0.04, w * 0.04);
      p.drawEllipse(b, w * 0.04, w * 0.04);
      break;
    }
    case Symbol::Lamp: {
      // A signal lamp: a circle with a cross, filled with light when on.
      const double r = std::min(w, h) * 0.34;
      if (on) p.setBrush(QColor(0xf6, 0xf0, 0x60));
      p.drawEllipse(c, r, r);
      // 0.7071 is about 1/sqrt(2), which puts the ends of the cross on the circle at 45 degrees.
      const double d = r * 0.7071;
      p.drawLine(QPointF(c.x() - d, c.y() - d), QPointF(c.x() + d, c.y() + d));
      p.drawLine(QPointF(c.x() - d, c.y() + d), QPointF(c.x() + d, c.y() - d));
      break;
    }
  }
}

}  // namespace

// An unknown type gives the default layout: count 0 and an empty prefix.
RelayLayout RelayLayoutOf(const QString& typeText) {
  const Board* b = boardOfTypeText(typeText);
  if (!b) return {};
  return {b->count, QLatin1String(b->prefix)};
}

// No range check is made here. E.g. "TDZ_", 3 and on give "TDZ_3_1"; RelayImage decides whether
// such a name draws.
QString RelayPictureName(const QString& prefix, int relay, bool on) {
  return prefix + QString::number(relay) + (on ? QLatin1String("_1") : QLatin1String("_0"));
}

QImage RelayImage(const QString& name, QSize size) {
  const ParsedName parsed = parse(name);
  // A name that parse rejects, or an empty size, yields the null image that callers test for.
  if (!parsed.board || size.isEmpty()) return {};
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Inset by half a pixel so the frame stroke lies inside the image instead of being half cut off
  // at its edge.
  const QRectF all = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = std::min(all.width(), all.height()) * 0.15;

  p.setPen(QPen(QColor::fromRgba(parsed.board->frame), std::max(1.0, all.height() / 20.0)));
  p.setBrush(parsed.on ? kOnFill : kOffFill);
  p.drawRoundedRect(all, radius, radius);

  const double inset = all.width() * 0.12;
  const QRectF symbolArea(all.left() + inset, all.top() + all.height() * 0.08, all.width() - 2 * inset,
                          all.height() * 0.46);
  drawSymbol(p, parsed.board->symbol, parsed.on, symbolArea);

  QFont font;
  font.setBold(true);
  // The number takes about a third of the height, at least 6 pixels. At 40 x 40, all is 39 high,
  // and 39 * 0.36 gives 14 pixels.
  font.setPixelSize(std::max(6, static_cast<int>(all.height() * 0.36)));
  p.setFont(font);
  // The number is drawn in dark green ink when the relay is on, and in black when it is off.
  p.setPen(parsed.on ? kOnInk : Qt::black);
  const QRectF numberArea(all.left(), all.top() + all.height() * 0.54, all.width(), all.height() * 0.44);
  p.drawText(numberArea, Qt::AlignCenter, QString::number(parsed.relay));
  p.end();
  return image;
}

// A null image passes through as a null pixmap.
QPixmap RelayPicture(const QString& name, QSize size) {
  const QImage image = RelayImage(name, size);
  if (image.isNull()) return {};
  return QPixmap::fromImage(image);
}

}  // namespace controllers
