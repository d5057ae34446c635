/*
 * Edits the rows of the chart settings table through widgets bound to its field names. Each widget
 * registers itself under its field, and a user change goes through setField, which puts the table
 * into edit or insert and writes the value. showRow reloads every widget from the current row with
 * loading_ set, so the reload does not write back, then followVisibility shows or hides the
 * widgets that depend on a check box. The navigator runs table operations through guarded and then
 * refreshes. The data module's validator hook points at validate while the dialog exists, and
 * every way of closing goes through confirmClose.
 */
#include "processes/tfsetchart.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "common/dialogs.h"
#include "processes/tfsetchart_markers.h"
#include "shell/session.h"
#include "store/engine/dataset.h"
#include "store/module/datamodule1.h"

namespace processes {

namespace {

using store::Dataset;

// True while a row is being edited or inserted: a post or cancel is pending, and an empty table
// still has a row to show.
bool editing(const Dataset& t) { return t.state() == Dataset::State::Edit || t.state() == Dataset::State::Insert; }

// Runs a table operation the way the navigator did: a refused post says
// why (the events of the table have already said it when they abandoned
// it silently).
bool guarded(const std::function<void()>& op) {
  // Returns true only when op finished without throwing. Aborted is swallowed silently, a
  // StoreError is shown as a warning, and any other exception passes on to the caller.
  try {
    op();
    return true;
  } catch (const store::Aborted&) {
    return false;
  } catch (const store::StoreError& e) {
    Dialogs::current().warning(e.text());
    return false;
  }
}

}  // namespace

// Parallel to timeFormatValues by position: chooseTimeFormat and showRow map between a shown name
// and its stored code by index, so both lists must keep the same order and the same count of
// eight.
const QStringList& TFsetChart::timeFormatNames() {
  static const QStringList names{QStringLiteral("rok-miesiąc-dzień"),
                                 QStringLiteral("rok-miesiąc-dzień godzina"),
                                 QStringLiteral("rok-miesiąc-dzień godzina:minuta"),
                                 QStringLiteral("miesiąc-dzień godzina:minuta"),
                                 QStringLiteral("dzień godzina:minuta"),
                                 QStringLiteral("godzina:minuta"),
                                 QStringLiteral("godzina:minuta:sekunda"),
                                 QStringLiteral("minuta:sekunda")};
  return names;
}

// The codes stored in FormatCzasu, one per entry of timeFormatNames at the same index.
const QStringList& TFsetChart::timeFormatValues() {
  static const QStringList values{QStringLiteral("yyyy-mm-dd"),       QStringLiteral("yyyy-mm-dd hh"),
                                  QStringLiteral("yyyy-mm-dd hh:nn"), QStringLiteral("mm-dd hh:nn"),
                                  QStringLiteral("dd hh:nn"),         QStringLiteral("hh:nn"),
                                  QStringLiteral("hh:nn:ss"),         QStringLiteral("nn:ss")};
  return values;
}

std::unique_ptr<QFontDialog> TFsetChart::fontDialog(const QFont& initial, QWidget* parent) {
  auto dialog = std::make_unique<QFontDialog>(parent);
  // TrueType and OpenType fonts are all a Linux station has: asking for the
  // non-scalable ones only would leave the list empty. Left out are the
  // bitmap fonts, which do not print at the paper's resolution. The dialog
  // filters its families when the font is set, so the option comes first.
  dialog->setOption(QFontDialog::ScalableFonts);
  dialog->setCurrentFont(initial);
  return dialog;
}

// The stored number packs red in its lowest byte, then green, then blue. For example "255" gives
// (255,0,0) and "16711680" gives (0,0,255). Bits above the third byte are dropped, and text that
// does not parse as a number gives 0, which is black.
QColor TFsetChart::colourOf(const QString& stored) {
  const qint64 v = stored.trimmed().toLongLong();
  return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

TFsetChart::TFsetChart(shell::Session& session, QWidget* parent) : QDialog(parent), session_(session) {
  setObjectName(QStringLiteral("FsetChart"));
  setWindowTitle(QStringLiteral("Ustawienia wykresu"));
  // Wide enough for the six page tabs side by side.
  setMinimumWidth(880);
  // Default hooks for pickColour and pickFont; an invalid colour means the user cancelled the
  // colour dialog, reported as no choice.
  chooseColour = [this](const QColor& c) -> std::optional<QColor> {
    const QColor chosen = QColorDialog::getColor(c, this);
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
  };
  chooseFont = [this](const QFont& f) -> std::optional<QFont> {
    // The unique_ptr deletes the font dialog when the lambda returns, whichever way exec ended.
    const std::unique_ptr<QFontDialog> dialog = fontDialog(f, this);
    if (dialog->exec() != QDialog::Accepted) return std::nullopt;
    return dialog->selectedFont();
  };

  auto* top = new QHBoxLayout;
  top->addWidget(navigator());
  top->addWidget(new QLabel(QStringLiteral("Nazwa ustawienia:")));
  name_ = new QLineEdit;
  name_->setObjectName(QStringLiteral("DBEdit_Nazwa"));
  name_->setMaxLength(40);
  // textEdited fires only on the user's typing, not on showRow's setText, so a reload does not
  // start an edit.
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& s) { setField(QStringLiteral("Nazwa"), s); });
  top->addWidget(name_, 1);
  auto* close = new QPushButton(QStringLiteral("Zamknij"));
  close->setObjectName(QStringLiteral("BitBtn_Zamknij"));
  // The button accepts only after confirmClose has dealt with a pending edit; a cancelled or
  // refused post keeps the window open.
  connect(close, &QPushButton::clicked, this, [this] {
    if (confirmClose()) accept();
  });
  auto* help = new QPushButton(QStringLiteral("Pomoc"));
  help->setObjectName(QStringLiteral("BitBtn_Pomoc"));
  help->setEnabled(false);  // no manual is installed with the program
  top->addWidget(close);
  top->addWidget(help);

