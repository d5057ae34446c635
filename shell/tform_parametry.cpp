/*
 * Edits the station settings and the archiver's settings file in one tabbed dialog. Each page
 * builder records its text and flag controls in texts_ and flags_ together with the settings
 * offset they map to. loadControls() and storeInto() copy values both ways by walking those lists,
 * and handle the combo boxes, the time box and the ID-mode buttons one by one. Any edit enables
 * the save button, which also serves as the changed flag. save() validates into a copy, writes the
 * station file and then the archive file; closing offers to save and applies the autostart flag.
 */
#include "shell/tform_parametry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <limits>

#include "common/dialogs.h"
#include "platform/autostart.h"
#include "shell/archivelaunch.h"
#include "shell/permissions.h"
#include "shell/runbackup.h"
#include "shell/session.h"
#include "shell/shellwindows.h"
#include "store/module/datamodule1.h"

namespace shell {

namespace {

using S = StationSettings;

// Tokens that insertMacro() places into the backup program's parameter field.
const QString kMacroDate = QStringLiteral("<&DATA>");
const QString kMacroBackup = QStringLiteral("<&KATALOG_KOPIA>");
const QString kMacroData = QStringLiteral("<&KATALOG_DANE>");
const QString kMacroProgram = QStringLiteral("<&KATALOG_PROGRAM>");

// Finds the field with this offset by a linear search over fields(); an offset not listed gives 0.
int capacityAt(int offset) {
  for (const auto& f : StationSettings::fields())
    if (f.offset == offset) return f.capacity;
  return 0;
}

// The message quotes the field's declared min and max. The key must name a field that
// StationSettings::field() finds.
QString rangeProblem(const char* key, const QString& what) {
  const StationSettings::Field* f = StationSettings::field(QLatin1String(key));
  return QStringLiteral("%1 musi być liczbą od %2 do %3.").arg(what).arg(f->min).arg(f->max);
}

// Pads to two digits with zeros: 7 gives "07", and 123 stays "123".
QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

TForm_Parametry::TForm_Parametry(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), settings_(session.dataModule->settings()) {
  setObjectName(QStringLiteral("Form_Parametry"));
  setWindowTitle(QStringLiteral("Parametry programu"));
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(pages_);
  // Pages are added in this order, so this is also the tab order.
  buildBackupPage();
  buildArchivePage();
  buildIdPage();
  buildConfigurationPage();
  buildNetworkPage();
  buildThawingPage();

  auto* buttons = new QHBoxLayout;
  save_ = new QPushButton(QStringLiteral("Zapisz"), this);
  save_->setObjectName(QStringLiteral("Bit_Zapisz"));
  auto* close = new QPushButton(QStringLiteral("Zamknij"), this);
  close->setObjectName(QStringLiteral("Bit_Zamknij"));
  // No manual is installed yet; the button stays for when one is.
  auto* help = new QPushButton(QStringLiteral("Pomoc"), this);
  help->setObjectName(QStringLiteral("Bit_Pomoc"));
  help->setEnabled(false);
  buttons->addStretch();
  for (QPushButton* b : {save_, close, help}) buttons->addWidget(b);
  layout->addLayout(buttons);
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  connect(close, &QPushButton::clicked, this, &QDialog::close);

  // Runs after every control exists. It ends by disabling save, so the change signals fired while
  // loading do not count as edits.
  loadControls();
}

QLineEdit* TForm_Parametry::addText(QFormLayout* form, const QString& label, const QString& name, int offset, int index,
                                    const Browse& browse) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(name);
  // The same capacity limits typing and is stored for the length check in storeInto().
  const int capacity = capacityAt(offset);
  // Longer texts cannot be typed: the field holds no more.
  edit->setMaxLength(capacity);
  connect(edit, &QLineEdit::textChanged, this, &TForm_Parametry::markChanged);
  // A Browse with no name gives a plain edit; otherwise the edit gets a "..." button beside it.
  form->addRow(label, browse.name.isEmpty() ? static_cast<QWidget*>(edit) : withBrowse(edit, browse));
  // The label is kept so storeInto() can name the field in its problem messages.
  texts_.append({edit, offset, index, capacity, label});
  return edit;
}

QCheckBox* TForm_Parametry::addFlag(QFormLayout* form, const QString& text, const QString& name, int offset,
                                    bool inverted) {
  auto* box = new QCheckBox(text, this);
  box->setObjectName(name);
  connect(box, &QCheckBox::toggled, this, &TForm_Parametry::markChanged);
  form->addRow(box);
  // With `inverted`, the box shows the opposite of the stored flag.
  flags_.append({box, offset, inverted});
  return box;
}

QWidget* TForm_Parametry::withBrowse(QLineEdit* edit, const Browse& browse) {
  auto* row = new QWidget(this);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  auto* button = new QPushButton(QStringLiteral("..."), row);
  button->setObjectName(browse.name);
  h->addWidget(edit);
  h->addWidget(button);
  connect(button, &QPushButton::clicked, this, [this, edit, browse] {
    // The chooser opens at the current text. A cancelled chooser returns an empty string, and the
    // text is then kept.
    const QString chosen = browse.folder
                               ? QFileDialog::getExistingDirectory(this, browse.title, edit->text())
                               : QFileDialog::getOpenFileName(this, browse.title, edit->text(), browse.filter);
    if (!chosen.isEmpty()) edit->setText(chosen);
  });
  return row;
}

void TForm_Parametry::buildBackupPage() {
  auto* page = new QWidget(pages_);
  page->setObjectName(QStringLiteral("TS_Kopia"));
  auto* v = new QVBoxLayout(page);
  backupActive_ = new QCheckBox(QStringLiteral("aktywne funkcje kopii bezpieczeństwa"), page);
  backupActive_->setObjectName(QStringLiteral("CB_KopiaAktywna"));
  connect(backupActive_, &QCheckBox::toggled, this, &TForm_Parametry::markChanged);
  // Registered by hand because this box sits outside any form; its state also shows or hides the
  // whole group.
  flags_.append({backupActive_, S::BackupActive, false});
  v->addWidget(backupActive_);

  backupGroup_ = new QWidget(page);
  backupGroup_->setObjectName(QStringLiteral("GB_Kopia"));
  auto* form = new QFormLayout(backupGroup_);
  backupDir_ =
      addText(form, QStringLiteral("Katalog kopii bezpieczeństwa:"), QStringLiteral("E_KatalogKopii"), S::BackupDir, 0,
              {QStringLiteral("SB_KatalogKopii"), true, QStringLiteral("Wybierz katalog dla kopii danych"), {}});
  backupProgram_ = addText(form, QStringLiteral("Zewnętrzny program wykonujący kopię bezpieczeństwa: "),
                           QStringLiteral("E_ProgramKopii"), S::BackupProgram, 0,
                           {QStringLiteral("SB_ProgramKopii"), false, {}, QStringLiteral("program (*)")});
  backupParams_ = addText(form, QStringLiteral("Parametry zewnętrznego program:"), QStringLiteral("E_ParametryKopii"),
                          S::BackupParams);

  // The macro buttons take no focus: pressing one leaves it in the field
  // where the macro goes.
  auto* macros = new QHBoxLayout;
  const std::pair<const char*, const char*> buttons[] = {
      {"SB_WstawDate", "Wstaw datę"},
      {"SB_WstawKatalogKopii", "Wstaw katalog kopii"},
      {"SB_WstawKatalogDanych", "Wstaw katalog danych"},
      {"SB_WstawKatalogProgramu", "Wstaw katalog programu"},
  };
  const QString values[] = {kMacroDate, kMacroBackup, kMacroData, kMacroProgram};
  // The four buttons and the four macros pair up by index.
  for (int i = 0; i < 4; ++i) {
    auto* b = new QPushButton(QString::fromUtf8(buttons[i].second), backupGroup_);
    b->setObjectName(QString::fromLatin1(buttons[i].first));
    b->setFocusPolicy(Qt::NoFocus);
    const QString macro = values[i];
    connect(b, &QPushButton::clicked, this, [this, macro] { insertMacro(macro); });
    macros->addWidget(b);
  }
  form->addRow(macros);

  backupMode_ = new QComboBox(backupGroup_);
  backupMode_->setObjectName(QStringLiteral("CB_TrybKopii"));
  backupMode_->addItems({QStringLiteral("ręcznie"), QStringLiteral("codziennie przy starcie programu, z pytaniem"),
                         QStringLiteral("codziennie przy starcie programu"),
                         QStringLiteral("codziennie o ustalonej godzinie")});
  // Changing the mode can show or hide the time row, through markChanged().
  connect(backupMode_, &QComboBox::currentIndexChanged, this, &TForm_Parametry::markChanged);
  form->addRow(QStringLiteral("Wykonaj kopię danych:"), backupMode_);

  backupTime_ = new QLineEdit(backupGroup_);
  backupTime_->setObjectName(QStringLiteral("ME_CzasKopii"));
  // In a Qt mask, '0' allows a digit but does not require one, so the hour or minute can be left
  // blank; storeInto() reports that.
  backupTime_->setInputMask(QStringLiteral("00:00"));
  connect(backupTime_, &QLineEdit::textChanged, this, &TForm_Parametry::markChanged);
  backupTimeLabel_ = new QLabel(QStringLiteral("Godzina kopii:"), backupGroup_);
  form->addRow(backupTimeLabel_, backupTime_);

  auto* now = new QPushButton(QStringLiteral("Wykonaj Kopię"), backupGroup_);
  now->setObjectName(QStringLiteral("Bit_WykonajKopie"));
  connect(now, &QPushButton::clicked, this, [this] { backupByHand(); });
  form->addRow(now);

  v->addWidget(backupGroup_);
  v->addStretch();
  pages_->addTab(page, QStringLiteral("Kopia bezpieczeństwa"));
}

void TForm_Parametry::buildArchivePage() {
  auto* page = new QWidget(pages_);
  page->setObjectName(QStringLiteral("TS_Archiwum"));
  auto* form = new QFormLayout(page);
  archiveDir_ = new QLineEdit(page);
  archiveDir_->setObjectName(QStringLiteral("E_KatalogArchiwum"));
  // The length is fixed here because this value goes to the archive file, not to StationSettings.
  archiveDir_->setMaxLength(250);
  connect(archiveDir_, &QLineEdit::textChanged, this, &TForm_Parametry::markChanged);
  form->addRow(
      QStringLiteral("Katalog w którym umieścić Archiuwm"),
      withBrowse(archiveDir_, {QStringLiteral("SB_KatalogArchiwum"), true, QStringLiteral("Wybierz katalog"), {}}));
  archiveDays_ = new QSpinBox(page);
  archiveDays_->setObjectName(QStringLiteral("SE_Dni"));
  // Any non-negative day count up to the largest 32-bit int is accepted.
  archiveDays_->setRange(0, std::numeric_limits<std::int32_t>::max());
  connect(archiveDays_, &QSpinBox::valueChanged, this, &TForm_Parametry::markChanged);
  form->addRow(QStringLiteral("Ile dni z procesami pozostawić"), archiveDays_);
  archiveMonth_ = new QComboBox(page);
  archiveMonth_->setObjectName(QStringLiteral("CB_PelnyMiesiac"));
  // Index 0 ("TAK") stands for roundToMonth true, and index 1 for false.
  archiveMonth_->addItems({QStringLiteral("TAK"), QStringLiteral("NIE")});
  connect(archiveMonth_, &QComboBox::currentIndexChanged, this, &TForm_Parametry::markChanged);
  form->addRow(QStringLiteral("Do pełnego miesiąca"), archiveMonth_);
  programDirLabel_ = new QLabel(page);
  programDirLabel_->setObjectName(QStringLiteral("L_KatalogProgramu"));
  form->addRow(programDirLabel_);
  databaseDirLabel_ = new QLabel(page);
  databaseDirLabel_->setObjectName(QStringLiteral("L_KatalogBazy"));
  form->addRow(databaseDirLabel_);
  auto* run = new QPushButton(QStringLiteral("Wykonać archiwum KWZ"), page);
  run->setObjectName(QStringLiteral("Bit_Archiwum"));
  connect(run, &QPushButton::clicked, this, [this] { runArchive(); });
  form->addRow(run);
  pages_->addTab(page, QStringLiteral("Archiwum KWZ"));
}

void TForm_Parametry::buildIdPage() {
  auto* page = new QWidget(pages_);
  page->setObjectName(QStringLiteral("TS_IdWyrobu"));
  auto* form = new QFormLayout(page);
  // The button ids 0 to 2 are the values stored as IdMode.
  idMode_ = new QButtonGroup(this);
  const QString modes[] = {QStringLiteral("Zarejestrowane 8 cyfr ID określa 1 asortyment "),
                           QStringLiteral("Zarejestrowane 8 cyfr ID określa 2 asortymenty"),
                           QStringLiteral("Ustawienie użytkownika")};
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(modes[i], page);
    r->setObjectName(QStringLiteral("RB_IdTryb%1").arg(i));
    idMode_->addButton(r, i);
    // The first two buttons get rows of their own. The third shares a row with the mask edit
    // below.
    if (i < 2) form->addRow(r);
  }
  connect(idMode_, &QButtonGroup::idToggled, this, &TForm_Parametry::markChanged);
  auto* mask = new QLineEdit(page);
  mask->setObjectName(QStringLiteral("E_MaskaId"));
  mask->setMaxLength(capacityAt(S::UserIdMask));
  mask->setPlaceholderText(QStringLiteral("XXXXXXXX"));
  connect(mask, &QLineEdit::textChanged, this, &TForm_Parametry::markChanged);
  form->addRow(idMode_->button(2), mask);
  // The mask is registered by hand, because addText would put its own label in place of the third
  // button; storeInto() upper-cases it.
  texts_.append({mask, S::UserIdMask, 0, capacityAt(S::UserIdMask), QStringLiteral("Ustawienie użytkownika")});
  // The help on identifier definitions comes with the manual.
  auto* idHelp = new QPushButton(QStringLiteral("?"), page);
  idHelp->setObjectName(QStringLiteral("Bit_DefinicjaId"));
  idHelp->setEnabled(false);
  form->addRow(idHelp);

