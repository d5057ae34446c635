/*
 * Shows the current readings of one monitor slot's controller in a modal dialog. showSlot picks
 * the slot, fills the labels from the state record stored in that slot, runs exec() and, once it
 * returns, stops the auto-close timer and resets the slot to 0. The single-shot timer closes the
 * view kAutoCloseMs after it opens. While the view is open, posted DetailRefresh messages refill
 * it from the record, and TransferProgress messages drive the registration download gauge. fill
 * decides from the controller's model word which rows and captions appear and which page shows,
 * and relay pictures are redrawn only when their picture name changes.
 */
#include "controllers/tfrm_detal.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>

#include "common/clock.h"
#include "common/dialogs.h"
#include "common/messages.h"
#include "common/postedmessage.h"
#include "controllers/monitorslots.h"
#include "controllers/relaypainter.h"
#include "link/controllerlink.h"
#include "link/controllertypes.h"
#include "shell/session.h"

namespace controllers {

namespace {

// Relays per grid row: the 24 relay pictures sit in two rows of 12.
constexpr int kRelayColumns = 12;
constexpr QSize kRelaySize(40, 40);
// The registration buffer of the protocol 0/1 controllers, in bytes.
constexpr double kBufferBytes = 24576.0;

// tdz6000: the second status byte tells why the room stands.
constexpr int kTdzStopBit = 0x01;
constexpr int kTdzPauseBit = 0x02;
constexpr int kTdzAlarmBit = 0x04;

// Appended to temperatures; kPercent goes on humidity and, for pv900kor, on the core value, which
// is then wood moisture.
const QString kDeg = QStringLiteral("°C");
const QString kPercent = QStringLiteral(" %");

// A label that does something when clicked (the close picture and its label).
class ClickLabel final : public QLabel {
 public:
  // onClick may be empty; it is checked before each call.
  ClickLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
      : QLabel(text, parent), onClick_(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Acts only on a left-button release inside the label, so pressing and then dragging off the
    // label does nothing. The base handler runs in every case.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick_) onClick_();
    QLabel::mouseReleaseEvent(e);
  }

 private:
  std::function<void()> onClick_;
};

QLabel* label(QWidget* parent, const char* name, const QString& text = {}) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QLatin1String(name));
  return l;
}

// A reading's label: bold and at least 90 px wide, unlike the caption labels made by label().
QLabel* value(QWidget* parent, const char* name) {
  QLabel* l = label(parent, name);
  l->setMinimumWidth(90);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

// The model word of the type text, or empty when no type matches. An empty model equals none of
// the names fill tests, so every type-specific row keeps its default visibility (cycle, core,
// humidity and buffer shown; flue, delta and state hidden).
QString modelOf(const QString& typeText) {
  const kwzlink::ControllerType* t = kwzlink::TypeOfTypeText(typeText);
  return t ? QLatin1String(t->modelWord) : QString();
}

// pfb862 and tdz6000 have their own step lists; other models look theirs up by the table's type
// text. QStringList::value gives an empty string for an index out of range, so an unknown step
// shows no name.
QString stepName(const QString& model, const QString& typeText, int index) {
  if (model == QLatin1String("pfb862")) return kwzlink::Pfb862StepNames().value(index);
  if (model == QLatin1String("tdz6000"))
    return kwzlink::TdzStepNameList(kwzlink::ControllerLink::instance().tdzStepNames).value(index);
  // The stored lists are keyed by the table's spelling ("typ: pvx5300").
  const kwzlink::ControllerType* t = kwzlink::TypeOfTypeText(typeText);
  return t ? kwzlink::StepNameList(QLatin1String(t->typeText)).value(index) : QString();
}

// Only these five models get a step name after the cycle number.
bool hasStepNames(const QString& model) {
  static const QStringList models{QStringLiteral("pvx5300"), QStringLiteral("pvx6741"), QStringLiteral("pv900kor"),
                                  QStringLiteral("pfb862"), QStringLiteral("tdz6000")};
  return models.contains(model);
}

// Percent of the buffer holding data not yet downloaded (the write position
// may have wrapped past the read position).
int bufferFill(int write, int read) {
  // Example without wrap: write 12288, read 0 gives 1228800 / 24576 = 50 %. With wrap: write 100,
  // read 24476 gives -2437600 + 2457600 = 20000, and 20000 / 24576 ≈ 0.81 rounds to 1 %.
  double part = static_cast<double>(write - read) * 100.0;
  if (write < read) part += kBufferBytes * 100.0;
  // The clamp keeps positions beyond the buffer size inside the gauge's 0..100.
  return std::clamp(static_cast<int>(std::lround(part / kBufferBytes)), 0, 100);
}

void setShown(std::initializer_list<QWidget*> widgets, bool shown) {
  for (QWidget* w : widgets) w->setVisible(shown);
}

}  // namespace