  pages_ = new QTabWidget;
  pages_->setObjectName(QStringLiteral("PageControl1"));
  // The time axis uses other field names (Min, Maks, Delta) and is the only page built with the
  // time flag, so timeFormat_, which showRow and validate use, is created here once. validate
  // selects the format by page index 2, which depends on this tab order.
  pages_->addTab(
      buildAxisPage(
          {"OsLewaAutomat", "OsLewaMinimum", "OsLewaMaksimum", "OsLewaInc", "OsLewaGridVisible", "OsLewaTicks"}, false),
      QStringLiteral("Oś temperatury (lewa)"));
  pages_->addTab(buildAxisPage({"OsPrawaAutomat", "OsPrawaMinimum", "OsPrawaMaksimum", "OsPrawaInc",
                                "OsPrawaGridVisible", "OsPrawaTicks"},
                               false),
                 QStringLiteral("Oś wilgotności (prawa)"));
  pages_->addTab(
      buildAxisPage(
          {"OsDolnaAutomat", "OsDolnaMin", "OsDolnaMaks", "OsDolnaDelta", "OsDolnaGridVisible", "OsDolnaTicks"}, true),
      QStringLiteral("Oś czasu (dolna)"));
  pages_->addTab(buildGeneralPage(), QStringLiteral("Ogólne"));
  pages_->addTab(buildTextsPage(), QStringLiteral("Nagłówek i stopka"));
  pages_->addTab(buildPrintPage(), QStringLiteral("Ustawienia wydruku"));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(pages_, 1);

  // The table must be open before showRow reads it. validate stays hooked into the data module for
  // the dialog's lifetime; the destructor clears it.
  store::TDataModule1& dm = *session_.dataModule;
  if (!dm.Tab_UstawWykres->active()) dm.Tab_UstawWykres->open();
  dm.chartSettingsValidator = [this](Dataset& t) { return validate(t); };
  showRow();
}

TFsetChart::~TFsetChart() {
  // The session's data module may already be gone, so the hook is only cleared when it still
  // exists.
  if (session_.dataModule) session_.dataModule->chartSettingsValidator = nullptr;
}

