/*
 * A chooser that lists the NazwaSterow of every Tab_logger row. It refills when shown, and again
 * on activation while nothing is picked. Dalej finds the picked row by name and loads it into the
 * current controller, and the dialog is accepted only after both succeed. chooseController keeps a
 * single instance in a static QPointer and runs it modally.
 */
#include "controllers/tfrm_wybierzkvl.h"

#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/dialogs.h"
#include "controllers/loadcurrentcontroller.h"
#include "shell/session.h"
#include "shell/storestep.h"
#include "store/module/datamodule1.h"

namespace controllers {

TFrm_WybierzKVL::TFrm_WybierzKVL(store::TDataModule1& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName(QStringLiteral("Frm_WybierzKVL"));
  setWindowTitle(QStringLiteral("Wybierz urządzenie"));
  names_ = new QComboBox(this);
  names_->setObjectName(QStringLiteral("ComboBox_Sterownik"));
  names_->setEditable(false);
  next_ = new QPushButton(QStringLiteral("Dalej"), this);
  next_->setObjectName(QStringLiteral("Button_Dalej"));
  next_->setDefault(true);
  next_->setEnabled(false);
  // Dalej can be pressed only while a name is picked.
  connect(names_, &QComboBox::currentIndexChanged, this, [this](int i) { next_->setEnabled(i >= 0); });
  connect(next_, &QPushButton::clicked, this, [this] { proceed(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(names_);
  layout->addWidget(next_, 0, Qt::AlignRight);
  resize(320, 100);
}

void TFrm_WybierzKVL::refill() {
  store::Dataset& t = *dm_.Tab_logger;
  QStringList list;
  shell::storeStep([&] {
    if (!t.active()) t.open();
    // Reads every row, 0 to recordCount, in the table's order.
    const std::vector<store::Row> rows = t.readRange(0, t.recordCount());
    for (const store::Row& r : rows) list.append(store::Record(t, r).text(QStringLiteral("NazwaSterow")));
  });
  names_->clear();
  names_->addItems(list);
  // No name is preselected, so the person must choose one and Dalej stays off until they do.
  names_->setCurrentIndex(-1);
  next_->setEnabled(false);
}

bool TFrm_WybierzKVL::proceed() {
  if (names_->currentIndex() < 0) return false;
  store::Dataset& t = *dm_.Tab_logger;
  bool located = false;
  if (!shell::storeStep([&] {
        t.checkBrowseMode();
        located = t.locate({QStringLiteral("NazwaSterow")}, {names_->currentText()});
      }))
    return false;
  // A name can vanish between refill and Dalej; the dialog then stays open.
  if (!located) {
    Dialogs::current().error(QStringLiteral("Błąd inicjacji parametrów sterownika !"));
    return false;
  }
  // A failed load also keeps the dialog open, so callers never see Accepted with a stale
  // controller.
  if (!LoadCurrentController(t)) return false;
  done(QDialog::Accepted);
  return true;
}

void TFrm_WybierzKVL::done(int result) {
  next_->setEnabled(false);
  QDialog::done(result);
}

void TFrm_WybierzKVL::showEvent(QShowEvent* e) {
  refill();
  QDialog::showEvent(e);
}

void TFrm_WybierzKVL::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
    // Refilled on every activation, but a pick made in this activation stays.
    if (names_->currentIndex() < 0) refill();
  }
  QDialog::changeEvent(e);
}

bool chooseController(QWidget* owner, shell::Session& session) {
  // The QPointer becomes null if the dialog is deleted, and the next call then builds a new one;
  // the parent is taken only at creation.
  static QPointer<TFrm_WybierzKVL> chooser;
  if (!session.dataModule) return false;
  if (!chooser) chooser = new TFrm_WybierzKVL(*session.dataModule, owner ? owner->window() : nullptr);
  return chooser->exec() == QDialog::Accepted;
}

}  // namespace controllers