// Pointers to every child widget that fill and the other methods touch. The widgets belong to
// their Qt parents; this struct only holds the pointers.
struct TFrm_Detal::Widgets {
  QLabel* name = nullptr;
  QLabel* caption = nullptr;
  QLabel* error = nullptr;
  QWidget* readings = nullptr;
  QLabel* productCaption = nullptr;
  QLabel* product = nullptr;
  QLabel* program = nullptr;
  QLabel* cycleCaption = nullptr;
  QLabel* cycle = nullptr;
  QStackedWidget* pages = nullptr;
  QWidget* general = nullptr;
  QWidget* tumbler = nullptr;

  QLabel *chamberCaption = nullptr, *chamber = nullptr, *setChamber = nullptr;
  QLabel *coreCaption = nullptr, *core = nullptr, *setCore = nullptr;
  QLabel *humidityCaption = nullptr, *humidity = nullptr, *setHumidity = nullptr;
  QLabel *timeCaption = nullptr, *cycleTime = nullptr, *setCycleTime = nullptr;
  QLabel *flue1Caption = nullptr, *deltaCaption = nullptr, *flue1 = nullptr, *setFlue1 = nullptr;
  QLabel *flue2Caption = nullptr, *flue2 = nullptr;

  QLabel *t417Temp = nullptr, *t417SetTemp = nullptr;
  QLabel *t417Speed = nullptr, *t417SetSpeed = nullptr;
  QLabel *t417Vacuum = nullptr, *t417SetVacuum = nullptr;
  QLabel *t417Phase = nullptr, *t417Time1 = nullptr, *t417Time2 = nullptr;
  QLabel *t417CycleTime = nullptr, *t417SetCycleTime = nullptr;

  QLabel* state = nullptr;
  QWidget* relayGrid = nullptr;
  std::array<QLabel*, 24> relays{};
  QLabel* version = nullptr;
  QLabel* dateTime = nullptr;
  QLabel* bufferCaption = nullptr;
  QProgressBar* buffer = nullptr;
  QLabel* download = nullptr;
  QProgressBar* downloadGauge = nullptr;

  // Every text that shows a reading, cleared when the controller does not answer.
  QList<QLabel*> values() const {
    // Cleared by clearValues when the stored record reports no answer; captions keep their text.
    return {product,   program,     cycle,         chamber,          setChamber, core,          setCore,
            humidity,  setHumidity, cycleTime,     setCycleTime,     flue1,      setFlue1,      flue2,
            t417Temp,  t417SetTemp, t417Speed,     t417SetSpeed,     t417Vacuum, t417SetVacuum, t417Phase,
            t417Time1, t417Time2,   t417CycleTime, t417SetCycleTime, state,      version,       dateTime};
  }
  // The values that only a running process has.
  QList<QLabel*> processValues() const {
    // Cleared when no process runs, while the measured values stay.
    return {program,  cycle,       setChamber,   setCore,       setHumidity,   cycleTime,       setCycleTime,
            setFlue1, t417SetTemp, t417SetSpeed, t417SetVacuum, t417CycleTime, t417SetCycleTime};
  }
};