Dataset& TFsetChart::table() const { return *session_.dataModule->Tab_UstawWykres; }

// A row of buttons over the settings table. Each runs its table operation through guarded and then
// calls showRow whatever the outcome, so after a refused post the widgets still show the table's
// actual state. Delete asks first, with No as the default answer.
QWidget* TFsetChart::navigator() {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("DBNavigator1"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  struct Button {
    const char* name;
    const char* text;
    const char* hint;
    std::function<void(Dataset&)> op;
  };
  const Button buttons[] = {
      {"nbFirst", "|<", "Pierwszy", [](Dataset& t) { t.first(); }},
      {"nbPrior", "<", "Poprzedni", [](Dataset& t) { t.prior(); }},
      {"nbNext", ">", "Następny", [](Dataset& t) { t.next(); }},
      {"nbLast", ">|", "Ostatni", [](Dataset& t) { t.last(); }},
      {"nbInsert", "+", "Wstaw", [](Dataset& t) { t.insert(); }},
      {"nbDelete", "-", "Usuń",
       [](Dataset& t) {
         if (Dialogs::current().askYesNoDefaultNo(QStringLiteral("Usunąć rekord?"))) t.remove();
       }},
      {"nbEdit", "^", "Edytuj", [](Dataset& t) { t.edit(); }},
      {"nbPost", "✓", "Zapisz", [](Dataset& t) { t.post(); }},
      {"nbCancel", "✗", "Anuluj", [](Dataset& t) { t.cancel(); }},
      {"nbRefresh", "↻", "Odśwież", [](Dataset& t) { t.refresh(); }},
  };
  for (const Button& b : buttons) {
    auto* button = new QPushButton(QString::fromUtf8(b.text));
    button->setObjectName(QString::fromLatin1(b.name));
    button->setToolTip(QString::fromUtf8(b.hint));
    button->setFixedWidth(28);
    // op is copied into the slot because the buttons array is local and ends with this function.
    connect(button, &QPushButton::clicked, this, [this, op = b.op] {
      guarded([&] { op(table()); });
      showRow();
    });
    row->addWidget(button);
  }
  return box;
}

// Registers the box in checks_ under its field, so showRow can load it. A toggle both writes the
// field and re-evaluates which dependent widgets are visible.
QCheckBox* TFsetChart::check(const QString& field, const QString& text) {
  auto* box = new QCheckBox(text);
  box->setObjectName(QStringLiteral("DBCheckBox_") + field);
  connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
    setField(field, on);
    followVisibility();
  });
  checks_.insert(field, box);
  return box;
}

QLineEdit* TFsetChart::edit(const QString& field) {
  auto* e = new QLineEdit;
  e->setObjectName(QStringLiteral("DBEdit_") + field);
  connect(e, &QLineEdit::textEdited, this, [this, field](const QString& s) { setField(field, s); });
  edits_.insert(field, e);
  return e;
}

// A flat swatch whose colour showRow sets from the field; clicking it opens the colour choice for
// that field.
QPushButton* TFsetChart::colourBox(const QString& field) {
  auto* box = new QPushButton;
  box->setObjectName(QStringLiteral("Kolor_") + field);
  box->setFixedSize(60, 22);
  box->setFlat(true);
  box->setAutoFillBackground(true);
  connect(box, &QPushButton::clicked, this, [this, field] { pickColour(field); });
  colours_.insert(field, box);
  return box;
}

