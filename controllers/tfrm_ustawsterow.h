#pragma once

#include <QDialog>
#include <QPointer>
#include <vector>

#include "link/twatekrs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QWidget;

namespace store {
class Dataset;
class TDataModule1;
}  // namespace store

namespace controllers {

class TForm_Proces_Infd;

// "Ustawienia sterownika": the settings of the controller table's current
// record (a new one or an existing one), with its connection test. The
// controls write into the table's edit buffer as they change, so the table
// goes into edit state with the first change and a test runs on the values
// in the window, saved or not.
class TFrm_UstawSterow final : public QDialog {
  Q_OBJECT
 public:
  TFrm_UstawSterow(store::TDataModule1& dm, int level, QWidget* parent = nullptr);
  ~TFrm_UstawSterow() override;

  // Every mandatory control holds a value; the first empty one is named in
  // a warning and given the focus.
  bool validate();
  // "Zapisz": true when the window closes (saved, or nothing to save).
  bool save();
  // "Anuluj": drops the edits and closes.
  void cancelEdits();
  // Escape or the window's close: asks about unsaved edits; false keeps it open.
  bool mayClose();
  // F10: the on-line registration panel, for administrators only.
  bool showOnlinePanel();
  bool onlinePanelVisible() const;
  // The click on the port label: the RS-485 mode of the eight ports.
  QString portDiagnostic() const;
  // "&Testuj": false when it did not start (validation, a failed load).
  bool startTest();
  bool testing() const { return testing_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 public slots:
  void reject() override;

 private:
  void load();
  void fieldChanged(const QString& field, const QVariant& value);
  void onlineChanged();
  bool editing() const;
  void setTestControlsEnabled(bool enabled);
  void testEnded();
  void storeIdentifiedType(const QString& typeText);
  void showType();

  store::TDataModule1& dm_;
  store::Dataset& t_;
  int level_;
  bool loading_ = false;
  bool testing_ = false;
  QLineEdit* name_;
  QComboBox *clearBuffer_, *port_, *address_, *speed_, *protocol_, *nameOption_;
  QLabel *portLabel_, *typeLabel_, *idLabel_;
  QWidget* onlinePanel_;
  QCheckBox* onlineCheck_;
  QTimeEdit* onlineTime_;
  QPushButton *saveButton_, *cancelButton_, *testButton_;
  kwzlink::IdentifyTestBlock block_;
  QPointer<TForm_Proces_Infd> progress_;
};

}  // namespace controllers
