/*
 * A settings dialog for the record the controller table (Tab_logger) stands on. Each control
 * carries its field's stored value as item data, so every change after loading puts the table in
 * edit state and writes that field into the edit buffer. save validates the controls, adds the
 * on-line panel's values when that panel is shown, and posts; the Anuluj button, mayClose and the
 * destructor cancel a pending edit instead. startTest loads the window's values into the link's
 * current controller and starts an identify exchange on a TWatekRs worker. While testing_ is set,
 * the controls are disabled and every close path is refused until testEnded runs.
 */
#include "controllers/tfrm_ustawsterow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "common/dialogs.h"
#include "common/messages.h"
#include "common/postedmessage.h"
#include "controllers/asksavechanges.h"
#include "controllers/loadcurrentcontroller.h"
#include "controllers/tform_proces_infd.h"
#include "link/controllerlink.h"
#include "link/resultcode.h"
#include "shell/permissions.h"
#include "shell/storestep.h"
#include "store/module/datamodule1.h"
#include "store/module/onlineregistration.h"

namespace controllers {

namespace {

// Lookups go by item data, not by the shown text, so select and the change handlers always compare
// stored field values.
QComboBox* combo(QWidget* parent, const char* name, const QList<std::pair<QString, QVariant>>& items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  c->setEditable(false);  // only the listed values
  for (const auto& [text, value] : items) c->addItem(text, value);
  return c;
}

// Compares as integers and picks the first match. A null value, or one not in the list (for
// example address 40 against items 0..31), leaves index -1, which validate then reports as an
// unfilled field.
void select(QComboBox* c, const QVariant& value) {
  if (value.isNull()) {
    c->setCurrentIndex(-1);
    return;
  }
  int found = -1;
  for (int i = 0; i < c->count() && found < 0; ++i)
    if (c->itemData(i).toInt() == value.toInt()) found = i;
  c->setCurrentIndex(found);
}

}  // namespace

// load() reads whatever record Tab_logger stands on at construction; t_ stays bound to that table
// for the dialog's life.
TFrm_UstawSterow::TFrm_UstawSterow(store::TDataModule1& dm, int level, QWidget* parent)
    : QDialog(parent), dm_(dm), t_(*dm.Tab_logger), level_(level) {
  setObjectName(QStringLiteral("Frm_UstawSterow"));
  setWindowTitle(QStringLiteral("Ustawienia sterownika"));
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("DBEdit_Nazwa"));
  name_->setMaxLength(50);
  // KasujBufor is kept as a boolean; the combo uses 1 and 0, which load maps from the bool and the
  // change handler maps back.
  clearBuffer_ = combo(this, "DBComboBox_KasujBufor", {{QStringLiteral("TAK"), 1}, {QStringLiteral("Nie"), 0}});
  QList<std::pair<QString, QVariant>> ports, addresses;
  for (int n = 1; n <= 8; ++n) ports.append({QStringLiteral("COM %1").arg(n), n});
  for (int a = 0; a <= 31; ++a) addresses.append({QString::number(a), a});
  port_ = combo(this, "DBComboBox_Com", ports);
  address_ = combo(this, "DBComboBox_Adres485", addresses);
  speed_ = combo(this, "DBComboBox_Vtrans", {{QStringLiteral("9600"), 9600}, {QStringLiteral("19200"), 19200}});
  protocol_ = combo(this, "DBComboBox_Protokol", {{QStringLiteral("BREVALD BUS"), 0}, {QStringLiteral("MODBUS"), 1}});
  nameOption_ =
      combo(this, "DBComboBox_Opcja1", {{QStringLiteral("ID wyrobu"), 0}, {QStringLiteral("Numer programu"), 1}});

