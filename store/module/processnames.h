#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

namespace store {

class Database;
class NameSource;

// What the process-name rule and the process list's calculated fields look
// up. The data module answers single rows with a query per lookup; a grid's
// rows are answered from a batch of queries, one per table (below).
class NameLookups {
 public:
  struct Controller {
    QString name;
    int nameOption = 0;  // Opcja1: names by program number when not 0
  };
  virtual ~NameLookups() = default;
  virtual std::optional<Controller> controller(int id) = 0;
  virtual std::optional<QString> programName(int program) = 0;                 // pro_name_prog
  virtual std::optional<QString> productName(const QString& key) = 0;          // the name source
  virtual int monthPrefix(int monthCode) = 0;                                  // temp_id, 0 when none
  virtual std::optional<QString> description(int reg, const QString& id) = 0;  // t1 .. t7
};

struct NameRuleSettings {
  int idMode = 0;
  bool nameFor0000 = false;
  bool external = false;  // the external product base is in use
  bool operator==(const NameRuleSettings&) const = default;
};

// The run of identifier characters where the mask holds `marker`, from its
// first occurrence for as long as the marker repeats.
QString maskPart(const QString& id, const QString& mask, QChar marker);

// The process-name rule: by program number for controllers that ask for it,
// otherwise by the product identifier (whole, or its two parts with the
// month's prefix). Any failure gives "*".
QString processNameRule(NameLookups& lookups, const NameRuleSettings& settings, const QString& productId, int program,
                        int controller, int monthCode, const QString& mask);

// The description of additional register n (1-7) of a process in the user
// mask mode: its part of the identifier, replaced by its register table's
// text when the table holds that part.
QString registerDescription(NameLookups& lookups, int n, const QString& productId, const QString& mask);

// Lookups for a batch of rows. The rule is run over every row with this
// object first: what it does not know yet it answers "none" and notes; one
// query per table then reads all that was noted, and the rule runs again,
// until nothing new is asked for (the answers of one lookup decide the next:
// the controller's option, the month's prefix).
class BatchLookups : public NameLookups {
 public:
  BatchLookups(Database& db, const NameSource& names) : db_(db), names_(names) {}

  std::optional<Controller> controller(int id) override;
  std::optional<QString> programName(int program) override;
  std::optional<QString> productName(const QString& key) override;
  int monthPrefix(int monthCode) override;
  std::optional<QString> description(int reg, const QString& id) override;

  bool pending() const { return pending_; }
  // How many lookups have found nothing known so far: a value computed
  // while this stayed the same used only what is known, and is final.
  int misses() const { return misses_; }
  // Reads everything noted since the last call. Throws StoreError.
  void resolve();

 private:
  template <typename K, typename V>
  struct Table {
    QHash<K, std::optional<V>> known;
    QSet<K> asked;
  };
  template <typename K, typename V>
  std::optional<V> find(Table<K, V>& t, const K& key);

  Database& db_;
  const NameSource& names_;
  bool pending_ = false;
  int misses_ = 0;
  Table<int, Controller> controllers_;
  Table<int, QString> programs_;
  Table<QString, QString> products_;
  Table<int, int> prefixes_;
  Table<QString, QString> descriptions_[7];
};

}  // namespace store