  addFlag(form, QStringLiteral("Zewnętrzna baza id wyrobów "), QStringLiteral("CB_BazaZewn"), S::ExternalBase);
  addText(form, QStringLiteral("Lokalizacja i nazwa pliku z bazą"), QStringLiteral("E_PlikBazy"), S::ExternalBasePath,
          0, {QStringLiteral("SB_PlikBazy"), false, {}, QStringLiteral("baza (*.dbf *.db *.DBF *.DB)")});
  addText(form, QStringLiteral("Nazwa pola ID:"), QStringLiteral("E_PoleId"), S::ExternalIdField);
  addText(form, QStringLiteral("Nazwa pola z nazwą:"), QStringLiteral("E_PoleNazwa"), S::ExternalNameField);
  addText(form, QStringLiteral("Nazwa pola miesiąc:"), QStringLiteral("E_PoleMiesiac"), S::ExternalMonthField);
  addText(form, QStringLiteral("Nazwa pola rok:"), QStringLiteral("E_PoleRok"), S::ExternalYearField);
  coding_ = new QComboBox(page);
  coding_->setObjectName(QStringLiteral("CB_Kodowanie"));
  coding_->addItems({QStringLiteral("< brak kodowania >"), QStringLiteral("MAZOWIA --> WINDOWS")});
  connect(coding_, &QComboBox::currentIndexChanged, this, &TForm_Parametry::markChanged);
  form->addRow(QStringLiteral("Standard kodowania polskich liter:"), coding_);
  addFlag(form, QStringLiteral("Wstaw nazwę dla id=0000:"), QStringLiteral("CB_NazwaId0000"), S::NameForId0000);
  pages_->addTab(page, QStringLiteral("ID wyrobu"));
}

