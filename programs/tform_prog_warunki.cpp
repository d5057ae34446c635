/*
 * Edits one record of Tab_prog_Warunki: its name, and for each cycle page an end-condition index
 * and a relay bit word, kept in the fields Warunek_Cnn and Przekazniki_Cnn. Each showing runs
 * prepare, which rebuilds the pages and the condition list for typeIndex_ and loads page 0.
 * Switching pages stores the page being left (shownPage_) before loading the new one. Every
 * condition choice or relay click stores the current page at once, through shell::storeStep,
 * putting the record into edit. Closing goes through requestClose, which posts or cancels the
 * record, and then finish, whose closing_ flag lets closeEvent pass without asking again.
 */
#include "programs/tform_prog_warunki.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/dialogs.h"
#include "controllers/relaypainter.h"
#include "programs/conditiontexts.h"
#include "programs/programtypes.h"
#include "shell/storestep.h"
#include "store/module/datamodule1.h"

namespace programs {

namespace {

constexpr int kRelayColumns = 12;
// The detail view's picture size, so that a relay looks the same in both.
constexpr QSize kRelaySize(40, 40);
constexpr int kNameLength = 30;
constexpr std::uint32_t kOutputs = 0x00FFFFFF;

// The cycle number is written two digits wide with a leading zero: cycle 3 gives "Warunek_C03" and
// cycle 12 gives "Warunek_C12".
QString conditionField(int cycle) { return QString::asprintf("Warunek_C%2.2d", cycle); }
QString relayField(int cycle) { return QString::asprintf("Przekazniki_C%2.2d", cycle); }

}  // namespace

TForm_Prog_Warunki::TForm_Prog_Warunki(store::TDataModule1& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName(QStringLiteral("Form_Prog_Warunki"));
  setWindowTitle(QStringLiteral("Ustawienia warunków końca cykli i stanu przekaźników"));

  auto* nameLabel = new QLabel(QStringLiteral("Podaj nazwę ustawienia:"), this);
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("DBEdit1"));
  name_->setMaxLength(kNameLength);
  nameLabel->setBuddy(name_);

  pages_ = new QTabBar(this);
  pages_->setObjectName(QStringLiteral("TabControl1"));
  pages_->setUsesScrollButtons(true);
  pages_->setExpanding(false);
  pages_->setElideMode(Qt::ElideNone);

  auto* conditionLabel = new QLabel(QStringLiteral("Wybierz warunek końca:"), this);
  condition_ = new QComboBox(this);
  condition_->setObjectName(QStringLiteral("co_warunki"));
  condition_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  conditionLabel->setBuddy(condition_);

  auto* relayBox = new QGroupBox(QStringLiteral("Stan wyjść przekaźnikowych"), this);
  auto* relayGrid = new QGridLayout(relayBox);
  relayGrid->setSpacing(2);
  for (int i = 0; i < kRelays; ++i) {
    auto* b = new QToolButton(relayBox);
    b->setObjectName(QStringLiteral("Przekaznik%1").arg(i + 1));
    b->setToolTip(QStringLiteral("Przekaźnik %1").arg(i + 1));
    b->setAutoRaise(true);
    b->setIconSize(kRelaySize);
    b->setFixedSize(kRelaySize + QSize(4, 4));
    relayButtons_[static_cast<std::size_t>(i)] = b;
    // Relays fill rows of kRelayColumns buttons each: index 13 (Przekaznik14) lands in row 1,
    // column 1.
    relayGrid->addWidget(b, i / kRelayColumns, i % kRelayColumns);
    // The button index is 0-based, so the lambda adds one to pass the 1-based relay number that
    // clickRelay expects.
    connect(b, &QToolButton::clicked, this, [this, i] { clickRelay(i + 1); });
  }
  // A stretch in the column after the last button keeps the buttons packed to the left.
  relayGrid->setColumnStretch(kRelayColumns, 1);

  close_ = new QPushButton(QStringLiteral("&Zamknij"), this);
  close_->setObjectName(QStringLiteral("Bit_Zamknij"));
  // Turning off auto-default keeps Enter pressed elsewhere in the dialog from triggering a close.
  close_->setAutoDefault(false);

  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(nameLabel);
  nameRow->addWidget(name_, 1);
  auto* page = new QVBoxLayout;
  page->addWidget(conditionLabel);
  page->addWidget(condition_);
  page->addSpacing(8);
  page->addWidget(relayBox);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(nameRow);
  layout->addWidget(pages_);
  layout->addLayout(page);
  layout->addStretch();
  layout->addLayout(bottom);