  auto label = [this](const char* name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QLatin1String(name));
    return l;
  };
  portLabel_ = label("Label_Com", QStringLiteral("Port komunikacyjny"));
  // Lets eventFilter turn a click on this label into the port diagnostic.
  portLabel_->installEventFilter(this);
  typeLabel_ = label("Label_Typ", QString());
  idLabel_ = label("Label_Id", QStringLiteral("Numer id:"));
  idLabel_->hide();

  onlinePanel_ = new QWidget(this);
  onlinePanel_->setObjectName(QStringLiteral("Panel_OnLine"));
  onlineCheck_ = new QCheckBox(QStringLiteral("Rejestracja On-Line"), onlinePanel_);
  onlineCheck_->setObjectName(QStringLiteral("CheckBox_OnLine"));
  onlineTime_ = new QTimeEdit(onlinePanel_);
  onlineTime_->setObjectName(QStringLiteral("TimeEdit_Czestotliwosc"));
  onlineTime_->setDisplayFormat(QStringLiteral("HH:mm"));
  auto* onlineLayout = new QHBoxLayout(onlinePanel_);
  onlineLayout->addWidget(onlineCheck_);
  onlineLayout->addWidget(new QLabel(QStringLiteral("Częstotliwość"), onlinePanel_));
  onlineLayout->addWidget(onlineTime_);
  // Stays hidden until an administrator presses F10; save writes Link_1 only while the panel is
  // shown.
  onlinePanel_->hide();

  saveButton_ = new QPushButton(QStringLiteral("Zapisz"), this);
  saveButton_->setObjectName(QStringLiteral("Button_Zapisz"));
  cancelButton_ = new QPushButton(QStringLiteral("Anuluj"), this);
  cancelButton_->setObjectName(QStringLiteral("Button_Anuluj"));
  testButton_ = new QPushButton(QStringLiteral("&Testuj"), this);
  testButton_->setObjectName(QStringLiteral("Button_Testuj"));
  // Without this, Enter in the name field would press one of these buttons (QDialog's
  // auto-default), saving or testing by accident.
  saveButton_->setAutoDefault(false);
  cancelButton_->setAutoDefault(false);
  testButton_->setAutoDefault(false);

  auto* form = new QFormLayout;
  form->addRow(label("Label_Nazwa", QStringLiteral("Nazwa sterownika")), name_);
  form->addRow(label("Label_KasujBufor", QStringLiteral("Kasować bufor po odczycie rejestracji:")), clearBuffer_);
  form->addRow(portLabel_, port_);
  form->addRow(label("Label_Adres485", QStringLiteral("Adres RS-485")), address_);
  form->addRow(label("Label_Vtrans", QStringLiteral("Prędkość transmisji")), speed_);
  form->addRow(label("Label_Protokol", QStringLiteral("protokól transmisji")), protocol_);
  form->addRow(label("Label_Opcja1", QStringLiteral("Nazwę procesu skojarz z:")), nameOption_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(testButton_);
  buttons->addStretch();
  buttons->addWidget(saveButton_);
  buttons->addWidget(cancelButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(idLabel_);
  layout->addLayout(form);
  layout->addWidget(typeLabel_);
  layout->addWidget(onlinePanel_);
  layout->addLayout(buttons);

  // Runs before any connect below, so filling the controls here writes nothing to the table even
  // without the loading_ guard.
  load();

  connect(name_, &QLineEdit::textChanged, this,
          [this](const QString& s) { fieldChanged(QStringLiteral("NazwaSterow"), s); });
  const std::pair<QComboBox*, QString> bound[] = {
      {clearBuffer_, QStringLiteral("KasujBufor")}, {port_, QStringLiteral("Com")},
      {address_, QStringLiteral("Adres485")},       {speed_, QStringLiteral("Vtrans")},
      {protocol_, QStringLiteral("PROTOKOL")},      {nameOption_, QStringLiteral("Opcja1")}};
  for (const auto& [c, field] : bound) {
    // Copied into plain locals because a lambda cannot capture structured bindings before C++20.
    QComboBox* box = c;
    const QString f = field;
    connect(box, &QComboBox::currentIndexChanged, this, [this, box, f](int i) {
      // Index -1 comes from clear() or a value select could not match; the field is then left as
      // it is.
      if (i < 0) return;
      const QVariant v = box->itemData(i);
      // Maps the item data back to the field's type, e.g. "TAK" (1) becomes true.
      fieldChanged(f, f == QLatin1String("KasujBufor") ? QVariant(v.toInt() != 0) : v);
    });
  }
  // These only start the edit; the check and time themselves are packed into Link_1 at save time.
  connect(onlineCheck_, &QCheckBox::toggled, this, [this] { onlineChanged(); });
  connect(onlineTime_, &QTimeEdit::timeChanged, this, [this] { onlineChanged(); });
  connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
  connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelEdits(); });
  connect(testButton_, &QPushButton::clicked, this, [this] { startTest(); });
}

TFrm_UstawSterow::~TFrm_UstawSterow() {
  // An edit still pending when the window goes is dropped, never half-posted.
  if (editing()) t_.cancel();
}

// loading_ makes fieldChanged and onlineChanged ignore the change signals these setters cause.
void TFrm_UstawSterow::load() {
  loading_ = true;
  name_->setText(t_.text(QStringLiteral("NazwaSterow")));
  const QVariant clear = t_.value(QStringLiteral("KasujBufor"));
  // A null field stays null, so no item is selected; true becomes 1 and false becomes 0.
  select(clearBuffer_, clear.isNull() ? QVariant() : QVariant(clear.toBool() ? 1 : 0));
  select(port_, t_.value(QStringLiteral("Com")));
  select(address_, t_.value(QStringLiteral("Adres485")));
  select(speed_, t_.value(QStringLiteral("Vtrans")));
  select(protocol_, t_.value(QStringLiteral("PROTOKOL")));
  select(nameOption_, t_.value(QStringLiteral("Opcja1")));
  idLabel_->setText(QStringLiteral("Numer id: %1").arg(t_.text(QStringLiteral("Id_numer"))));
  showType();
  loading_ = false;
}

