#pragma once

namespace store {
class TDataModule1;
}

namespace controllers {

// Closes and opens again the process header and sample tables (with the
// hourglass), so that every list of processes shows what an import has just
// stored. A table that cannot be opened again stays closed; its list says so.
void reloadProcessTables(store::TDataModule1* module);

}  // namespace controllers
