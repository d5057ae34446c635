/*
 * Turns the recorded ground truth into a JSON array with one object per process, in the order
 * given. Each object carries the process fields, the number of samples, how many of them are still
 * in memory, and the events as [time, code, detail] triples. When `withSamples` is set, it also
 * carries every sample as a positional array.
 */
#include "sim/recordedjson.h"

#include <QJsonObject>

namespace sim {

QJsonArray recordedToJson(const QList<RecordedProcess>& processes, bool withSamples) {
  QJsonArray out;
  for (const RecordedProcess& p : processes) {
    QJsonObject o;
    o.insert(QStringLiteral("sequence"), p.sequence);
    o.insert(QStringLiteral("product"), p.productId);
    o.insert(QStringLiteral("program"), p.program);
    o.insert(QStringLiteral("start"), p.start.dateTimeText());
    o.insert(QStringLiteral("startEvent"), p.startEvent);
    o.insert(QStringLiteral("startDetail"), p.startDetail);
    // A process that never ended or was stopped gets an explicit JSON null under "end", not a
    // missing key.
    o.insert(QStringLiteral("end"), p.end ? QJsonValue(p.end->dateTimeText()) : QJsonValue());
    // Counted over every sample even when no sample arrays are built, so "inMemory" is present
    // either way.
    int kept = 0;
    QJsonArray samples;
    for (const RecordedSample& s : p.samples) {
      kept += s.inMemory ? 1 : 0;
      if (!withSamples) continue;
      // The array is positional, so this order is the format: time first and the inMemory flag
      // last.
      samples.append(QJsonArray{s.time.dateTimeText(), s.event, s.chamberTenths, s.coreTenths, s.humidity,
                                s.smokeTenths, s.cycle, s.phase, s.program, s.setChamber, s.setCore, s.setHumidity,
                                s.setMinutes, s.elapsedMinutes, s.inMemory});
    }
    o.insert(QStringLiteral("samples"), static_cast<int>(p.samples.size()));
    o.insert(QStringLiteral("inMemory"), kept);
    QJsonArray events;
    for (const RecordedEvent& e : p.events) events.append(QJsonArray{e.time.dateTimeText(), e.code, e.detail});
    o.insert(QStringLiteral("events"), events);
    if (withSamples) o.insert(QStringLiteral("sampleList"), samples);
    out.append(o);
  }
  return out;
}

}  // namespace sim