TFrm_Detal::TFrm_Detal(shell::Session& session, MonitorSlots& monitorSlots, QWidget* parent)
    : QDialog(parent), session_(session), slots_(monitorSlots), w_(std::make_unique<Widgets>()) {
  setObjectName(QStringLiteral("Frm_Detal"));
  setWindowTitle(QStringLiteral("Bieżące odczyty sterownika"));
  Widgets& w = *w_;

  w.name = label(this, "L_nazwa");
  QFont big = w.name->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.5);
  w.name->setFont(big);
  w.name->setStyleSheet(QStringLiteral("color: green;"));
  w.caption = label(this, "L_tytul", QStringLiteral("Bieżące odczyty sterownika"));
  // "BRAK POŁĄCZENIA !!!" takes the place of the readings when the record's result is nonzero; it
  // starts hidden.
  w.error = label(this, "L_blad",
                  QStringLiteral("BRAK") + QLatin1Char(' ') + QStringLiteral("POŁĄCZENIA") + QStringLiteral(" !!! "));
  w.error->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  w.error->hide();

  w.readings = new QWidget(this);
  w.readings->setObjectName(QStringLiteral("W_odczyty"));
  auto* readingsLayout = new QVBoxLayout(w.readings);
  readingsLayout->setContentsMargins(0, 0, 0, 0);

  auto* head = new QGridLayout;
  w.productCaption = label(w.readings, "L_wyrob_t", QStringLiteral("nazwa wyrobu:"));
  w.product = value(w.readings, "L_wyrob");
  head->addWidget(w.productCaption, 0, 0);
  head->addWidget(w.product, 0, 1, 1, 3);
  head->addWidget(label(w.readings, "L_program_t", QStringLiteral("Program")), 1, 0);
  w.program = value(w.readings, "L_program");
  head->addWidget(w.program, 1, 1);
  w.cycleCaption = label(w.readings, "L_cykl_t", QStringLiteral("cykl"));
  w.cycle = value(w.readings, "L_cykl");
  head->addWidget(w.cycleCaption, 1, 2);
  head->addWidget(w.cycle, 1, 3);
  head->setColumnStretch(4, 1);  // the columns packed to the left
  readingsLayout->addLayout(head);

  w.pages = new QStackedWidget(w.readings);
  w.pages->setObjectName(QStringLiteral("SW_wartosci"));
  // The general page and the pvn417 page share the stack; fill shows one of them on each refresh.
  w.general = new QWidget;
  w.general->setObjectName(QStringLiteral("W_ogolne"));
  {
    auto* g = new QGridLayout(w.general);
    g->setContentsMargins(0, 0, 0, 0);
    g->addWidget(label(w.general, "L_odczyt_t", QStringLiteral("odczyt")), 0, 1);
    g->addWidget(label(w.general, "L_zadane_t", QStringLiteral("zadane")), 0, 2);
    // Adds a caption and a measured value, plus a set value in column 2 when `set` is given. Row 6
    // passes null and leaves column 2 empty.
    auto row = [&](int r, QLabel*& caption, const char* captionName, const QString& text, QLabel*& measured,
                   const char* measuredName, QLabel** set, const char* setName) {
      caption = label(w.general, captionName, text);
      measured = value(w.general, measuredName);
      g->addWidget(caption, r, 0);
      g->addWidget(measured, r, 1);
      if (set) {
        *set = value(w.general, setName);
        g->addWidget(*set, r, 2);
      }
    };
    row(1, w.chamberCaption, "L_komora_t", QStringLiteral("Temp. Komory"), w.chamber, "L_komora", &w.setChamber,
        "L_zad_komora");
    row(2, w.coreCaption, "L_baton_t", QStringLiteral("Temp. Batonu"), w.core, "L_baton", &w.setCore, "L_zad_baton");
    row(3, w.humidityCaption, "L_wilg_t", QStringLiteral("Wilgotność"), w.humidity, "L_wilg", &w.setHumidity,
        "L_zad_wilg");
    row(4, w.timeCaption, "L_czas_t", QStringLiteral("czas cyklu"), w.cycleTime, "L_czas", &w.setCycleTime,
        "L_zad_czas");
    // One row serves the smoke or first flue-gas temperature and the
    // second set value; the pfb862 names its set value "delta temp.".
    auto* captions = new QHBoxLayout;
    // Both captions share cell (5,0); fill shows deltaCaption only for pfb862 and flue1Caption
    // only for pv900kor or tdz6000, so at most one appears.
    w.flue1Caption = label(w.general, "L_spal1_t", QStringLiteral("Temp. spalin 1"));
    w.deltaCaption = label(w.general, "L_delta_t", QStringLiteral("delta temp."));
    captions->addWidget(w.flue1Caption);
    captions->addWidget(w.deltaCaption);
    g->addLayout(captions, 5, 0);
    w.flue1 = value(w.general, "L_spal1");
    w.setFlue1 = value(w.general, "l_zad_spal1");
    g->addWidget(w.flue1, 5, 1);
    g->addWidget(w.setFlue1, 5, 2);
    row(6, w.flue2Caption, "L_spal2_t", QStringLiteral("Temp. spalin 2"), w.flue2, "L_spal2", nullptr, nullptr);
    g->setColumnStretch(3, 1);
    g->setRowStretch(7, 1);  // rows kept together when some are hidden
  }
  w.tumbler = new QWidget;
  w.tumbler->setObjectName(QStringLiteral("W_pvn417"));
  {
    auto* g = new QGridLayout(w.tumbler);
    g->setContentsMargins(0, 0, 0, 0);
    g->addWidget(label(w.tumbler, "L417_temp_t", QStringLiteral("Temperatura")), 0, 0);
    g->addWidget(w.t417Temp = value(w.tumbler, "L417_temp"), 0, 1);
    g->addWidget(w.t417SetTemp = value(w.tumbler, "L417_zad_temp"), 0, 2);
    g->addWidget(label(w.tumbler, "L417_obroty_t", QStringLiteral("obroty")), 1, 0);
    g->addWidget(w.t417Speed = value(w.tumbler, "L417_obroty"), 1, 1);
    g->addWidget(w.t417SetSpeed = value(w.tumbler, "L417_zad_obroty"), 1, 2);
    g->addWidget(label(w.tumbler, "L417_proznia_t", QStringLiteral("próżnia")), 2, 0);
    g->addWidget(w.t417Vacuum = value(w.tumbler, "L417_proznia"), 2, 1);
    g->addWidget(w.t417SetVacuum = value(w.tumbler, "L417_zad_proznia"), 2, 2);
    g->addWidget(label(w.tumbler, "L417_faza_t", QStringLiteral("Faza")), 3, 0);
    g->addWidget(w.t417Phase = value(w.tumbler, "L417_faza"), 3, 1);
    g->addWidget(w.t417Time1 = value(w.tumbler, "L417_czas1"), 4, 1);
    g->addWidget(w.t417Time2 = value(w.tumbler, "L417_czas2"), 4, 2);
    g->addWidget(label(w.tumbler, "L417_czas_t", QStringLiteral("czas cyklu")), 5, 0);
    g->addWidget(w.t417CycleTime = value(w.tumbler, "L417_czas"), 5, 1);
    g->addWidget(w.t417SetCycleTime = value(w.tumbler, "L417_zad_czas"), 5, 2);
    g->setColumnStretch(3, 1);
    g->setRowStretch(6, 1);
  }
  w.pages->addWidget(w.general);
  w.pages->addWidget(w.tumbler);
  readingsLayout->addWidget(w.pages);

  w.state = label(w.readings, "L_stan");
  QFont stateFont = w.state->font();
  stateFont.setBold(true);
  w.state->setFont(stateFont);
  readingsLayout->addWidget(w.state);

  w.relayGrid = new QWidget(w.readings);
  w.relayGrid->setObjectName(QStringLiteral("W_przekazniki"));
  auto* relayLayout = new QGridLayout(w.relayGrid);
  relayLayout->setContentsMargins(0, 0, 0, 0);
  relayLayout->setSpacing(2);
  // All 24 pictures start hidden; showRelays shows the first layout.count of them.
  for (int i = 0; i < 24; ++i) {
    auto* l = new QLabel(w.relayGrid);
    l->setObjectName(QStringLiteral("Img_przek%1").arg(i + 1));
    l->setFixedSize(kRelaySize);
    l->hide();
    w.relays[static_cast<std::size_t>(i)] = l;
    // Picture i goes to row i / 12, column i % 12: i = 13 lands at row 1, column 1.
    relayLayout->addWidget(l, i / kRelayColumns, i % kRelayColumns);
  }
  relayLayout->setColumnStretch(kRelayColumns, 1);
  readingsLayout->addWidget(w.relayGrid);

  auto* foot = new QGridLayout;
  w.version = label(w.readings, "L_wersja");
  w.dateTime = label(w.readings, "L_data");
  w.bufferCaption = label(w.readings, "L_bufor_t", QStringLiteral("bufor"));
  w.buffer = new QProgressBar(w.readings);
  w.buffer->setObjectName(QStringLiteral("PB_bufor"));
  w.buffer->setRange(0, 100);
  w.buffer->setValue(0);
  foot->addWidget(w.version, 0, 0, 1, 2);
  foot->addWidget(w.dateTime, 1, 0, 1, 2);
  foot->addWidget(w.bufferCaption, 2, 0);
  foot->addWidget(w.buffer, 2, 1);
  readingsLayout->addLayout(foot);

  // The download row starts hidden; fill and downloadProgress show it while a download runs.
  w.download = label(this, "L_odczyt", QStringLiteral("Odczyt rejestracji"));
  w.download->setStyleSheet(QStringLiteral("color: darkgreen; font-weight: bold;"));
  w.downloadGauge = new QProgressBar(this);
  w.downloadGauge->setObjectName(QStringLiteral("PB_odczyt"));
  w.downloadGauge->setRange(0, 100);
  w.downloadGauge->setValue(0);
  w.download->hide();
  w.downloadGauge->hide();

  // The picture and the "Zamknij" text both close the view the same way.
  auto* closePicture = new ClickLabel(QString(), this, [this] { closeView(); });
  closePicture->setObjectName(QStringLiteral("Img_Zamknij"));
  closePicture->setPixmap(style()->standardIcon(QStyle::SP_DialogCloseButton).pixmap(32, 32));
  auto* closeLabel = new ClickLabel(QStringLiteral("Zamknij"), this, [this] { closeView(); });
  closeLabel->setObjectName(QStringLiteral("L_Zamknij"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(w.name);
  layout->addWidget(w.caption);
  layout->addWidget(w.error);
  layout->addWidget(w.readings);
  auto* downloadRow = new QHBoxLayout;
  downloadRow->addWidget(w.download);
  downloadRow->addWidget(w.downloadGauge, 1);
  layout->addLayout(downloadRow);
  auto* closeRow = new QHBoxLayout;
  closeRow->addStretch(1);
  closeRow->addWidget(closePicture);
  closeRow->addWidget(closeLabel);
  layout->addLayout(closeRow);

  // Single-shot: started once in prepare and not restarted by refreshes, so the view closes
  // kAutoCloseMs after it opened, whatever the refreshes do.
  Timer_Detal = new QTimer(this);
  Timer_Detal->setObjectName(QStringLiteral("Timer_Detal"));
  Timer_Detal->setSingleShot(true);
  Timer_Detal->setInterval(kAutoCloseMs);
  connect(Timer_Detal, &QTimer::timeout, this, &TFrm_Detal::Timer_DetalTimer);
}

TFrm_Detal::~TFrm_Detal() = default;

// exec() blocks until the dialog closes. finish() also runs here, so the timer stops and the slot
// resets however the dialog ended; calling finish() again does no harm.
void TFrm_Detal::showSlot(int slot) {
  prepare(slot);
  exec();
  finish();
}

void TFrm_Detal::prepare(int slot) {
  // A slot outside 1..kSlots becomes 0, which gives an empty name and makes fill stop after the
  // download row.
  slot_ = (slot >= 1 && slot <= MonitorSlots::kSlots) ? slot : 0;
  w_->name->setText(controllerName());
  refresh();
  Timer_Detal->start();
}

// Slot 0 has no entry in slots_, so it gives no name.
QString TFrm_Detal::controllerName() const { return slot_ ? slots_.at(slot_).name : QString(); }

// Any exception from fill is reported in a message box, and the labels stay as far as they were
// filled.
void TFrm_Detal::refresh() {
  try {
    fill();
  } catch (const std::exception&) {
    Dialogs::current().information(QStringLiteral("Error: update error."));
  } catch (...) {
    Dialogs::current().information(QStringLiteral("Error: update error."));
  }
}

void TFrm_Detal::fill() {
  Widgets& w = *w_;
  const int gauge = w.downloadGauge->value();
  // The download row shows only mid-download (0 < gauge < 100), even when no slot is set.
  setShown({w.download, w.downloadGauge}, gauge > 0 && gauge < 100);
  if (slot_ == 0) return;
  const MonitorSlot& s = slots_.at(slot_);
  const kwzlink::CurrentStateRecord& r = s.stored;
  w.name->setText(s.name);

  // A nonzero result means the controller did not answer: the readings are cleared and hidden, and
  // the error text shows.
  if (r.result != 0) {
    clearValues();
    w.readings->hide();
    w.error->show();
    return;
  }
  w.error->hide();
  w.readings->show();

  const QString model = modelOf(r.typeText);
  const bool tumbler = model == QLatin1String("pvn417");
  const bool drying = model == QLatin1String("pv900kor");
  const bool pfb = model == QLatin1String("pfb862");
  const bool tdz = model == QLatin1String("tdz6000");
  // pvn417 uses its own page for temperature, speed and vacuum; every other model uses the general
  // page.
  w.pages->setCurrentWidget(tumbler ? w.tumbler : w.general);

  // Visibility by type.
  setShown({w.cycleCaption, w.cycle}, model != QLatin1String("pvx084r"));
  setShown({w.coreCaption, w.core, w.setCore}, model != QLatin1String("pvx914"));
  setShown({w.humidityCaption, w.humidity, w.setHumidity},
           model != QLatin1String("pvx084r") && model != QLatin1String("pvx093r"));
  setShown({w.setFlue1}, drying || pfb);
  setShown({w.deltaCaption}, pfb);
  setShown({w.flue1Caption, w.flue1}, drying || tdz);
  setShown({w.flue2Caption, w.flue2}, drying);
  setShown({w.state}, tdz);
  setShown({w.bufferCaption, w.buffer}, !tdz);
  w.productCaption->setText(tumbler ? QStringLiteral("Stan urządzenia:") : QStringLiteral("nazwa wyrobu:"));
  w.coreCaption->setText(drying ? QStringLiteral("wilg. drewna") : QStringLiteral("T.Batonu"));
  w.humidityCaption->setText(drying ? QStringLiteral("wilg. komory") : QStringLiteral("Wilgotność"));
  w.flue1Caption->setText(tdz ? kwzlink::ControllerLink::instance().tdzSmokeLabel : QStringLiteral("Temp. spalin 1"));

  // Measured values.
  const QString coreUnit = drying ? kPercent : kDeg;
  w.chamber->setText(r.measuredChamber + kDeg);
  w.core->setText(r.measuredCore + coreUnit);
  // A humidity text longer than two characters shows as "***" instead of the value.
  w.humidity->setText(r.measuredHumidity.size() > 2 ? QStringLiteral("***") : r.measuredHumidity + kPercent);
  w.version->setText(r.version);
  w.dateTime->setText(r.date + QLatin1Char(' ') + r.time);
  w.buffer->setValue(bufferFill(r.writePos, r.readPos));
  w.flue1->clear();
  w.flue2->clear();
  if (drying) {
    w.flue1->setText(r.extra[0] + kDeg);
    w.flue2->setText(r.extra[1] + kDeg);
  } else if (tdz) {
    w.flue1->setText(r.extra[0] + kDeg);
  }
  // The pvn417 labels are filled on every refresh, whatever the model; they are seen only when the
  // pvn417 page is current.
  w.t417Temp->setText(r.measuredChamber + QStringLiteral(" [°C]   "));
  w.t417Speed->setText(r.measuredCore + QStringLiteral(" [1/min]"));
  w.t417Vacuum->setText(r.measuredHumidity + QStringLiteral(" [kPa]  "));
  w.t417Phase->setText(r.extra[0]);
  w.t417Time1->setText(r.extra[2] + QStringLiteral(" [min.]"));
  w.t417Time2->setText(r.extra[3] + QStringLiteral(" [min.]"));

  // The text and colour are reset on each refresh, so an earlier alarm does not stay on screen
  // after its bit clears.
  w.state->clear();
  w.state->setStyleSheet(QString());
  if (tdz) {
    const int bits = r.statusBits[1];
    // The checks run in this order and each overrides the one before: bits 0x03 show STOP, and any
    // alarm bit shows the alarm number in red.
    if (bits & kTdzPauseBit) w.state->setText(QStringLiteral(" P A U Z A"));
    if (bits & kTdzStopBit) w.state->setText(QStringLiteral(" S T O P "));
    if (bits & kTdzAlarmBit) {
      w.state->setText(QStringLiteral("A L A R M  nr: ") + QString::number(r.alarm));
      w.state->setStyleSheet(QStringLiteral("color: red;"));
    }
  }

  // The process, or the controller's state when none runs.
  if (r.running) {
    // With nameOption 1, an empty process name becomes "nieznany: " followed by the program
    // number.
    if (s.nameOption == 1) {
      const QString name = SlotProcessName(*session_.dataModule, s, Clock::current().now());
      w.product->setText(name.isEmpty() ? QStringLiteral("nieznany: ") + QString::number(r.program) : name);
    } else {
      w.product->setText(SlotProcessName(*session_.dataModule, s, Clock::current().now()));
    }
    QString cycle = QString::number(r.cycle);
    // For models with step names, the name follows the cycle number after three spaces, e.g. "3
    // " plus the name of step r.stepIndex.
    if (hasStepNames(model)) cycle += QStringLiteral("   ") + stepName(model, r.typeText, r.stepIndex);
    w.cycle->setText(cycle);
    // Program 55 is shown as "CL"; every other program shows as its number.
    w.program->setText(r.program == 55 ? QStringLiteral("CL") : QString::number(r.program));
    w.setChamber->setText(r.setChamber + kDeg);
    w.setCore->setText(r.setCore + coreUnit);
    w.setHumidity->setText(r.setHumidity + kPercent);
    w.setCycleTime->setText(r.setCycleTime);
    w.cycleTime->setText(r.cycleTime);
    // pfb862 puts its delta in this cell with one decimal (2.5 shows as "2.5 °C"), pv900kor puts
    // extra[2] there, and other models leave it empty.
    if (pfb)
      w.setFlue1->setText(QString::asprintf("%3.1f °C", static_cast<double>(r.delta)));
    else if (drying)
      w.setFlue1->setText(r.extra[2] + kDeg);
    else
      w.setFlue1->clear();
    w.t417SetTemp->setText(r.setChamber + QStringLiteral(" [°C]   "));
    w.t417SetSpeed->setText(r.setCore + QStringLiteral(" [1/min]"));
    w.t417SetVacuum->setText(r.setHumidity + QStringLiteral(" [kPa]  "));
    w.t417SetCycleTime->setText(r.setCycleTime + QStringLiteral("    "));
    w.t417CycleTime->setText(r.cycleTime);
  } else {
    // With no process running, the product line shows the controller's status text and the
    // process-only values are cleared.
    w.product->setText(kwzlink::StatusText(r.typeText, r.status));
    for (QLabel* l : w.processValues()) l->clear();
  }

  // Relays are drawn whether or not a process runs.
  showRelays(r.typeText, r.relays);
}

void TFrm_Detal::clearValues() {
  for (QLabel* l : w_->values()) l->clear();
  w_->buffer->setValue(0);
}

void TFrm_Detal::showRelays(const QString& typeText, const std::array<std::uint8_t, 24>& relays) {
  // A layout with count 0 hides the whole relay grid.
  const RelayLayout layout = RelayLayoutOf(typeText);
  w_->relayGrid->setVisible(layout.count > 0);
  for (int i = 0; i < 24; ++i) {
    QLabel* picture = w_->relays[static_cast<std::size_t>(i)];
    if (i >= layout.count) {
      picture->hide();
      continue;
    }
    const QString name = RelayPictureName(layout.prefix, i + 1, relays[static_cast<std::size_t>(i)] != 0);
    // relayNames_ remembers the name each picture shows; only a change reloads the pixmap, sets
    // the tool tip and counts a load in relayLoads_.
    QString& shown = relayNames_[static_cast<std::size_t>(i)];
    // Drawing is the costly part of a refresh that comes every other second.
    if (name != shown) {
      picture->setPixmap(RelayPicture(name, kRelaySize));
      picture->setToolTip(name);
      shown = name;
      ++relayLoads_;
    }
    picture->show();
  }
}

QString TFrm_Detal::relayPictureName(int relay) const {
  // Relay numbers are 1-based; anything outside 1..24 gives an empty name.
  if (relay < 1 || relay > 24) return {};
  return relayNames_[static_cast<std::size_t>(relay - 1)];
}

void TFrm_Detal::downloadProgress(int value, int stage) {
  Widgets& w = *w_;
  setShown({w.download, w.downloadGauge}, true);
  // Values above the gauge maximum are ignored, so the gauge keeps its last value.
  if (value <= w.downloadGauge->maximum()) w.downloadGauge->setValue(value);
  // Stage 2 hides the row but keeps the gauge value; the next fill hides the row again unless that
  // value is between 0 and 100.
  if (stage == 2) setShown({w.download, w.downloadGauge}, false);
}

// After the reset to 0, fill keeps the download row hidden until progress comes again.
void TFrm_Detal::resetDownloadGauge() { w_->downloadGauge->setValue(0); }

void TFrm_Detal::Timer_DetalTimer() { closeView(); }

void TFrm_Detal::closeView() {
  // close() and then finish(); closeEvent calls finish() as well, and the repeat does no harm.
  close();
  finish();
}

void TFrm_Detal::finish() {
  Timer_Detal->stop();
  slot_ = 0;
}

bool TFrm_Detal::event(QEvent* e) {
  // PostedMessage::of gives null for other events, which go on to QDialog::event.
  if (const PostedMessage* posted = PostedMessage::of(e)) {
    const PostedMessage& m = *posted;
    if (m.message == msg::DetailRefresh) {
      refresh();
      return true;
    }
    if (m.message == msg::TransferProgress) {
      downloadProgress(static_cast<int>(m.wParam), static_cast<int>(m.lParam));
      return true;
    }
  }
  return QDialog::event(e);
}

void TFrm_Detal::keyPressEvent(QKeyEvent* e) {
  // Esc goes through closeView instead of QDialog's own handling, so the timer and slot are reset
  // the same way as with the close label.
  if (e->key() == Qt::Key_Escape) {
    closeView();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TFrm_Detal::closeEvent(QCloseEvent* e) {
  // The window's close button also stops the timer and resets the slot.
  finish();
  QDialog::closeEvent(e);
}

}  // namespace controllers
