#pragma once

#include <QWidget>

namespace shell {

// The start window shown while the program starts: borderless, above the
// other windows, centred on the screen, with the product name and version.
// Controls: "L_produkt" (the product name), "L_wersja" (" Wersja 1.18 ").
class TFormOknoStartowe final : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kVersion = "1.18";

  explicit TFormOknoStartowe(QWidget* parent = nullptr);

  // Centred on the screen it is on (the primary one before it is shown).
  void centre();
};

}  // namespace shell