  connect(name_, &QLineEdit::textEdited, this, &TForm_Prog_Warunki::nameEdited);
  connect(pages_, &QTabBar::currentChanged, this, &TForm_Prog_Warunki::pageChanging);
  connect(condition_, &QComboBox::activated, this, &TForm_Prog_Warunki::chooseCondition);
  connect(close_, &QPushButton::clicked, this, &TForm_Prog_Warunki::requestClose);
}

void TForm_Prog_Warunki::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  prepare();
}

void TForm_Prog_Warunki::prepare() {
  // Cleared so that a window shown again asks before closing once more.
  closing_ = false;
  // Removing and adding tabs fires currentChanged; while building_ is set, pageChanging ignores
  // those signals, so no page is stored from stale controls.
  building_ = true;
  store::Dataset& t = *dm_.Tab_prog_Warunki;
  // With no active record the name field starts empty, and nothing is written until the user
  // types.
  name_->setText(t.active() ? t.text(QStringLiteral("Nazwa_warunku")) : QString());
  while (pages_->count() > 0) pages_->removeTab(0);
  for (int cycle = 1; cycle <= kPages; ++cycle) pages_->addTab(cycleLabel(typeIndex_, cycle));
  condition_->clear();
  condition_->addItems(endConditionList(typeIndex_));
  pages_->setCurrentIndex(0);
  building_ = false;
  shownPage_ = -1;
  loadPage(0);
  name_->setFocus();
}

QStringList TForm_Prog_Warunki::pageTexts() const {
  QStringList out;
  for (int i = 0; i < pages_->count(); ++i) out.append(pages_->tabText(i));
  return out;
}

int TForm_Prog_Warunki::currentPage() const { return pages_->currentIndex(); }

void TForm_Prog_Warunki::selectPage(int page) {
  // An out-of-range page is ignored. A real change fires currentChanged, which reaches
  // pageChanging to store the old page and load the new one.
  if (page >= 0 && page < pages_->count()) pages_->setCurrentIndex(page);
}

void TForm_Prog_Warunki::pageChanging(int page) {
  if (building_ || page < 0) return;
  // currentChanged arrives after the tab bar has already moved on, so shownPage_ still names the
  // page being left; storing it here keeps that page's edits.
  if (shownPage_ >= 0) storePage(shownPage_);
  loadPage(page);
}

QStringList TForm_Prog_Warunki::conditionTexts() const {
  QStringList out;
  for (int i = 0; i < condition_->count(); ++i) out.append(condition_->itemText(i));
  return out;
}

int TForm_Prog_Warunki::chosenCondition() const { return condition_->currentIndex(); }

void TForm_Prog_Warunki::chooseCondition(int position) {
  // Position -1 passes this check: it clears the list's choice, and because conditionUnknown_
  // becomes false, -1 is then stored as the cycle's condition.
  if (position < -1 || position >= condition_->count()) return;
  condition_->setCurrentIndex(position);
  conditionUnknown_ = false;
  storePage(currentPage());
}

bool TForm_Prog_Warunki::relayOn(int relay) const {
  return relay >= 1 && relay <= kRelays && relays_[static_cast<std::size_t>(relay - 1)];
}

void TForm_Prog_Warunki::clickRelay(int relay) {
  // Ignored until a page is loaded, because before then the relay array holds no page's values.
  if (relay < 1 || relay > kRelays || shownPage_ < 0) return;
  bool& on = relays_[static_cast<std::size_t>(relay - 1)];
  on = !on;
  showRelays();
  storePage(currentPage());
}

QString TForm_Prog_Warunki::relayPictureName(int relay) const {
  return relay >= 1 && relay <= kRelays ? relayNames_[static_cast<std::size_t>(relay - 1)] : QString();
}

void TForm_Prog_Warunki::loadPage(int page) {
  const store::Dataset& t = *dm_.Tab_prog_Warunki;
  const int cycle = page + 1;
  // When no record is active, the page reads as condition 0 with every relay off.
  const int stored = t.active() ? t.asInt(conditionField(cycle)) : 0;
  // A value the list has no entry for shows nothing chosen, and stays
  // stored as it is unless somebody chooses a condition for the cycle.
  conditionUnknown_ = stored < 0 || stored >= condition_->count();
  // setCurrentIndex(-1) leaves the combo box with nothing chosen.
  condition_->setCurrentIndex(conditionUnknown_ ? -1 : stored);
  const auto word = static_cast<std::uint32_t>(t.active() ? t.asInt(relayField(cycle)) : 0);
  // Bit i of the word is relay i+1: word 5 (binary 101) turns on relays 1 and 3.
  for (int i = 0; i < kRelays; ++i) relays_[static_cast<std::size_t>(i)] = (word >> i & 1U) != 0;
  shownPage_ = page;
  showRelays();
}