// The minimum, maximum and step rows with their labels are visible only while "Automatyczna" is
// unchecked; followVisibility evaluates these conditions.
QWidget* TFsetChart::buildAxisPage(const Axis& a, bool time) {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  QCheckBox* automat = check(QString::fromLatin1(a.automat), QStringLiteral("Automatyczna"));
  form->addRow(automat);
  const std::pair<const char*, const char*> values[] = {
      {a.min, "minimalna wartość:"}, {a.max, "maksymalna wartość:"}, {a.inc, "min. wartość podziałki:"}};
  for (const auto& [field, text] : values) {
    QLineEdit* e = edit(QString::fromLatin1(field));
    auto* label = new QLabel(QString::fromUtf8(text));
    form->addRow(label, e);
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(e)})
      dependent_.append({w, [automat] { return !automat->isChecked(); }});
  }
  form->addRow(check(QString::fromLatin1(a.grid), QStringLiteral("widoczna siatka")));
  // The minor ticks are kept in the row but not offered: a hidden field,
  // owned by the page like the others.
  QLineEdit* ticks = edit(QString::fromLatin1(a.ticks));
  // Never added to the form, so it gets the page as its parent here; it stays in edits_ and
  // showRow still loads it.
  ticks->setParent(page);
  ticks->setVisible(false);
  if (time) {
    timeFormat_ = new QComboBox;
    timeFormat_->setObjectName(QStringLiteral("ComboBox_FormatCzasu"));
    timeFormat_->addItems(timeFormatNames());
    // activated fires only on the user's choice, not on showRow's setCurrentIndex.
    connect(timeFormat_, &QComboBox::activated, this, [this](int i) { chooseTimeFormat(i); });
    form->addRow(QStringLiteral("Format wyświetlania czasu:"), timeFormat_);
  }
  return page;
}

QWidget* TFsetChart::buildGeneralPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  // Rows with a null colour field get only the check box. A colour picker is shown only while its
  // series' check box is on.
  const auto seriesGroup = [this](const QString& title,
                                  const std::array<std::pair<const char*, const char*>, 3>& rows) {
    auto* group = new QGroupBox(title);
    auto* grid = new QFormLayout(group);
    const char* names[] = {"Temp. Batonu", "Temp. Komory", "Wilgotność"};
    for (int i = 0; i < 3; ++i) {
      QCheckBox* shown = check(QString::fromLatin1(rows[i].first), QString::fromUtf8(names[i]));
      if (!rows[i].second) {
        grid->addRow(shown);
        continue;
      }
      auto* colour = new QWidget;
      auto* line = new QHBoxLayout(colour);
      line->setContentsMargins(0, 0, 0, 0);
      const QString colourField = QString::fromLatin1(rows[i].second);
      line->addWidget(colourBox(colourField));
      auto* more = new QPushButton(QStringLiteral("..."));
      more->setObjectName(QStringLiteral("Wybierz_") + colourField);
      more->setFixedWidth(30);
      connect(more, &QPushButton::clicked, this, [this, colourField] { pickColour(colourField); });
      line->addWidget(more);
      line->addStretch();
      grid->addRow(shown, colour);
      dependent_.append({colour, [shown] { return shown->isChecked(); }});
    }
    return group;
  };
  layout->addWidget(
      seriesGroup(QStringLiteral("Widoczne zarejestrowane wartości:"), {{{"NaWykTempBatonu", "KolorTempBatonu"},
                                                                         {"NaWykTempKomory", "KolorTempKomory"},
                                                                         {"NaWykWilgotnosc", "KolorWilgotnosci"}}}));
  // A set value is drawn dotted in its measured value's colour: it has no
  // colour of its own to choose.
  layout->addWidget(seriesGroup(QStringLiteral("Widoczne zadane parametry:"), {{{"NaWykZadTBatonu", nullptr},
                                                                                {"NaWykZadTKomory", nullptr},
                                                                                {"NaWykZadWilgotnosc", nullptr}}}));
  layout->addWidget(check(QStringLiteral("TrzyWymiary"), QStringLiteral("aproksymacja liniowa")));
  auto* phases = new QHBoxLayout;
  QCheckBox* view = check(QStringLiteral("ViewNaglowek"), QStringLiteral("widoczne fazy procesów"));
  phases->addWidget(view);
  auto* phaseColour = new QWidget;
  auto* pc = new QHBoxLayout(phaseColour);
  pc->setContentsMargins(0, 0, 0, 0);
  pc->addWidget(new QLabel(QStringLiteral("Kolor linii faz:")));
  pc->addWidget(colourBox(QStringLiteral("Kolor_Lini_Faz")));
  phases->addWidget(phaseColour);
  phases->addStretch();
  dependent_.append({phaseColour, [view] { return view->isChecked(); }});
  layout->addLayout(phases);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Kolor tła wykresu:"), colourBox(QStringLiteral("KolorTla")));
  lineWidth_ = new QComboBox;
  lineWidth_->setObjectName(QStringLiteral("ComboBox_Grub_Linii"));
  lineWidth_->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
  // The list index 0–2 is stored as the width 1–3; showRow maps it back.
  connect(lineWidth_, &QComboBox::activated, this, [this](int i) { setField(QStringLiteral("Grub_Linii"), i + 1); });
  form->addRow(QStringLiteral("grubość linii wykresu:"), lineWidth_);
  layout->addLayout(form);
  layout->addStretch();
  return page;
}

