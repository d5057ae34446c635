#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

#include "store/tableutil/tableutil.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tabrepair {

// TabRepair's window: one table of a station database, chosen by alias or
// by its database file, its properties, its verification and rebuild and
// the repair of its counter. Controls: cbAlias ("Nazwa Alias'u:"), cbTabela
// ("Nazwa Tabeli:"), edLokalizacja ("Lokalizacja Tabeli :"), btKatalog,
// the property values lbPola … lbWersjaTabeli in gbInformacje, the
// information box edInformacja, the buttons btWeryfikuj, btPrzebuduj,
// btLicznik, btWyjscie, btOProgramie and the bars pbNaglowek, pbIndeksy,
// pbDane, pbPrzebudowa.
class TFrmTabRepair : public QWidget {
  Q_OBJECT

 public:
  // The filter of "Katalog...": a station keeps its tables in one file of
  // this name.
  static QString fileFilter();

  // `aliasFile`: the alias registry to list (the user's by default).
  explicit TFrmTabRepair(const QString& aliasFile = {}, QWidget* parent = nullptr);
  ~TFrmTabRepair() override;

  // Lists the tables of the alias's database; no table is chosen yet.
  void chooseAlias(const QString& alias);
  void chooseTable(const QString& table);
  // The database file chosen directly: the alias choice is cleared and the
  // table chosen before is kept when the file has it, else its first.
  // False (and said why) when the file cannot be used.
  bool chooseFile(const QString& path);

  void verify();
  void rebuild();
  void setCounter();
  void about();

  // What the window holds now.
  const QString& directory() const { return directory_; }
  const QString& table() const { return table_; }
  QString information() const;

  // The texts the information box shows after a verification and a rebuild.
  static QString verificationText(const store::tableutil::Verification& v);
  static QString rebuildText(const store::tableutil::Rebuild& r);

 private:
  QWidget* makeChoice();
  QWidget* makeProperties();
  QWidget* makeBars();
  void openDirectory(const QString& directory);
  void fillTables(const QString& keep);
  void showProperties();
  void clearResults();
  void updateButtons();
  void showProgress(store::tableutil::Phase phase, int percent);
  void showInformation(const QString& text);
  void openFileDialog();

  QString aliasFile_;
  QString directory_;
  QString table_;
  std::unique_ptr<store::tableutil::TableUtility> util_;

  QComboBox* alias_;
  QComboBox* tables_;
  QLineEdit* location_;
  QPlainTextEdit* information_;
  QList<QLabel*> values_;  // the property values, in the order they are shown
  QProgressBar* header_;
  QProgressBar* indexes_;
  QProgressBar* data_;
  QProgressBar* rebuild_;
  QPushButton* verifyButton_;
  QPushButton* rebuildButton_;
  QPushButton* counterButton_;
};

}  // namespace tabrepair
