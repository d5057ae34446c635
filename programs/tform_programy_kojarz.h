#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "link/resultcode.h"
#include "store/module/programstore.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QWidget;

namespace kwzlink {
class TWatekRs;
}
namespace shell {
struct Session;
}

namespace programs {

class ProgressPanel;
class TForm_Program;
class TForm_Prog_Warunki;
class TForm_Porownaj_programy;

// "Programowanie procesów technologicznych": the programs of a controller
// type, the program slots of one controller of that type, and the
// transfer of programs between the PC and that controller (send, read,
// compare). Made once and kept for the run, so it keeps its choices.
//
// Controls: PageControl1 with TabSheet1 ("Programy technologiczne"),
// TabSheet2 ("Warunki końca dla cykli oraz stany przekaźników") and
// TabSheet3 ("Stany specj. przekaźników"); ComboBox_Typ ("Wybierz typ
// sterownika:"), L_Sterownik and ComboBox_Sterownik ("Wybierz sterownik:");
// on the first page Panel_Programy with ListBox_Programy, Bit_Dopisz,
// Bit_Popraw, Bit_Usun, SlotList, the assignment buttons Bit_Przypisz,
// Bit_Wyczysc, Bit_WyczyscWszystkie, Bit_PrzypiszWszystkie, and Bit_Wszystkie,
// Bit_Wyslij, Bit_Czytaj, Bit_Porownaj, Bit_Przerwij; Bit_Zamknij
// ("&Zamknij"); StatusBar1 with the activity text (L_Status) and the
// progress panel (P_Postep). On the second page ListBox_Sterowniki (the
// controllers of the type, each with "->" and its bound set), ListBox_Warunki
// (the sets of the type), Bit_WDopisz, Bit_WPopraw, Bit_WUsun, the binding
// buttons Bit_WPrzypisz, Bit_WPrzypiszWszystkie, Bit_WZlikwiduj,
// Bit_WZlikwidujWszystkie, and Bit_WWyslij, Bit_WCzytaj, Bit_WPorownaj,
// Bit_WPrzerwij.
class TForm_Programy_Kojarz : public QDialog {
  Q_OBJECT

 public:
  enum class ReadMode { Read, Compare };
  // How a modal window is shown; tests replace it to act on the window
  // instead of waiting for a person.
  using EditorRunner = std::function<void(TForm_Program&)>;
  using ResultRunner = std::function<void(TForm_Porownaj_programy&)>;
  using ConditionEditorRunner = std::function<void(TForm_Prog_Warunki&)>;

  explicit TForm_Programy_Kojarz(shell::Session& session, QWidget* parent = nullptr);
  ~TForm_Programy_Kojarz() override;

  // What every showing does: the program tables opened, the type's and the
  // controller's lists filled again as if both had just been chosen.
  void prepare();

  // The type list ("PVX - 5300", "PVX - 6741", "PVX - 900K") and the
  // controller choice (the controllers of the type, by name).
  void chooseType(int index);
  void chooseController(int index);
  QStringList controllerNames() const;
  int currentControllerId() const { return controllerId_; }

  // First page: the programs of the type (sorted) and the slots.
  QStringList programNames() const;
  void chooseProgram(const QString& name);
  QStringList slotTexts() const;
  void setCurrentSlot(int slot, bool selected = true);
  void selectSlots(const QList<int>& rows);

  // "Dopisz", "Popraw", "Usuń".
  void addProgram();
  void editProgram();
  void deleteProgram();
  // The assignment buttons and "Wszystkie".
  void assignProgram();
  void clearSlot();
  void clearAllSlots();
  void assignAllPrograms();
  void selectAllSlots();

  // "Wyślij", "Czytaj", "Porównaj" and "Przerwij". True when a transfer
  // was started.
  bool sendPrograms();
  bool readPrograms();
  bool comparePrograms();
  void interrupt();

