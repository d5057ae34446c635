#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

// Which controllers have been identified since the controller list was last
// opened, and as what. Keyed by the whole controller id, so any id the
// table hands out has its own entry.
namespace kwzlink {

class IdentityCache {
 public:
  struct Entry {
    bool identified = false;
    QString typeText;  // up to 20 characters
  };

  Entry entry(int controllerId) const;
  void mark(int controllerId, const QString& typeText);
  void forget(int controllerId);  // clears the mark, keeps nothing else useful
  void clear();

 private:
  mutable QMutex mutex_;
  QHash<int, Entry> entries_;
};

}  // namespace kwzlink
