#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

#include "store/engine/database.h"

namespace store {

// Where process names by product identifier come from: the local table
// pro_name, or the product base of another system named in the program
// parameters (read-only, held in memory once opened, its texts already
// converted from that base's code page).
class NameSource {
 public:
  QString table = QStringLiteral("pro_name");
  bool readOnly = false;
  QString keyField = QStringLiteral("id_procesu");
  QString nameField = QStringLiteral("nazwaprocesu");

  bool external() const { return products_ != nullptr; }
  void useLocal();
  void useExternal(const QString& path, const QString& keyField, const QString& nameField,
                   std::shared_ptr<const QHash<QString, QString>> products);

  // The name of the row whose key equals `key`; nothing when there is no
  // such row.
  std::optional<QString> lookup(Database& db, const QString& key) const;
  // The external base's rows (empty for the local table).
  const QHash<QString, QString>* products() const { return products_.get(); }

 private:
  std::shared_ptr<const QHash<QString, QString>> products_;
};

}  // namespace store