void TForm_Parametry::buildConfigurationPage() {
  auto* page = new QWidget(pages_);
  page->setObjectName(QStringLiteral("TS_Konfiguracja"));
  auto* form = new QFormLayout(page);
  // Inverted: a checked box stores 0 in NoVerifyAfterBadEnd.
  addFlag(form, QStringLiteral("Przebudowa bazy po błędnym zakończeniu pracy programu"),
          QStringLiteral("CB_Przebudowa"), S::NoVerifyAfterBadEnd, true);
  addFlag(form, QStringLiteral("Widoczny przycisk \"Ustawienia wykresu\" dla operatora"),
          QStringLiteral("CB_PrzyciskWykresu"), S::ChartButtonForOperator);
  addFlag(form, QStringLiteral("Umieść skrót w grupie \"Autostart\" i uruchom Monitor po starcie Windows"),
          QStringLiteral("CB_Autostart"), S::Autostart);
  addFlag(form, QStringLiteral("Transmisja Windows XP / Windows 2000"), QStringLiteral("CB_TransmisjaXP"),
          S::AlternativePort);
  addFlag(form, QStringLiteral("RS 485 -automat"), QStringLiteral("CB_RS485Automat"), S::Rs485Automat);
  addFlag(form, QStringLiteral("Wybierz drukarkę"), QStringLiteral("CB_WybierzDrukarke"), S::ChoosePrinter);
  // Inverted as well: a checked box stores 0 in NoPortTypeRecognition.
  addFlag(form, QStringLiteral("rozpoznaj typ portu szeregowego"), QStringLiteral("CB_RozpoznajPort"),
          S::NoPortTypeRecognition, true);
  pages_->addTab(page, QStringLiteral("Konfiguracja"));
}