  // Second page: the controllers of the type with their bound sets, and
  // the sets of the type (sorted).
  QStringList conditionControllerItems() const;
  void chooseConditionController(int row, bool selected = true);
  QStringList setNames() const;
  void chooseSet(const QString& name);
  // "Dopisz", "Popraw", "Usuń" of the sets.
  void addSet();
  void editSet();
  void deleteSet();
  // The binding buttons.
  void bindSet();
  void bindSetToAll();
  void unbindSet();
  void unbindAll();
  // "Wyślij", "Czytaj", "Porównaj" of the sets: the chosen controller's
  // set. True when a transfer was started.
  bool sendConditions();
  bool readConditions();
  bool compareConditions();

  bool busy() const { return busy_; }
  ReadMode readMode() const { return readMode_; }
  ReadMode conditionReadMode() const { return conditionReadMode_; }
  QString statusText() const;
  int progressPercent() const;

  // Closing while a transfer runs asks first; the transfer's end is still
  // handled afterwards. True when the window closed.
  bool requestClose();

  void setEditorRunner(EditorRunner runner) { runEditor_ = std::move(runner); }
  void setResultRunner(ResultRunner runner) { runResult_ = std::move(runner); }
  void setConditionEditorRunner(ConditionEditorRunner runner) { runConditionEditor_ = std::move(runner); }

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  void buildFirstPage(QWidget* page);
  void buildRelayPage(QWidget* page);
  void buildConditionsPage(QWidget* page);
  bool openTables();
  void fillControllers();
  void fillPrograms();
  void fillSlots();
  void fillSets();
  void updateControls();
  void pageChanged(int page);
  QString typeText() const;
  int typeIndex() const;
  int chosenProgramId();
  int currentSlot() const;
  void runEditor();
  void runConditionEditor();
  QString chosenSetName() const;
  // The controller the second page's current item names; 0 for none.
  int conditionControllerId() const;
  bool conditionControllerChosen() const;
  void rebind(const QList<int>& controllers, int set);

  // Transfers.
  void enterBusy(const QString& status);
  void leaveBusy();
  void markSlots();
  // "Czytaj" and "Porównaj": command 9 for the marked slots.
  bool startRead(ReadMode mode, const QString& nothingMarked, const QString& status);
  // A change of the slot mappings; a failure is told and the list refreshed.
  void writeSlots(const std::function<void()>& write);
  bool loadController(int controller);
  bool startCommand(int command, const QString& status);
  void progress(std::int64_t done, std::int64_t selected);
  void completed(int command, kwzlink::ResultCode result);
  void readCompleted();
  void compareCompleted();
  void conditionsReadCompleted();
  void conditionsCompareCompleted();
  bool startConditionsRead(ReadMode mode, const QString& status);

  void restorePlacement();
  void savePlacement() const;

  shell::Session& session_;
  store::ProgramStore programs_;

  QTabWidget* pages_;
  QComboBox* type_;
  QLabel* controllerLabel_;
  QComboBox* controller_;
  QWidget* panel_;
  QListWidget* programList_;
  QListWidget* slotList_;
  QPushButton *add_, *edit_, *remove_;
  QPushButton *assign_, *clear_, *clearAll_, *assignAll_, *all_;
  QPushButton *send_, *read_, *compare_, *interrupt_;
  QListWidget* conditionControllers_;
  QListWidget* setList_;
  QPushButton *setAdd_, *setEdit_, *setRemove_;
  QPushButton *bind_, *bindAll_, *unbind_, *unbindAll_;
  QPushButton *setSend_, *setRead_, *setCompare_, *setInterrupt_;
  QPushButton* close_;
  QLabel* status_;
  ProgressPanel* progress_;

  QList<int> controllerIds_;
  int controllerId_ = 0;
  // The transfer under way: its controller and type, as they were at its start.
  int transferController_ = 0;
  QString transferType_;
  bool tablesOpen_ = false;
  bool busy_ = false;
  bool awaitingCompletion_ = false;
  ReadMode readMode_ = ReadMode::Read;
  ReadMode conditionReadMode_ = ReadMode::Read;
  QPointer<kwzlink::TWatekRs> worker_;
  TForm_Program* editor_ = nullptr;
  EditorRunner runEditor_;
  ResultRunner runResult_;
  ConditionEditorRunner runConditionEditor_;
};

}  // namespace programs