void TForm_Prog_Warunki::storePage(int page) {
  if (page < 0) return;
  store::Dataset& t = *dm_.Tab_prog_Warunki;
  const int cycle = page + 1;
  std::uint32_t word = 0;
  // Packs the relays the reverse way from loadPage: relays 1 and 3 on give word 5.
  for (int i = 0; i < kRelays; ++i)
    if (relays_[static_cast<std::size_t>(i)]) word |= 1U << i;
  shell::storeStep([&] {
    // The first change puts an unedited record into edit. Later changes keep writing into the same
    // edit buffer until requestClose posts or cancels it.
    if (!editingRecord()) t.edit();
    if (!conditionUnknown_) t.setValue(conditionField(cycle), condition_->currentIndex());
    // Masked with kOutputs, which keeps only the low 24 bits, one per relay.
    t.setValue(relayField(cycle), static_cast<qint32>(word & kOutputs));
  });
}

void TForm_Prog_Warunki::showRelays() {
  const QString prefix = relayPrefix(typeIndex_);
  for (int i = 0; i < kRelays; ++i) {
    const auto at = static_cast<std::size_t>(i);
    // The name comes from the type's prefix, the relay number and its state, so comparing names
    // shows whether the picture has to change.
    const QString name = controllers::RelayPictureName(prefix, i + 1, relays_[at]);
    // Drawing is what costs: a picture is made again only when it changes.
    if (name == relayNames_[at]) continue;
    relayButtons_[at]->setIcon(QIcon(controllers::RelayPicture(name, kRelaySize)));
    relayNames_[at] = name;
    // Counts only pictures actually redrawn; relayLoads() reports the total.
    ++relayLoads_;
  }
}

bool TForm_Prog_Warunki::editingRecord() const {
  const store::Dataset::State s = dm_.Tab_prog_Warunki->state();
  return s == store::Dataset::State::Edit || s == store::Dataset::State::Insert;
}

void TForm_Prog_Warunki::nameEdited(const QString& text) {
  store::Dataset& t = *dm_.Tab_prog_Warunki;
  shell::storeStep([&] {
    if (!editingRecord()) t.edit();
    t.setValue(QStringLiteral("Nazwa_warunku"), text);
  });
}

bool TForm_Prog_Warunki::requestClose() {
  store::Dataset& t = *dm_.Tab_prog_Warunki;
  // A record that was never put into edit has nothing to save, so the window closes without
  // asking.
  if (!editingRecord()) {
    finish();
    return true;
  }
  if (!Dialogs::current().askYesNo(QStringLiteral("Czy zapisać zmiany ?"))) {
    // Answering "No" drops every edit of the name and the pages made since the record went into
    // edit.
    t.cancel();
    finish();
    return true;
  }
  // Refused only when both the stored field and the edit box are empty.
  if (t.text(QStringLiteral("Nazwa_warunku")).isEmpty() && name_->text().isEmpty()) {
    Dialogs::current().warning(QStringLiteral("Nazwa warunku nie może być pusta, uzupełnij i spróbuj ponownie !"));
    name_->setFocus();
    return false;
  }
  // A name another set of the type has is refused with the table's own
  // text; the window stays open with the edits.
  if (!shell::storeStep([&] { t.post(); }, Dialogs::Kind::Warning)) return false;
  finish();
  return true;
}

void TForm_Prog_Warunki::finish() {
  closing_ = true;
  // Both the saving path and the discarding path end here with Accepted, so the result code does
  // not tell them apart.
  done(QDialog::Accepted);
}

void TForm_Prog_Warunki::closeEvent(QCloseEvent* e) {
  // closing_ lets a close caused by finish pass without asking again. Any other close runs
  // requestClose and is refused when that returns false.
  if (closing_ || requestClose()) {
    e->accept();
    return;
  }
  e->ignore();
}

// Escape also goes through requestClose instead of rejecting directly, so it can ask about saving
// and may keep the window open.
void TForm_Prog_Warunki::reject() { requestClose(); }

}  // namespace programs