void TForm_Parametry::buildNetworkPage() {
  auto* page = new QWidget(pages_);
  page->setObjectName(QStringLiteral("TS_Siec"));
  auto* form = new QFormLayout(page);
  addText(form, QStringLiteral("Wybierz katalog bazy danych"), QStringLiteral("E_KatalogDanychSiec"), S::NetworkDataDir,
          0, {QStringLiteral("SB_KatalogDanychSiec"), true, QStringLiteral("Wybierz katalog bazy danych"), {}});
  addText(form, QStringLiteral("Wybierz katalog pliku kontrolnego"), QStringLiteral("E_KatalogKontrolny"),
          S::NetworkControlDir, 0,
          {QStringLiteral("SB_KatalogKontrolny"), true, QStringLiteral("Wybierz katalog"), {}});
  pages_->addTab(page, QStringLiteral("Sieć"));
}

void TForm_Parametry::buildThawingPage() {
  auto* page = new QWidget(pages_);
  page->setObjectName(QStringLiteral("TS_Rozmrazalnia"));
  auto* form = new QFormLayout(page);
  addFlag(form, QStringLiteral("TDZ 6000 - tryb rozmrażania"), QStringLiteral("CB_TrybRozmrazania"), S::TdzThawingMode);
  QLineEdit* smoke =
      addText(form, QStringLiteral("TDZ 6000 - ") + QStringLiteral("Kanał %1").arg(4) + QStringLiteral(": "),
              QStringLiteral("E_Kanal4"), S::SmokeLabel);
  smoke->setPlaceholderText(QStringLiteral("Temp. dymu"));
  form->addRow(new QLabel(QStringLiteral("TDZ 6000 - Nazwy kroków"), page));
  // The six step names share one offset, at indices 0 to 5.
  for (int i = 0; i < 6; ++i)
    addText(form, QString::number(i + 1), QStringLiteral("E_Krok%1").arg(i + 1), S::TdzStepNames, i);
  pages_->addTab(page, QStringLiteral("Rozmrażalnia "));
}

