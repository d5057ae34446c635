#pragma once

#include <optional>

#include "link/currentcontroller.h"

// The controller record as the transactions need it: what the windows copy
// into CurrentController before they start a worker thread, read here by id
// for the service tool and the tests.
namespace store {

class Database;

// Empty when no controller has that id (or the table cannot be read).
std::optional<kwzlink::CurrentController> readControllerRecord(Database& db, int id);

}  // namespace store
