#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QHash>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QFontDialog;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QWidget;

namespace shell {
struct Session;
}
namespace store {
class Dataset;
}

namespace processes {

// "Ustawienia wykresu": the named chart settings rows (Setchart), one row
// edited at a time over six pages. The row current when the window closes
// is the one the chart uses, and its name is kept for the next run.
class TFsetChart final : public QDialog {
  Q_OBJECT
 public:
  explicit TFsetChart(shell::Session& session, QWidget* parent = nullptr);
  ~TFsetChart() override;

  // The dialogs, replaceable so tests choose without a modal loop.
  std::function<std::optional<QColor>(const QColor& initial)> chooseColour;
  std::function<std::optional<QFont>(const QFont& initial)> chooseFont;
  // The font dialog chooseFont shows, its families those the station can print.
  static std::unique_ptr<QFontDialog> fontDialog(const QFont& initial, QWidget* parent);

  store::Dataset& table() const;
  // The row's values into the controls (after a move, at activation).
  void showRow();
  // A colour field set as a user choice does it: the row goes into edit
  // state and the field gets the colour as a decimal BGR number.
  void setColour(const QString& field, const QColor& colour);
  // "..." or a click on a colour box.
  void pickColour(const QString& field);
  // "wybierz czcionkę" under the header (true) or the footer (false).
  void pickFont(bool header);
  void setFont(bool header, const QFont& font);
  // The time format shown as its display text; stores its value.
  void chooseTimeFormat(int index);
  // Posts the row being edited; false when a check or the store refused
  // (the row stays in edit state).
  bool postRow();
  // The closing question; false keeps the window open. On true the current
  // row is remembered in the session.
  bool confirmClose();

  // Display texts of the time formats and their stored values.
  static const QStringList& timeFormatNames();
  static const QStringList& timeFormatValues();
  // The colour of a field's stored BGR number.
  static QColor colourOf(const QString& stored);

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  struct Axis {
    const char* automat;
    const char* min;
    const char* max;
    const char* inc;
    const char* grid;
    const char* ticks;
  };
  QWidget* buildAxisPage(const Axis& a, bool time);
  QWidget* buildGeneralPage();
  QWidget* buildTextsPage();
  QWidget* buildPrintPage();
  QWidget* navigator();
  QCheckBox* check(const QString& field, const QString& text);
  QLineEdit* edit(const QString& field);
  QPushButton* colourBox(const QString& field);
  void setField(const QString& field, const QVariant& value);
  void beginEdit();
  void followVisibility();
  bool validate(store::Dataset& t);

  shell::Session& session_;
  QTabWidget* pages_ = nullptr;
  QLineEdit* name_ = nullptr;
  QComboBox* timeFormat_ = nullptr;
  QComboBox* lineWidth_ = nullptr;
  QTextEdit* header_ = nullptr;
  QTextEdit* footer_ = nullptr;
  QHash<QString, QCheckBox*> checks_;
  QHash<QString, QLineEdit*> edits_;
  QHash<QString, QPushButton*> colours_;
  QHash<QString, QComboBox*> markers_;
  // Widgets shown only while a check box is ticked (or, for the axis
  // values, while "Automatyczna" is not).
  QList<std::pair<QWidget*, std::function<bool()>>> dependent_;
  bool loading_ = false;
};

}  // namespace processes