QString TForm_Parametry::dataDirectory() const { return backupDataDirectory(session_); }

void TForm_Parametry::loadControls() {
  for (const TextControl& t : std::as_const(texts_)) t.edit->setText(settings_.text(t.offset, t.index));
  // Checked means the stored flag differs from `inverted`. Example: an inverted box over a stored
  // true is unchecked.
  for (const FlagControl& f : std::as_const(flags_)) f.box->setChecked(settings_.flag(f.offset) != f.inverted);
  backupMode_->setCurrentIndex(settings_.number(S::BackupMode));
  backupTime_->setText(two(settings_.number(S::BackupHour)) + QLatin1Char(':') +
                       two(settings_.number(S::BackupMinute)));
  // A stored mode with no matching button leaves none checked, and storeInto() will then ask for
  // one.
  if (QAbstractButton* mode = idMode_->button(settings_.number(S::IdMode))) mode->setChecked(true);
  coding_->setCurrentIndex(settings_.number(S::ExternalCoding));

  // If the archive file fails to load, its controls keep their defaults. archiveLoaded_ stays
  // false, so writeArchiveSettings() tries the load again.
  archiveLoaded_ = archive_.load(session_.filePath(QString::fromLatin1(archfile::kFileName)));
  if (archiveLoaded_) {
    archiveDir_->setText(archive_.archiveDir);
    archiveDays_->setValue(archive_.daysToKeep);
    archiveMonth_->setCurrentIndex(archive_.roundToMonth ? 0 : 1);
  }
  programDirLabel_->setText(QStringLiteral("Katalog programu: ") + session_.startupDirectory);
  databaseDirLabel_->setText(QStringLiteral("Katalog bazy danych: ") + dataDirectory());
  updateVisibility();
  // Disabled last, after every signal fired by the loading above.
  save_->setEnabled(false);
}

