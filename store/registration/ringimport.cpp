#include "store/registration/ringimport.h"

#include <algorithm>
#include <array>

#include "common/filewrite.h"
#include "common/messages.h"
#include "common/postedmessage.h"
#include "store/registration/ringformat.h"

namespace registration {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Readings beyond these bounds are missing and stored as -300.0 °C.
constexpr int kMissingTenths = -3000;

class RingWalker {
 public:
  RingWalker(ImportSink& sink, const QByteArray& image, DuplicateRule rule, const ImportContext& ctx,
             ImportState& state)
      : sink_(sink), image_(reinterpret_cast<const std::uint8_t*>(image.constData())), rule_(rule), ctx_(ctx),
        st_(state) {}

  int run();

 private:
  std::uint8_t firstByte(int w) const { return image_[4 * ring::wrapWord(w)]; }
  std::array<std::uint8_t, 4> word(int w) const {
    const std::uint8_t* p = image_ + 4 * ring::wrapWord(w);
    return {p[0], p[1], p[2], p[3]};
  }
  // A 16-byte record starting at word w; a record that meets the end of the
  // ring continues at its start, as the controller wrote it.
  std::array<std::uint8_t, 16> record(int w) const {
    std::array<std::uint8_t, 16> r{};
    for (int i = 0; i < 4; ++i) {
      const auto part = word(w + i);
      std::copy(part.begin(), part.end(), r.begin() + 4 * i);
    }
    return r;
  }

  int findStart() const;
  bool opensProcess(int headerWord) const;
  void postProgress() const;
  void applyCycle(const ring::CycleRecord& c);
  bool openProcess(int headerWord, int* p);
  void handleSample(const ring::SampleWord& s);
  int toTenths(int raw) const;
  SampleRow currentRow() const;
  void stepBack();