QWidget* TFsetChart::buildTextsPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  // textChanged also fires on showRow's setPlainText, so loading_ keeps a reload from writing the
  // text back into the row.
  const auto editor = [this, layout](const QString& title, bool header) {
    layout->addWidget(new QLabel(title));
    auto* e = new QTextEdit;
    e->setObjectName(header ? QStringLiteral("DBRichEdit_Naglowek") : QStringLiteral("DBRichEdit_Stopka"));
    e->setAcceptRichText(false);
    e->setLineWrapMode(QTextEdit::NoWrap);
    e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    e->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QString field = header ? QStringLiteral("Naglowek") : QStringLiteral("Stopka");
    connect(e, &QTextEdit::textChanged, this, [this, e, field] {
      if (!loading_) setField(field, e->toPlainText());
    });
    layout->addWidget(e, 1);
    auto* font = new QPushButton(QStringLiteral("wybierz czcionkę"));
    font->setObjectName(header ? QStringLiteral("Button_FontNaglowek") : QStringLiteral("Button_FontStopka"));
    connect(font, &QPushButton::clicked, this, [this, header] { pickFont(header); });
    layout->addWidget(font, 0, Qt::AlignLeft);
    return e;
  };
  header_ = editor(QStringLiteral("Nagłówek"), true);
  footer_ = editor(QStringLiteral("Stopka"), false);
  return page;
}

QWidget* TFsetChart::buildPrintPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  // The marker panel is visible only while this box is checked.
  QCheckBox* on = check(QStringLiteral("ZnakiGraficzne"), QStringLiteral("grafika opisująca dane na wykresie"));
  layout->addWidget(on);
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("Panel_Znaki"));
  auto* inner = new QVBoxLayout(panel);
  inner->addWidget(check(QStringLiteral("PrintPortret"), QStringLiteral("kolorowy wydruk znaków graficznych ")));
  QFont symbols(QString::fromLatin1(markers::kFontFamily), 12);
  const auto group = [&](const QString& title, const std::array<const char*, 3>& fields) {
    auto* box = new QGroupBox(title);
    auto* form = new QFormLayout(box);
    const char* names[] = {"Temp. Komory", "Temp. Batonu", "Wilgotność"};
    for (int i = 0; i < 3; ++i) {
      auto* list = new QComboBox;
      const QString field = QString::fromLatin1(fields[i]);
      list->setObjectName(QStringLiteral("ComboBox_") + field);
      list->setFont(symbols);
      // Each item shows the symbol in the marker font and carries the stored code as its data; the
      // code, not the shown symbol, is written to the field.
      for (const QString& code : markers::storedCodes()) list->addItem(markers::symbolOf(code), code);
      connect(list, &QComboBox::activated, this,
              [this, list, field](int i) { setField(field, list->itemData(i).toString()); });
      markers_.insert(field, list);
      form->addRow(QString::fromUtf8(names[i]), list);
    }
    return box;
  };
  auto* groups = new QHBoxLayout;
  groups->addWidget(group(QStringLiteral("Zarejestrowane wartości:"), {"ZnakGKomora", "ZnakGBaton", "ZnakGWilg"}));
  groups->addWidget(group(QStringLiteral("Zadane parametry"), {"ZnakGZadKomora", "ZnakGZadBaton", "ZnakGZadWilg"}));
  inner->addLayout(groups);
  layout->addWidget(panel);
  layout->addStretch();
  dependent_.append({panel, [on] { return on->isChecked(); }});
  return page;
}