QStringList TForm_Parametry::storeInto(StationSettings& settings) const {
  QStringList problems;
  for (const TextControl& t : texts_) {
    QString value = t.edit->text();
    // Upper-casing happens before the length check and before storing.
    if (t.offset == S::UserIdMask) value = value.toUpper();
    // A text over capacity is reported and not stored. A non-empty result from setText reports
    // characters the field cannot hold.
    if (value.size() > t.capacity) {
      problems << QStringLiteral("Tekst w polu \"%1\" jest za długi: %2 znaków, najwyżej %3.")
                      .arg(t.label)
                      .arg(value.size())
                      .arg(t.capacity);
    } else if (!settings.setText(t.offset, value, t.index).isEmpty()) {
      problems << QStringLiteral("Tekst w polu \"%1\" zawiera znaki, których nie można zapisać.").arg(t.label);
    }
  }
  // Each flag is stored as 1 or 0, with the same inversion used when loading.
  for (const FlagControl& f : flags_) settings.setNumber(f.offset, f.box->isChecked() != f.inverted ? 1 : 0);
  settings.setNumber(S::BackupMode, backupMode_->currentIndex());

  // Example: "07:30" splits into 7 and 30. A blank or missing part fails toInt, and so does a
  // value setNumber rejects; both are reported with the field's limits.
  const QStringList time = backupTime_->text().split(QLatin1Char(':'));
  bool hourOk = false, minuteOk = false;
  const int hour = time.value(0).toInt(&hourOk);
  const int minute = time.value(1).toInt(&minuteOk);
  if (!hourOk || !settings.setNumber(S::BackupHour, hour).isEmpty())
    problems << rangeProblem("backupHour", QStringLiteral("Godzina kopii"));
  if (!minuteOk || !settings.setNumber(S::BackupMinute, minute).isEmpty())
    problems << rangeProblem("backupMinute", QStringLiteral("Minuta kopii"));

  // Without a checked button, IdMode is left as it was and a problem is added.
  if (idMode_->checkedId() < 0)
    problems << QStringLiteral("Wybierz sposób określania ID wyrobu.");
  else
    settings.setNumber(S::IdMode, idMode_->checkedId());
  settings.setNumber(S::ExternalCoding, coding_->currentIndex());
  // Every problem is collected; one bad field does not stop the others from being checked or
  // stored.
  return problems;
}

// The save button's enabled state is the only record of unsaved edits.
bool TForm_Parametry::changed() const { return save_->isEnabled(); }

void TForm_Parametry::markChanged() {
  save_->setEnabled(true);
  updateVisibility();
}

void TForm_Parametry::updateVisibility() {
  backupGroup_->setVisible(backupActive_->isChecked());
  // Index 3 is "codziennie o ustalonej godzinie", the only mode that uses a time.
  const bool atTime = backupMode_->currentIndex() == 3;
  backupTime_->setVisible(atTime);
  backupTimeLabel_->setVisible(atTime);
}

bool TForm_Parametry::save() {
  // Only an administrator may save; the controls themselves stay editable for anyone who opens the
  // dialog.
  if (!permissions::require(permissions::isAdministrator(session_.level))) return false;
  // Problems are found in a copy, so a rejected save leaves settings_ as it was.
  StationSettings edited = settings_;
  const QStringList problems = storeInto(edited);
  if (!problems.isEmpty()) {
    Dialogs::current().warning(problems.join(QStringLiteral("\r\n")));
    return false;
  }
  // settings_ takes the new values before the file is written. A write failure returns false with
  // save still enabled.
  settings_ = edited;
  QString error;
  if (!settings_.save(session_.filePath(QString::fromLatin1(StationSettings::kFileName)), &error)) {
    Dialogs::current().error(QStringLiteral("Nie można zapisać ustawień programu: ") + error);
    return false;
  }
  // A missing "arch_set.dat" has been told and cannot be mended here: the
  // change is saved as far as it can be.
  if (writeArchiveSettings() == ArchiveWrite::Failed) return false;
  save_->setEnabled(false);
  return true;
}

