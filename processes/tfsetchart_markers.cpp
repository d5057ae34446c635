/*
 * Maps the one-byte marker codes stored in settings rows to the Unicode symbols shown and printed
 * for them, all through one table of 64 pairs. storedCodes lists the codes for the settings window
 * and symbolOf searches the same table, so every listed code has a symbol.
 */
#include "processes/tfsetchart_markers.h"

#include <array>
#include <utility>

namespace processes::markers {

namespace {

// Stored code of the old symbol font (code page 1252 byte) and the symbol
// that looks the same.
constexpr std::array<std::pair<unsigned char, char16_t>, 64> kTable{{
    {'n', u'■'},  {'o', u'□'},  {'l', u'●'},  {'m', u'❍'},  {'p', u'◻'},  {'q', u'❑'},  {'r', u'❒'},  {'t', u'⧫'},
    {'u', u'◆'},  {'v', u'❖'},  {'x', u'⌧'},  {'z', u'⌘'},  {'{', u'❀'},  {'|', u'✿'},  {'}', u'❝'},  {'~', u'❞'},
    {0xA1, u'○'}, {0xA4, u'◉'}, {0xA5, u'◎'}, {0xA7, u'▪'}, {0xAA, u'✦'}, {0xAB, u'★'}, {0xAC, u'✶'}, {0xAD, u'✴'},
    {0xAE, u'✹'}, {0xAF, u'✵'}, {0xB5, u'✪'}, {0xB6, u'✰'}, {0xA2, u'◯'}, {0xA8, u'◼'}, {0x81, u'①'}, {0x82, u'②'},
    {0x83, u'③'}, {0x84, u'④'}, {0x85, u'⑤'}, {0x86, u'⑥'}, {0x87, u'⑦'}, {0x88, u'⑧'}, {0x89, u'⑨'}, {0x8A, u'⑩'},
    {0x8C, u'❶'}, {0x8D, u'❷'}, {0x8E, u'❸'}, {0x8F, u'❹'}, {0x90, u'❺'}, {0x91, u'❻'}, {0x92, u'❼'}, {0x93, u'❽'},
    {0x94, u'❾'}, {0x95, u'❿'}, {'J', u'☺'},  {'L', u'☹'},  {'N', u'☠'},  {'Q', u'✈'},  {'R', u'☼'},  {'T', u'❄'},
    {'V', u'✞'},  {'X', u'✠'},  {'Y', u'✡'},  {'Z', u'☪'},  {'[', u'☯'},  {']', u'☸'},  {'A', u'✌'},  {'F', u'☞'},
}};

// The byte becomes one QChar of the same numeric value. symbolOf compares against these same
// values, so each listed code finds its symbol again.
QString codeText(unsigned char c) { return QString(QChar(c)); }

}  // namespace

// Table order is kept, so list position i is table entry i.
QStringList storedCodes() {
  QStringList out;
  for (const auto& [code, symbol] : kTable) out.append(codeText(code));
  return out;
}

QString symbolOf(const QString& stored) {
  // Only a one-character string is looked up. An empty string, a longer text or an unknown code
  // comes back unchanged, e.g. "n" gives its table symbol but "nn" stays "nn".
  if (stored.size() == 1)
    for (const auto& [code, symbol] : kTable)
      if (stored.at(0).unicode() == code) return QString(QChar(symbol));
  return stored;
}

}  // namespace processes::markers
