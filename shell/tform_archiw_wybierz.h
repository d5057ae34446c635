#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QListWidget;
class QPushButton;

namespace shell {

// "Wybierz okres z archiwum": the archived periods of the archive directory
// ("brevaldm" folders, each with the dates it covers) and, last, the
// current period. Controls: ListBox1, bt_Otworz ("Otwórz"), bt_Anuluj.
class TForm_Archiw_wybierz : public QDialog {
  Q_OBJECT

 public:
  struct Period {
    QString text;    // as listed
    QString folder;  // the archive's folder name; empty: the current period
  };
  static QString currentPeriodText();
  static QString noArchivesText();
  // " dd.mm.yyyy .. dd.mm.yyyy " for a folder named "brevaldm" + "yymmdd" +
  // a separator + "yymmdd"; empty when the name holds no such dates.
  static QString periodText(const QString& folder);
  // The periods of `archiveDir` in name order, then the current period.
  static QList<Period> periodsIn(const QString& archiveDir);

  explicit TForm_Archiw_wybierz(const QString& archiveDir, QWidget* parent = nullptr);

  // Lists the periods, warning when the directory holds none.
  void fill();
  const QList<Period>& periods() const { return periods_; }
  void choose(int row);
  bool openEnabled() const;
  // The chosen period ("Otwórz").
  std::optional<Period> chosen() const;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QString archiveDir_;
  QList<Period> periods_;
  bool filled_ = false;
  QListWidget* list_;
  QPushButton* open_;
};

}  // namespace shell
