#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabBar;
class QToolButton;

namespace store {
class TDataModule1;
}

namespace programs {

// "Ustawienia warunków końca cykli i stanu przekaźników": one
// cycle-condition set, its name, and for each of cycles 1-20 the end
// condition and the 24 relays. The caller puts the set table on the set (or
// appends a new one), gives the type index and shows the window modally;
// the window posts or cancels the set record when it closes. Relay words
// 21-24 are not edited and stay as they are.
//
// Controls: DBEdit1 (the name, bound to Nazwa_warunku), TabControl1 (the
// cycle pages), co_warunki (the end condition), Przekaznik1 ...
// Przekaznik24 (the relay pictures, in two rows of 12), Bit_Zamknij
// ("&Zamknij").
class TForm_Prog_Warunki : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kPages = 20;
  static constexpr int kRelays = 24;

  explicit TForm_Prog_Warunki(store::TDataModule1& dm, QWidget* parent = nullptr);

  // Set before showing: the type whose page captions, end conditions and
  // relay pictures the window shows.
  void setTypeIndex(int typeIndex) { typeIndex_ = typeIndex; }
  int typeIndex() const { return typeIndex_; }

  // What every showing does: the pages and the end-condition list built
  // for the type, page 1 chosen and loaded.
  void prepare();

  QStringList pageTexts() const;
  int currentPage() const;  // 0-based
  // Leaves the page shown (storing it) and loads page `page` (0-based).
  void selectPage(int page);

  QStringList conditionTexts() const;
  int chosenCondition() const;  // position, -1 for none
  // Chooses an end condition (a position of the list) for the page shown.
  void chooseCondition(int position);

  bool relayOn(int relay) const;  // relays 1-24
  // A click on a relay's picture: the relay toggles and the page is stored.
  void clickRelay(int relay);
  QString relayPictureName(int relay) const;
  // How many pictures were drawn since the window was made.
  int relayLoads() const { return relayLoads_; }

  // Closing: asks whether to save when the set record was changed. True
  // when the window closed.
  bool requestClose();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  bool editingRecord() const;
  void loadPage(int page);
  void storePage(int page);
  void showRelays();
  void nameEdited(const QString& text);
  void pageChanging(int page);
  void finish();

  store::TDataModule1& dm_;
  QLineEdit* name_;
  QTabBar* pages_;
  QComboBox* condition_;
  std::array<QToolButton*, kRelays> relayButtons_{};
  QPushButton* close_;

  int typeIndex_ = -1;
  int shownPage_ = -1;  // the page whose values the controls hold
  bool building_ = false;
  // Set when the list could not show the page's stored end condition and
  // nobody chose one since: the stored value is then kept as it is.
  bool conditionUnknown_ = false;
  std::array<bool, kRelays> relays_{};
  std::array<QString, kRelays> relayNames_;
  int relayLoads_ = 0;
  bool closing_ = false;
};

}  // namespace programs
