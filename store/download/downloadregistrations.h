#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

#include "link/resultcode.h"
#include "platform/serialport.h"
#include "store/download/blockrange.h"
#include "store/download/registrationimporter.h"

// The registration download: copies a controller's registration buffer to
// the PC. The ring controllers (protocols 0 and 1) are read into a
// 32 768-byte image that is kept as a dump file and then imported; the
// older model (tdz6000) is read page by page, each page imported as it
// arrives. Runs on the worker thread of the transaction.
namespace store {

using kwzlink::ResultCode;

constexpr int kImageBytes = 32768;
constexpr int kImageRingOffset = 8192;
constexpr int kImageBlockBytes = 4096;

struct DownloadJob {
  platform::SerialPort& port;
  int address = 0;
  int speed = 9600;
  int protocol = 1;
  QString typeText;  // TypeText of the transaction ("tdz6000" reads pages)
  // The controller's positions (command 101/121); both 0 reads everything.
  int readPos = 0;
  int writePos = 0;
  QObject* notify = nullptr;
  // The controller of the transaction (CurrentController).
  int controller = 0;
  bool clearBuffer = true;  // KasujBufor
  QString recordTypeText;   // TypSterow: decides how the ring is decoded
  QString dumpDirectory;    // where dump files go; empty: the working directory
};

struct DownloadOutcome {
  ResultCode result = kwzlink::rc::NothingExchanged;
  QString dumpFile;  // the dump file written, empty when none was
};

// What one of the ring readers achieved: its result, and whether the whole
// image (or block range) arrived. An image that arrived is kept and
// imported even when a step after the read (clearing, unlocking, the
// closing requests) failed: by then the controller may have let go of the
// data, and the dump file is the only copy.
struct ReadOutcome {
  ResultCode result = kwzlink::rc::NothingExchanged;
  bool imageComplete = false;
};

// Called by a ring reader once the image is complete, before the controller
// is told it may let go of the data: true when the image is safe on the PC.
// False keeps the data in the controller (no clearing, no closing requests)
// and ends the read with 301.
using KeepImage = std::function<bool()>;

DownloadOutcome DownloadRegistrations(const DownloadJob& job, RegistrationImporter& importer);

// What the import of this download's data is told: the controller, its
// record's type text, the window and the progress counters as they are now.
registration::ImportContext importContextOf(const DownloadJob& job);

// Protocol 0: lock, 64 reads of 512 bytes, the image kept, clear when the
// controller's flag says so, unlock. The lock is released whatever happens
// once it was taken, because a controller left locked stops recording.
ReadOutcome ReadProtocol0(const DownloadJob& job, QByteArray& image, const KeepImage& keep);
// Protocol 1: the blocks of `range` (function 0x44), the image kept, then
// the two closing requests.
ReadOutcome ReadProtocol1(const DownloadJob& job, BlockRange range, QByteArray& image, const KeepImage& keep);
// tdz6000: the pages after `readPos` up to `writePos` (wrapping at 4096),
// each imported at once, then the controller's read position set to the
// last page stored, but never onto the write position: the controller is
// still filling that page, so it stays unread (the position goes to the page
// before it) and is read again next time. Equal positions read nothing (-1);
// a position outside 0..4095 is a bad answer (2).
ResultCode ReadPages(const DownloadJob& job, int readPos, int writePos, RegistrationImporter& importer);

}  // namespace store
