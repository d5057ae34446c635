#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

namespace shell {

// "o programie ...": the product, its version, who makes it and where to
// write. Controls: ProductName, Version, Maker, Contact (opens the mail
// program), OKButton ("Zamknij").
class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kVersion = "1.18";
  static constexpr const char* kDefaultContact = "kwz@example.org";

  // `contact` empty: the address kept in "wkwz.ini", [OProgramie] Kontakt.
  explicit TAboutBox(QWidget* parent = nullptr, const QString& contact = {});

  // " Wersja 1.18 " (the main window's caption uses it too).
  static QString versionText();
  static QString contactSetting(const QString& iniPath = QStringLiteral("wkwz.ini"));

  const QString& contact() const { return contact_; }
  // "mailto:" + the address; the address can add no header of its own.
  QUrl mailUrl() const;
  void openContact() const;

 private:
  QString contact_;
};

}  // namespace shell
