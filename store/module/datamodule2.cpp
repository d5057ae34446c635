/*
 * Holds two tables of one database for the printouts: rap_var, and the pro_data samples filtered
 * by Lp_main to one process. open() sets the filter before opening, setProcess() changes it on an
 * already open table, and close() closes both.
 */
#include "store/module/datamodule2.h"

namespace store {

TDataModule2::TDataModule2(Database& db) : db_(db) {
  Tab_Var = std::make_unique<Dataset>(db_, QStringLiteral("rap_var"));
  Q_IsProbka = std::make_unique<Dataset>(db_, QStringLiteral("pro_data"));
  Q_IsProbka->setIndexName(QStringLiteral("Lp_main"));
}

void TDataModule2::setProcess(qint64 idm) {
  Q_IsProbka->setFilterCondition(QStringLiteral("\"Lp_main\" = ?"), {idm});
  Q_IsProbka->setFiltered(true);
}

void TDataModule2::open(qint64 idm) {
  Tab_Var->open();
  Q_IsProbka->setFilterCondition(QStringLiteral("\"Lp_main\" = ?"), {idm});
  Q_IsProbka->setFiltered(true);
  Q_IsProbka->open();
}

void TDataModule2::close() {
  Tab_Var->close();
  Q_IsProbka->close();
}

}  // namespace store