void TFrm_UstawSterow::showType() {
  typeLabel_->setText(QStringLiteral("Typ sterownika: ") + t_.text(QStringLiteral("Typ")));
}

// Insert counts too, so a new record's buffer is written to and posted like an edited one, with no
// edit() call.
bool TFrm_UstawSterow::editing() const {
  return t_.state() == store::Dataset::State::Edit || t_.state() == store::Dataset::State::Insert;
}

// The first change after loading switches the table to edit state; later changes write into the
// same buffer.
void TFrm_UstawSterow::fieldChanged(const QString& field, const QVariant& value) {
  if (loading_) return;
  shell::storeStep([&] {
    if (!editing()) t_.edit();
    t_.setValue(field, value);
  });
}

void TFrm_UstawSterow::onlineChanged() {
  if (loading_) return;
  shell::storeStep([this] {
    if (!editing()) t_.edit();
  });
}

bool TFrm_UstawSterow::validate() {
  // In form order, so the first unfilled control from the top is the one named and focused.
  const std::pair<QWidget*, QString> order[] = {
      {name_, QStringLiteral("Nazwa sterownika")},
      {clearBuffer_, QStringLiteral("Kasować bufor po odczycie rejestracji:")},
      {port_, QStringLiteral("Port komunikacyjny")},
      {address_, QStringLiteral("Adres RS-485")},
      {speed_, QStringLiteral("Prędkość transmisji")},
      {protocol_, QStringLiteral("protokól transmisji")},
      {nameOption_, QStringLiteral("Nazwę procesu skojarz z:")}};
  for (const auto& [control, caption] : order) {
    // A name of spaces only counts as empty; a combo is empty when nothing is selected.
    const bool empty =
        control == name_ ? name_->text().trimmed().isEmpty() : static_cast<QComboBox*>(control)->currentIndex() < 0;
    if (empty) {
      Dialogs::current().warning(QStringLiteral("Pozycja \"%1\" musi być wypełniona").arg(caption));
      control->setFocus();
      return false;
    }
  }
  return true;
}

bool TFrm_UstawSterow::save() {
  if (testing_ || !validate()) return false;
  // Outside edit state there is nothing to post and the window just closes as accepted. The time
  // is kept as minutes, e.g. 01:30 gives 90.
  if (editing() && !shell::storeStep([this] {
        if (onlinePanelVisible()) {
          const QTime time = onlineTime_->time();
          t_.setValue(QStringLiteral("Link_1"),
                      store::packLink1({onlineCheck_->isChecked(), time.hour() * 60 + time.minute()}));
        }
        t_.post();
      }))
    return false;
  // Reached only after the post succeeded; a failed storeStep keeps the window open with the
  // buffer intact.
  done(QDialog::Accepted);
  return true;
}

void TFrm_UstawSterow::cancelEdits() {
  if (testing_) return;
  if (editing()) t_.cancel();
  done(QDialog::Rejected);
}

// "Yes" closes only if save succeeds, "Cancel" keeps the window, any other answer drops the edits.
// An edit with nothing modified is cancelled without asking.
bool TFrm_UstawSterow::mayClose() {
  if (testing_) return false;
  if (editing() && t_.modified()) {
    switch (AskSaveChanges()) {
      case Dialogs::Answer::Yes:
        return save();
      case Dialogs::Answer::Cancel:
        return false;
      default:
        break;
    }
  }
  if (editing()) t_.cancel();
  return true;
}

// Escape and the window's close both come here.
void TFrm_UstawSterow::reject() {
  if (mayClose()) QDialog::reject();
}

// Every PostedMessage is consumed here, and only ProgressCancel during a test has any effect.
bool TFrm_UstawSterow::event(QEvent* e) {
  // The progress window's "Anuluj" during a test stops the exchange.
  if (const PostedMessage* m = PostedMessage::of(e)) {
    if (m->message == msg::ProgressCancel && testing_) kwzlink::ControllerLink::instance().InterruptRequest = true;
    return true;
  }
  return QDialog::event(e);
}

// Returns false for non-administrators and leaves the panel hidden. loading_ keeps the setters
// from starting an edit.
bool TFrm_UstawSterow::showOnlinePanel() {
  if (!shell::permissions::isAdministrator(level_)) return false;
  loading_ = true;
  onlineCheck_->setChecked(t_.asBool(QStringLiteral("OdLink1RegState")));
  const int minutes = t_.asInt(QStringLiteral("OdLink1RegMin"));
  // Minutes become a time of day, with hours wrapped at 24: 90 gives 01:30, 1500 gives 01:00.
  onlineTime_->setTime(QTime((minutes / 60) % 24, minutes % 60));
  loading_ = false;
  onlinePanel_->show();
  return true;
}

