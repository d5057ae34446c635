#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tabrepair::shots {

// Shows TabRepair over the station database in `dataDirectory` and over a
// copy of it with an index missing (in `workDirectory`, with an alias
// registry of its own naming both), and hands each state to `shoot` with a
// name for its picture: a table chosen with its properties, a verification
// of a sound table, of the damaged one, and its rebuild.
void pictureTabRepair(const QString& workDirectory, const QString& dataDirectory,
                      const std::function<void(QWidget*, QString)>& shoot);

}  // namespace tabrepair::shots
