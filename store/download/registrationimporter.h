#pragma once

#include <QByteArray>
#include <QString>

#include "store/registration/duplicaterule.h"
#include "store/registration/ringimport.h"

// Where a download hands what it read: the dump file of the ring
// controllers, or each page of the older model as it arrives. The program
// imports into its process tables; tests may import into memory.
namespace store {

class RegistrationImporter {
 public:
  virtual ~RegistrationImporter() = default;

  // 0, 303 (file missing or of the wrong size) or -1 (a process row could
  // not be created).
  virtual int importDumpFile(const QString& file, registration::DuplicateRule rule,
                             const registration::ImportContext& ctx) = 0;
  // One 264-byte page of the older model: 0, or 301 when it could be stored
  // only in part.
  virtual int importPage(const QByteArray& page, const registration::ImportContext& ctx) = 0;
};

}  // namespace store
