#pragma once

#include <QList>

class QComboBox;

namespace store {
class TDataModule1;
}

namespace controllers {

// Fills a controller choice: "< Wszystkie >" first, then the names of the
// controller table in its order (what could be read of it). Gives the
// controllers' Id_numer in the list's order after "< Wszystkie >"; the
// table's cursor stays where it was.
QList<int> fillControllerChoice(QComboBox& list, store::TDataModule1* module);

}  // namespace controllers