void TFsetChart::showRow() {
  Dataset& t = table();
  // A row exists when the table is open and non-empty, or when a row is being inserted into an
  // empty table. Without one, every widget is blanked: boxes unchecked, texts empty and lists
  // without a selection.
  const bool row = t.active() && (!t.isEmpty() || editing(t));
  const auto text = [&](const QString& f) { return row ? t.text(f) : QString(); };
  loading_ = true;
  name_->setText(text(QStringLiteral("Nazwa")));
  for (auto it = checks_.begin(); it != checks_.end(); ++it) {
    // Blocking toggled keeps setField and followVisibility from running once per box;
    // followVisibility runs once at the end.
    const QSignalBlocker block(it.value());
    it.value()->setChecked(row && t.asBool(it.key()));
  }
  for (auto it = edits_.begin(); it != edits_.end(); ++it) it.value()->setText(text(it.key()));
  for (auto it = colours_.begin(); it != colours_.end(); ++it) {
    // Text in the box's own colour, so only the colour shows.
    const QColor c = colourOf(text(it.key()));
    it.value()->setStyleSheet(
        QStringLiteral("background-color: %1; color: %1; border: 1px solid black;").arg(c.name()));
    it.value()->setText(c.name());
  }
  for (auto it = markers_.begin(); it != markers_.end(); ++it)
    it.value()->setCurrentIndex(it.value()->findData(text(it.key())));
  timeFormat_->setCurrentIndex(int(timeFormatValues().indexOf(text(QStringLiteral("FormatCzasu")))));
  // The stored width is clamped before mapping: 5 shows as "3" (index 2), and 0 shows as "1"
  // (index 0).
  lineWidth_->setCurrentIndex(row ? std::clamp(t.asInt(QStringLiteral("Grub_Linii")), 1, 3) - 1 : -1);
  const auto texts = [&](QTextEdit* e, const char* body, const char* font, const char* size) {
    // Family and size change only when the row stores them; otherwise the editor keeps the font it
    // already has.
    QFont f = e->font();
    if (row && !text(QString::fromLatin1(font)).isEmpty()) f.setFamily(text(QString::fromLatin1(font)));
    if (row && t.asInt(QString::fromLatin1(size)) > 0) f.setPointSize(t.asInt(QString::fromLatin1(size)));
    e->setFont(f);
    e->setPlainText(text(QString::fromLatin1(body)));
  };
  texts(header_, "Naglowek", "NaglowekFont", "NaglowekSize");
  texts(footer_, "Stopka", "StopkaFont", "StopkaSize");
  loading_ = false;
  followVisibility();
}

void TFsetChart::followVisibility() {
  for (const auto& [widget, shown] : dependent_) widget->setVisible(shown());
}

// The first change on an empty table inserts a row, and otherwise the current row is edited. When
// an edit is already pending, nothing happens, so successive changes collect in one pending row
// until it is posted or cancelled.
void TFsetChart::beginEdit() {
  Dataset& t = table();
  if (editing(t)) return;
  if (t.isEmpty())
    t.insert();
  else
    t.edit();
}

void TFsetChart::setField(const QString& field, const QVariant& value) {
  // Changes made by showRow's own reload are ignored; a refused edit is reported through guarded
  // and leaves the widget as typed.
  if (loading_) return;
  guarded([&] {
    beginEdit();
    table().setValue(field, value);
  });
}

void TFsetChart::setColour(const QString& field, const QColor& colour) {
  // The inverse of colourOf: (255,128,0) becomes 255 + 128·256 = 33023. showRow then repaints the
  // swatch from the stored value.
  const qint64 bgr = colour.red() | (colour.green() << 8) | (qint64(colour.blue()) << 16);
  setField(field, QString::number(bgr));
  showRow();
}

