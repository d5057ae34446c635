#pragma once

#include <memory>

#include "store/engine/database.h"
#include "store/engine/dataset.h"

namespace store {

// The printouts' small module: the printout variables and the samples of
// one process, on the same database as the main data module.
class TDataModule2 {
 public:
  explicit TDataModule2(Database& db);

  std::unique_ptr<Dataset> Tab_Var;     // rap_var, ordered by the variable name
  std::unique_ptr<Dataset> Q_IsProbka;  // "select * from pro_data where lp_main = :idm"

  // Opens both; Q_IsProbka reads the samples of process `idm`.
  void open(qint64 idm);
  void setProcess(qint64 idm);
  void close();

 private:
  Database& db_;
};

}  // namespace store