bool TFrm_UstawSterow::onlinePanelVisible() const { return !onlinePanel_->isHidden(); }

QString TFrm_UstawSterow::portDiagnostic() const {
  const auto& ports = kwzlink::ControllerLink::instance().ports;
  QStringList lines;
  for (int n = 1; n <= 8; ++n)
    lines.append(QStringLiteral("COM%1 - RS485 Mode: %2").arg(n).arg(ports.rs485Mode(n) ? 1 : 0));
  return lines.join(QStringLiteral("\r\n"));
}

void TFrm_UstawSterow::keyPressEvent(QKeyEvent* e) {
  // F10 is not passed on, whether or not the panel opens.
  if (e->key() == Qt::Key_F10) {
    showOnlinePanel();
    return;
  }
  QDialog::keyPressEvent(e);
}

bool TFrm_UstawSterow::eventFilter(QObject* watched, QEvent* e) {
  // Only a button release on the port label opens the diagnostic, and the event goes no further.
  if (watched == portLabel_ && e->type() == QEvent::MouseButtonRelease) {
    Dialogs::current().information(portDiagnostic());
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

void TFrm_UstawSterow::setTestControlsEnabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{saveButton_, cancelButton_, port_, address_, speed_, protocol_,
                                                    name_, clearBuffer_, nameOption_, testButton_})
    w->setEnabled(enabled);
}

bool TFrm_UstawSterow::startTest() {
  // Validated first, so the exchange never runs with an unselected port, address, speed or
  // protocol.
  if (testing_ || !validate()) return false;
  setTestControlsEnabled(false);
  try {
    // Copies the window's values, saved or not, into the link's current controller; a failure
    // re-enables the controls and starts nothing.
    if (!LoadCurrentController(t_)) {
      setTestControlsEnabled(true);
      return false;
    }
    const kwzlink::CurrentController& c = kwzlink::ControllerLink::instance().Current;
    progress_ = ShowProgressWindow(0, 5, c.name, QString(), QStringLiteral(""), this, true);
    // block_ starts with PortIoError as its result; testEnded reports whatever block_ holds when
    // the worker ends.
    block_ = {progress_.data(), kwzlink::rc::PortIoError, {}};
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Set before the worker is made, so the catch below knows the cursor was overridden and must
    // be restored.
    testing_ = true;
    // The worker gets block_'s address as an integer; block_ is a member, so it lives as long as
    // the dialog.
    auto* worker = new kwzlink::TWatekRs(false, this, reinterpret_cast<std::intptr_t>(&block_),
                                         kwzlink::command::IdentifyTest, c.port, c.address, c.speed, c.protocol);
    worker->setOnTerminate([this] { testEnded(); });
  } catch (...) {
    if (testing_) QApplication::restoreOverrideCursor();
    testing_ = false;
    if (progress_) postMessage(progress_, msg::Progress, 0, 0);
    setTestControlsEnabled(true);
    return false;
  }
  return true;
}

// Runs when the worker terminates; the identified type is stored only on an Ok result, and the
// result text is shown either way.
void TFrm_UstawSterow::testEnded() {
  postMessage(progress_, msg::Progress, 0, 0);
  progress_ = nullptr;
  testing_ = false;
  QApplication::restoreOverrideCursor();
  setTestControlsEnabled(true);
  if (block_.result == kwzlink::rc::Ok) storeIdentifiedType(block_.typeText);
  Dialogs::current().information(kwzlink::ResultText(block_.result));
}

// Writes the type straight to the database row by Id_numer, cut to the width of the TypSterow
// field.
void TFrm_UstawSterow::storeIdentifiedType(const QString& typeText) {
  // The stored record takes the type at once, whatever becomes of the other
  // edits: the controller on the line is what it is.
  try {
    const QVariant id = t_.value(QStringLiteral("Id_numer"));
    // A record not yet posted has no Id_numer, so only the buffer below receives the type.
    if (!id.isNull())
      dm_.database().exec(QStringLiteral("UPDATE \"logger\" SET \"TypSterow\" = ? WHERE \"Id_numer\" = ?"),
                          {typeText.left(t_.field(QStringLiteral("TypSterow"))->width), id});
    if (editing()) {
      // The buffer carries it too, or posting the other edits would write
      // the old type back.
      loading_ = true;
      t_.setValue(QStringLiteral("TypSterow"), typeText);
      loading_ = false;
    } else {
      // Re-reads the record so the browsed row shows the type just written.
      t_.refresh();
    }
  } catch (const store::StoreError& e) {
    // Clears the guard in case setValue threw while it was set.
    loading_ = false;
    Dialogs::current().error(e.text());
  }
  showType();
}

}  // namespace controllers
