/*
 * Lists the archived periods found in an archive directory, followed by an entry for the current
 * period, and lets the user pick one. periodsIn() scans for matching folders and turns each name
 * into a date range through periodText(). The dialog fills its list on the first show through
 * fill(). periods_ and the list rows stay in the same order, so chosen() can index periods_ by the
 * current row. The open button is enabled only while some row is current.
 */
#include "shell/tform_archiw_wybierz.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/dialogs.h"

namespace shell {

QString TForm_Archiw_wybierz::currentPeriodText() { return QStringLiteral(" Aktualny okres "); }

QString TForm_Archiw_wybierz::noArchivesText() { return QStringLiteral("Brak zbiorów archiwum w podanym katalogu !"); }

QString TForm_Archiw_wybierz::periodText(const QString& folder) {
  // Characters 9-14 and 16-21, counted from 1.
  auto date = [&folder](int at) -> QString {
    const QString d = folder.mid(at, 6);
    // A name too short to reach six characters at `at` makes mid() return fewer characters, so it
    // yields no date.
    if (d.size() != 6) return {};
    for (const QChar c : d)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
    const QString century = d[0] == QLatin1Char('9') ? QStringLiteral("19") : QStringLiteral("20");
    return d.mid(4, 2) + QLatin1Char('.') + d.mid(2, 2) + QLatin1Char('.') + century + d.left(2);
  };
  const QString from = date(8), to = date(15);
  // Both dates must parse; one bad half drops the whole folder from the list.
  if (from.isEmpty() || to.isEmpty()) return {};
  return QStringLiteral(" %1 .. %2 ").arg(from, to);
}

QList<TForm_Archiw_wybierz::Period> TForm_Archiw_wybierz::periodsIn(const QString& archiveDir) {
  QList<Period> out;
  // A blank or all-space directory is not scanned, so the list then holds only the current period.
  if (!archiveDir.trimmed().isEmpty()) {
    // Only directories whose names start with "brevaldm" are taken, sorted by name. Since the
    // dates in the name are yymmdd, this is date order within one century.
    const QStringList folders =
        QDir(archiveDir).entryList({QStringLiteral("brevaldm*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& f : folders) {
      // An archive still being made (or cut off) is no period to open.
      if (f.endsWith(QLatin1String(".part"))) continue;
      const QString text = periodText(f);
      if (!text.isEmpty()) out.append({text, f});
    }
  }
  // The current period is always appended last, and its empty folder is how callers tell it apart.
  out.append({currentPeriodText(), {}});
  return out;
}

TForm_Archiw_wybierz::TForm_Archiw_wybierz(const QString& archiveDir, QWidget* parent)
    : QDialog(parent), archiveDir_(archiveDir) {
  setObjectName(QStringLiteral("Form_Archiw_wybierz"));
  setWindowTitle(QStringLiteral("Wybierz okres z archiwum"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Lista dostępnych okresów archiwalnych:"), this));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("ListBox1"));
  layout->addWidget(list_, 1);
  auto* buttons = new QHBoxLayout;
  open_ = new QPushButton(QStringLiteral("Otwórz"), this);
  open_->setObjectName(QStringLiteral("bt_Otworz"));
  open_->setEnabled(false);
  auto* cancel = new QPushButton(QStringLiteral("Anuluj"), this);
  cancel->setObjectName(QStringLiteral("bt_Anuluj"));
  buttons->addStretch();
  buttons->addWidget(open_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { open_->setEnabled(row >= 0); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  connect(open_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(340, 280);
}

void TForm_Archiw_wybierz::showEvent(QShowEvent* e) {
  // filled_ makes the scan happen only on the first show; showing the dialog again keeps the old
  // list.
  if (!filled_) fill();
  QDialog::showEvent(e);
}

void TForm_Archiw_wybierz::fill() {
  filled_ = true;
  periods_ = periodsIn(archiveDir_);
  list_->clear();
  for (const Period& p : periods_) list_->addItem(p.text);
  // No row is current after filling, so "Otwórz" stays disabled until the user picks a row.
  list_->setCurrentRow(-1);
  open_->setEnabled(false);
  // A size of 1 means the list holds only the current-period entry, so no archive was found.
  if (periods_.size() == 1) Dialogs::current().warning(noArchivesText());
}

void TForm_Archiw_wybierz::choose(int row) { list_->setCurrentRow(row); }

bool TForm_Archiw_wybierz::openEnabled() const { return open_->isEnabled(); }

std::optional<TForm_Archiw_wybierz::Period> TForm_Archiw_wybierz::chosen() const {
  const int row = list_->currentRow();
  // A row of -1 (nothing chosen) or a row past periods_ gives no period.
  if (row < 0 || row >= periods_.size()) return std::nullopt;
  return periods_[row];
}

}  // namespace shell
