/*
 * Turns a record's named fields into a JSON object, each value typed by its field's kind; a name
 * the dataset does not know gets the Memo kind, so its value is written as text.
 */
#include "store/engine/recordjson.h"

namespace store {

QJsonValue jsonValue(FieldKind kind, const QVariant& value) {
  if (value.isNull() || !value.isValid()) return QJsonValue::Null;
  switch (kind) {
    case FieldKind::Short:
    case FieldKind::Long:
    case FieldKind::AutoInc:
      return QJsonValue(value.toLongLong());
    case FieldKind::Number:
      return QJsonValue(value.toDouble());
    case FieldKind::Logical:
      // Takes a bool or a stored 0 / 1; any nonzero number is true.
      return QJsonValue(value.typeId() == QMetaType::Bool ? value.toBool() : value.toInt() != 0);
    default:
      return QJsonValue(fieldText(kind, value));
  }
}

QJsonObject recordToJson(const Record& record, const QStringList& fields) {
  QJsonObject o;
  for (const QString& name : fields) {
    const FieldDef* f = record.dataset().field(name);
    // The key is the field's defined spelling, not the caller's.
    o.insert(f ? f->name : name, jsonValue(f ? f->kind : FieldKind::Memo, record.value(name)));
  }
  return o;
}

}  // namespace store
