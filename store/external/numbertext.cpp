/*
 * Writes a double as text: whole values below 1e15 as integers, others to fifteen significant
 * digits.
 */
#include <cmath>

#include "store/external/tablereader.h"

QByteArray numberText(double value) {
  if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 1e15)
    return QByteArray::number(static_cast<qlonglong>(value));
  return QByteArray::number(value, 'g', 15);
}
