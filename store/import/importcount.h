#pragma once

#include "store/import/registrationimport.h"

namespace store {

// What one import stored: new process rows and new sample rows (a sample
// that replaced the newest one of its process is not a new row).
struct ImportCount {
  int processes = 0;
  int samples = 0;
};

// A sink wrapper for ImportDumpFile that counts into `count` the rows the
// import stores. The rows are counted as they are written: when the import
// ends in a StoreError its transaction is rolled back and none of them stays,
// so the caller keeps the count only of an import that returned.
SinkWrapper countingInto(ImportCount& count);

}  // namespace store
