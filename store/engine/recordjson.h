#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include "store/engine/dataset.h"

// Records as JSON for the service tool and for files other programs read:
// numbers as numbers, logical fields as true/false, date-times as
// "yyyy-mm-dd hh:nn:ss", times as "hh:nn:ss", empty fields as null.
namespace store {

QJsonValue jsonValue(FieldKind kind, const QVariant& value);
// The named fields (stored or calculated) under their names.
QJsonObject recordToJson(const Record& record, const QStringList& fields);

}  // namespace store