void TFsetChart::pickColour(const QString& field) {
  // The dialog starts from the current row's colour, or black when there is no row.
  const QColor now = colourOf(table().active() && !table().isEmpty() ? table().text(field) : QString());
  if (const auto chosen = chooseColour(now)) setColour(field, *chosen);
}

void TFsetChart::setFont(bool header, const QFont& font) {
  QFont f = font;
  // The size is held to 7–24 points: 30 becomes 24 and 5 becomes 7. A font sized in pixels reports
  // -1 points and becomes 7.
  f.setPointSize(std::clamp(f.pointSize(), 7, 24));
  (header ? header_ : footer_)->setFont(f);
  setField(header ? QStringLiteral("NaglowekFont") : QStringLiteral("StopkaFont"), f.family());
  setField(header ? QStringLiteral("NaglowekSize") : QStringLiteral("StopkaSize"), f.pointSize());
}

void TFsetChart::pickFont(bool header) {
  // The font dialog starts from the editor's current font; a cancelled choice changes nothing.
  if (const auto chosen = chooseFont((header ? header_ : footer_)->font())) setFont(header, *chosen);
}

void TFsetChart::chooseTimeFormat(int index) {
  // An index outside the value list, such as -1 for no selection, is ignored.
  if (index < 0 || index >= timeFormatValues().size()) return;
  timeFormat_->setCurrentIndex(index);
  setField(QStringLiteral("FormatCzasu"), timeFormatValues().at(index));
}

bool TFsetChart::validate(Dataset& t) {
  // Nazwa and FormatCzasu must be non-blank after trimming. The check stops at the first missing
  // one and warns once: for the format it switches to the time-axis page, it focuses the widget
  // and returns false.
  const std::pair<const char*, QWidget*> required[] = {{"Nazwa", name_}, {"FormatCzasu", timeFormat_}};
  const char* labels[] = {"Nazwa ustawienia", "format wyświetlania czasu"};
  for (int i = 0; i < 2; ++i) {
    if (!t.text(QString::fromLatin1(required[i].first)).trimmed().isEmpty()) continue;
    Dialogs::current().warning(QStringLiteral("Pozycja \"%1\" musi być wypełniona").arg(QString::fromUtf8(labels[i])));
    if (i == 1) pages_->setCurrentIndex(2);
    required[i].second->setFocus();
    return false;
  }
  return true;
}

bool TFsetChart::postRow() {
  // With nothing pending, there is nothing to post. Otherwise the widgets are refreshed whether or
  // not the post succeeded.
  if (!editing(table())) return true;
  const bool ok = guarded([this] { table().post(); });
  showRow();
  return ok;
}

bool TFsetChart::confirmClose() {
  Dataset& t = table();
  if (editing(t)) {
    // Yes posts and keeps the window open if the post fails; No cancels the pending row; any other
    // answer keeps the window open.
    switch (Dialogs::current().askYesNoCancel(QStringLiteral("Czy chcesz zapisać zmiany ?"))) {
      case Dialogs::Answer::Yes:
        if (!postRow()) return false;
        break;
      case Dialogs::Answer::No:
        t.cancel();
        showRow();
        break;
      default:
        return false;
    }
  }
  // The name of the row the dialog closes on is kept in the session state, only when the table has
  // a row.
  if (t.active() && !t.isEmpty()) session_.state.chartSettingsName = t.text(QStringLiteral("Nazwa"));
  return true;
}

bool TFsetChart::event(QEvent* e) {
  // The widgets are reloaded whenever the window becomes active, so they follow whatever row the
  // table is on at that moment.
  if (e->type() == QEvent::WindowActivate) showRow();
  return QDialog::event(e);
}

// Closing from the title bar goes through the same confirmation as the "Zamknij" button.
void TFsetChart::closeEvent(QCloseEvent* e) {
  if (confirmClose())
    e->accept();
  else
    e->ignore();
}

// Escape calls reject, so it too closes only after confirmClose agrees.
void TFsetChart::reject() {
  if (confirmClose()) QDialog::reject();
}

}  // namespace processes
