#pragma once

#include <QList>
#include <QString>

#include "store/engine/fielddef.h"

// The tables of the suite as the program creates them. The table name is
// the original file name without its extension; fields, keys and indexes
// keep their original names.
namespace store::schema {

// How a table comes into being in a database that lacks it.
enum class Origin {
  Delivered,       // part of every new database; an existing database must have it
  CreatedAtStart,  // the data module creates it at start when missing
  ProgramChain,    // the four program tables, created as a chain
  ExternalBase,    // temp_id: only while the external product base is used
};

struct TableSpec {
  TableDef def;
  Origin origin;
};

// Every table, in the order of the tables-at-a-glance list.
const QList<TableSpec>& allTables();
const TableDef& table(const QString& name);

// Width of oper.Haslo: a salted password hash, not the password itself.
constexpr int kPasswordHashWidth = 128;

// The program tables' chain, in creation order.
QStringList programChain();

}  // namespace store::schema