  ImportSink& sink_;
  const std::uint8_t* image_;
  DuplicateRule rule_;
  const ImportContext& ctx_;
  ImportState& st_;
};

bool RingWalker::opensProcess(int headerWord) const { return ring::holdsCycleRecord(record(headerWord + 4)); }

// A header whose record has an impossible date reads as 2000-01-01 and so
// counts as the oldest. Any header is a sound start: every word is scanned
// once, and a process whose records cross the ring's end is followed across.
int RingWalker::findStart() const {
  int start = ring::kFirstWord;
  std::optional<DateTime> earliest;
  for (int w = ring::kFirstWord; w < ring::kEndWord; ++w) {
    if (!ring::isProcessHeader(firstByte(w)) || !opensProcess(w)) continue;
    const DateTime t = ring::decodeCycle(record(w + 4), ctx_.typeText).time;
    if (!earliest || t < *earliest) {
      earliest = t;
      start = w;
    }
  }
  return start;
}

void RingWalker::postProgress() const {
  postMessage(ctx_.notify.data(), msg::TransferProgress, ctx_.progressValue + 1, ctx_.progressStage);
}

void RingWalker::applyCycle(const ring::CycleRecord& c) {
  st_.phase = c.phase;
  st_.program = c.program;
  st_.cycle = c.cycle;
  st_.setHumidity = c.setHumidity;
  st_.setCore = c.setCore;
  st_.setChamber = c.setChamber;
  st_.cycleRecordTime = c.time;
  st_.sampleTime = c.time;
  st_.elapsedMs = c.elapsedMs;
  st_.setDurationMs = c.setDurationMs;
  st_.intervalMs = c.intervalMinutes * 60'000LL;
}

// The header at headerWord, its cycle record and the start event: find or
// create the process. *p is left on the word after the start event.
bool RingWalker::openProcess(int headerWord, int* p) {
  const auto header = ring::decodeHeader(record(headerWord));
  st_.productId = header.productId;
  st_.sequence = header.sequence;
  st_.scaled = header.scaled;
  applyCycle(ring::decodeCycle(record(headerWord + 4), ctx_.typeText));
  const auto start = ring::decodeEvent(word(headerWord + 8));
  st_.eventCode = start.code;
  st_.detail = start.detail;
  *p = headerWord + 9;

  const ProcessIdentity id{ctx_.controller, st_.sequence, st_.productId, st_.cycleRecordTime, st_.eventCode};
  auto process = findProcess(sink_, rule_, id);
  if (!process) {
    const auto created = sink_.createProcess(ProcessRow{ctx_.controller, st_.cycleRecordTime, st_.program,
                                                        st_.productId, st_.sequence, st_.eventCode, st_.detail, 0});
    if (!created) return false;
    process = StoredProcess{*created, st_.cycleRecordTime};
  }
  st_.process = process->process;
  // A continuation header is dated after the process's start; its samples
  // are never older than either.
  st_.limit.load(sink_, st_.process, std::min(process->start, st_.cycleRecordTime));
  st_.inProcess = true;
  return true;
}

int RingWalker::toTenths(int raw) const {
  const int v = ring::signMagnitude(static_cast<std::uint32_t>(raw), 11);
  const int tenths = st_.scaled ? v * 2 : v * 10;  // 0.2 °C units when scaled
  return (std::abs(tenths) > 30000 || tenths < -1000) ? kMissingTenths : tenths;
}

SampleRow RingWalker::currentRow() const {
  SampleRow r = st_.sampleRow();
  r.smoke = 0;  // these controllers have no smoke channel
  return r;
}

void RingWalker::stepBack() {
  st_.sampleTime = st_.sampleTime.addMs(-st_.intervalMs);
  st_.elapsedMs -= st_.intervalMs;
}

void RingWalker::handleSample(const ring::SampleWord& s) {
  st_.humidity = ring::humidityForcedZero(ctx_.typeText) ? 0 : s.humidity;
  st_.coreTenths = toTenths(s.coreRaw);
  st_.chamberTenths = toTenths(s.chamberRaw);
  const int e = st_.eventCode;
  const bool ends = e == 3 || e == 6;

  // A detail byte marks a sample logged with its event a step late.
  if (st_.detail != 0 && e != 1 && e != 2 && e != 3 && e != 6 && e != 9 && e != 14 &&
      st_.sampleTime.addMs(-st_.intervalMs) >= st_.cycleRecordTime)
    stepBack();

  // The end of a process is stored only with the sample that ends it: an
  // end met again in a later download changes nothing, and one of an older
  // process's leftover records (before this process's start) never ends it.
  bool endWritten = false;
  const auto written = [&] {
    st_.lastSampleWritten = st_.sampleTime;
    endWritten = true;
  };
  if (!ends) {
    const SampleRow row = currentRow();
    if (st_.limit.admit(row) && sink_.appendSample(row)) {
      st_.limit.appended(row);
      written();
    }
  }
  if (e == 14 && st_.limit.reaches(st_.sampleTime) && sink_.overwriteNewestSample(currentRow())) {
    st_.limit.reload(sink_);
    written();
  }
  if (ends) {
    stepBack();  // the end sample replaces the last regular one
    if (st_.limit.reaches(st_.sampleTime) && sink_.overwriteNewestSample(currentRow())) {
      st_.limit.reload(sink_);
      written();
    }
  }
  st_.sampleTime = st_.sampleTime.addMs(st_.intervalMs);
  st_.elapsedMs += st_.intervalMs;

  if (ends || e == 7) {
    st_.inProcess = false;
    if (endWritten) sink_.setProcessEnd(st_.process, st_.lastSampleWritten);
  }
}

int RingWalker::run() {
  int start = findStart();
  int p = start;
  int end = ring::kEndWord;
  bool mayWrap = start > ring::kFirstWord;
  // Only a header met in this ring opens a process: a controller's records
  // are never joined to what an earlier import (maybe of another controller)
  // left open.
  st_.process = -1;
  st_.inProcess = false;
  postProgress();

  while (p < end) {
    if (p % 128 == 0) postProgress();
    if (st_.process >= 0) {
      bool allEmpty = true;
      for (int i = 0; i < 4; ++i) {
        const int at = p + i;
        const std::uint8_t b = at < ring::kEndWord || mayWrap ? firstByte(at) : 0;
        allEmpty = allEmpty && ring::kindOf(b) == ring::WordKind::Empty;
      }
      // The process has no more data here. What follows the gap (blocks
      // not read, the words erased ahead of the write position, an older
      // process's leftovers) is never joined to it, not even by a restart.
      if (allEmpty) {
        st_.inProcess = false;
        st_.process = -1;
      }
    }
    int w = p++;
    if (ring::isProcessHeader(firstByte(w)) && !opensProcess(w)) {
      // A header without its cycle record (in a block not read, or
      // overwritten) opens nothing: neither its start nor its program is known.
      st_.inProcess = false;
      st_.process = -1;
      p = w + 4;
    } else if (ring::isProcessHeader(firstByte(w))) {
      if (!openProcess(w, &p)) return kImportProcessNotCreated;
      w = p++;  // the word after the start event is handled as this loop's word
    } else if (ring::isCycleRecord(firstByte(w))) {
      applyCycle(ring::decodeCycle(record(w), ctx_.typeText));
      p = w + 4;
      // A restart after a pause or STOP goes on with the current process.
      if (!st_.inProcess && st_.process >= 0 && firstByte(p) == 0xC8) st_.inProcess = true;
    }
    const auto kind = ring::kindOf(firstByte(w));
    if (kind == ring::WordKind::Sample && st_.inProcess) handleSample(ring::decodeSample(word(w)));
    // An event word applies to the sample word that follows it.
    st_.eventCode = 0;
    st_.detail = 0;
    if (kind == ring::WordKind::Event) {
      const auto ev = ring::decodeEvent(word(w));
      st_.eventCode = ev.code;
      st_.detail = ev.detail;
    }

    if (p >= end && mayWrap) {
      // The part of the ring before the oldest header comes after the end.
      p = ring::kFirstWord + (p - ring::kEndWord);
      end = start;
      mayWrap = false;
    }
  }
  return kImportOk;
}

}  // namespace

int importRing(ImportSink& sink, const QByteArray& image, DuplicateRule rule, const ImportContext& ctx,
               ImportState& state) {
  if (image.size() != ring::kImageSize) return kImportBadDumpFile;
  return RingWalker(sink, image, rule, ctx, state).run();
}

int importDumpFile(ImportSink& sink, const QString& path, DuplicateRule rule, const ImportContext& ctx,
                   ImportState& state) {
  QByteArray image;
  if (files::readAll(path, &image, {}, ring::kImageSize) != files::ReadStatus::Ok || image.size() != ring::kImageSize)
    return kImportBadDumpFile;
  return importRing(sink, image, rule, ctx, state);
}

}  // namespace registration
