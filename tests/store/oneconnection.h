#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include "store/engine/database.h"

// Statements on a connection of their own, opened and closed around each:
// what a test does to a station database behind the back of the code that
// holds it open (damage made on purpose, a look at what was written).
namespace store_testing {

inline void execOnce(const QString& directory, const QString& statement, const QVariantList& binds = {}) {
  store::Database db(directory);
  db.exec(statement, binds);
  db.closeConnection();
}

inline QVariant scalarOnce(const QString& directory, const QString& statement, const QVariantList& binds = {}) {
  store::Database db(directory);
  const QVariant v = db.scalar(statement, binds);
  db.closeConnection();
  return v;
}

}  // namespace store_testing
