/*
 * Builds the about dialog from fixed texts, the version constant and one contact address. The
 * address comes from the constructor or, when that is empty, from the INI setting, and falls back
 * to kDefaultContact. It is shown as a rich-text link whose target is mailUrl(). Activating the
 * link calls openContact(), which hands that same URL to the desktop's mail handler.
 */
#include "shell/taboutbox.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace shell {

TAboutBox::TAboutBox(QWidget* parent, const QString& contact)
    : QDialog(parent), contact_(contact.isEmpty() ? contactSetting() : contact) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("o programie ..."));

  const auto label = [this](const QString& name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignHCenter);
    return l;
  };
  auto* product = label(QStringLiteral("ProductName"), QStringLiteral("KWZ - nadzór komór obróbki termicznej"));
  QFont big = product->font();
  // The product name alone is four points larger than the label's default font, and bold.
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  product->setFont(big);
  auto* version = label(QStringLiteral("Version"), versionText());
  auto* maker = label(QStringLiteral("Maker"), QStringLiteral("Zespół KWZ"));
  // The label is rich text, so the encoded URL and the shown address are both HTML-escaped.
  // Otherwise a '<' or '"' in the setting would break the anchor.
  auto* mail = label(QStringLiteral("Contact"),
                     QStringLiteral("<a href=\"%1\">%2</a>")
                         .arg(mailUrl().toString(QUrl::FullyEncoded).toHtmlEscaped(), contact_.toHtmlEscaped()));
  mail->setTextFormat(Qt::RichText);
  mail->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // The activated href string is ignored: the lambda calls openContact(), which builds mailUrl()
  // again from contact_.
  connect(mail, &QLabel::linkActivated, this, [this] { openContact(); });

  auto* ok = new QPushButton(QStringLiteral("Zamknij"), this);
  ok->setObjectName(QStringLiteral("OKButton"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  for (QLabel* l : {product, version, maker, mail}) layout->addWidget(l);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addStretch();
  layout->addLayout(row);
}

QString TAboutBox::versionText() { return QStringLiteral(" Wersja %1 ").arg(QLatin1String(kVersion)); }

QString TAboutBox::contactSetting(const QString& iniPath) {
  const QSettings ini(iniPath, QSettings::IniFormat);
  // A missing key and a key holding only spaces both come out empty after trimmed(), so both get
  // the default.
  const QString address = ini.value(QStringLiteral("OProgramie/Kontakt")).toString().trimmed();
  return address.isEmpty() ? QString::fromLatin1(kDefaultContact) : address;
}

QUrl TAboutBox::mailUrl() const {
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  // Taken as a plain path: a "?" or "&" in the setting is encoded, never
  // read as a subject, a copy or an attachment.
  url.setPath(contact_, QUrl::DecodedMode);
  return url;
}

void TAboutBox::openContact() const { QDesktopServices::openUrl(mailUrl()); }

}  // namespace shell