TForm_Parametry::ArchiveWrite TForm_Parametry::writeArchiveSettings() {
  const QString path = session_.filePath(QString::fromLatin1(archfile::kFileName));
  // A missing file is reported and not created; the caller decides whether that counts as failure.
  if (!QFileInfo::exists(path)) {
    Dialogs::current().warning(archiveSettingsMissingText());
    return ArchiveWrite::Missing;
  }
  // Starts from the values loaded earlier, or loads them now if the first load failed.
  ArchiveSettingsMainPart part = archive_;
  QString error;
  if (!archiveLoaded_ && !part.load(path, &error)) {
    Dialogs::current().error(error);
    return ArchiveWrite::Failed;
  }
  // These five values come from the dialog and the session; everything else in the file keeps its
  // loaded value.
  part.programDir = session_.startupDirectory;
  part.archiveDir = archiveDir_->text();
  part.daysToKeep = archiveDays_->value();
  part.roundToMonth = archiveMonth_->currentIndex() == 0;
  part.databaseDir = dataDirectory();
  if (!part.save(path, &error)) {
    Dialogs::current().error(
        QStringLiteral("Nie można zapisać pliku %1: %2").arg(QString::fromLatin1(archfile::kFileName), error));
    return ArchiveWrite::Failed;
  }
  // archive_ takes the new values only after the file is written.
  archive_ = part;
  archiveLoaded_ = true;
  return ArchiveWrite::Written;
}

bool TForm_Parametry::insertMacro(const QString& macro) {
  // The macro buttons take no focus, so the focus widget is still the field the user was in. Any
  // field other than the parameters gets a beep.
  if (focusWidget() != backupParams_) {
    QApplication::beep();
    return false;
  }
  backupParams_->insert(macro);
  return true;
}

bool TForm_Parametry::backupByHand() {
  if (!permissions::require(permissions::isAdministrator(session_.level))) return false;
  // The directory must exist before the backup is run; a blank text counts as missing.
  const QString dir = backupDir_->text().trimmed();
  if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
    Dialogs::current().warning(QStringLiteral("Katalog dla Kopii KWZ nie istnieje. Wprowadź poprawną nazwę katalogu!"));
    return false;
  }
  return RunBackup(session_, false, dir, backupParams_->text(), this, backupProgram_->text());
}

bool TForm_Parametry::runArchive() {
  if (!permissions::require(permissions::isAdministrator(session_.level))) return false;
  const QString dir = archiveDir_->text().trimmed();
  if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
    // The directory check is the same one backupByHand() makes.
    Dialogs::current().warning(QStringLiteral("Archiwum"));
    return false;
  }
  if (!Dialogs::current().askYesNo(QStringLiteral("Wykonać archiwum KWZ"))) return false;
  // The archiver works from these settings: without them it is not started.
  if (writeArchiveSettings() != ArchiveWrite::Written) return false;
  store::TDataModule1* module = session_.dataModule;
  // The window is shown with the database closed; whatever state the
  // archiver finds it in is the state it is left in.
  bool wasOpen = false;
  ArchiverLaunch launch;
  launch.program = archiverProgram_;
  launch.startupDirectory = session_.startupDirectory;
  // Remembers whether the user table was active before closing, so only an open database is
  // reopened afterwards.
  launch.closeDatabase = [module, &wasOpen] {
    wasOpen = module->Tab_Haslo->active();
    module->CloseDatabase();
  };
  launch.openDatabase = [module, &wasOpen] {
    if (!wasOpen) return;
    try {
      // A failed reopen is swallowed, so the launch result does not depend on it.
      module->OpenDatabase();
    } catch (const store::StoreError&) {
      // OpenDatabase has shown its message.
    }
  };
  return launchArchiver(launch);
}

bool TForm_Parametry::confirmClose() {
  // With no changes, or when the user declines, the window closes. Otherwise it closes only if
  // save() succeeds.
  if (!changed()) return true;
  if (!Dialogs::current().askYesNo(QStringLiteral("Czy chcesz zapisać zmiany ?"))) return true;
  return save();
}

bool TForm_Parametry::applyAutostart() {
  QString error;
  // Reads the Autostart flag from the session's data module settings, not from the checkbox.
  if (platform::autostart::apply(session_.dataModule->settings().flag(StationSettings::Autostart),
                                 QCoreApplication::applicationFilePath(), session_.startupDirectory, &error))
    return true;
  Dialogs::current().warning(error);
  return false;
}

void TForm_Parametry::reject() {
  if (!confirmClose()) return;
  // Autostart is applied on every close that gets past confirmClose(); a failure is only warned
  // about.
  applyAutostart();
  QDialog::reject();
}

void ShowParameters(Session& session, QWidget* owner) {
  // The administrator check comes before the dialog is built, so others never see it.
  if (!permissions::require(permissions::isAdministrator(session.level))) return;
  if (!session.dataModule) return;
  TForm_Parametry form(session, owner);
  form.exec();
}

}  // namespace shell
