/*
 * Switches process-name lookups between the local pro_name table and an external product base held
 * in memory. useLocal and useExternal set the descriptive fields together with the hash. lookup
 * consults only the hash: when it is present the answer comes from memory, otherwise from
 * pro_name.
 */
#include "store/module/namesource.h"

#include <QSqlQuery>

namespace store {

void NameSource::useLocal() {
  table = QStringLiteral("pro_name");
  readOnly = false;
  keyField = QStringLiteral("id_procesu");
  nameField = QStringLiteral("nazwaprocesu");
  products_.reset();
}

void NameSource::useExternal(const QString& path, const QString& key, const QString& name,
                             std::shared_ptr<const QHash<QString, QString>> products) {
  table = path;
  readOnly = true;
  keyField = key;
  nameField = name;
  products_ = std::move(products);
}

std::optional<QString> NameSource::lookup(Database& db, const QString& key) const {
  if (products_) {
    const auto it = products_->constFind(key);
    if (it == products_->constEnd()) return std::nullopt;
    return *it;
  }
  // This query names pro_name and its columns directly; it does not read table, keyField or
  // nameField.
  const QVariant v =
      db.scalar(QStringLiteral("SELECT \"Nazwaprocesu\" FROM \"pro_name\" WHERE \"Id_procesu\" = ?"), {key});
  if (!v.isValid()) return std::nullopt;
  return v.toString();
}

}  // namespace store
