#pragma once

#include <QJsonArray>
#include <QList>

#include "sim/recorded.h"

// The ground truth as JSON, for tests that run kwz-sim as a separate process
// (control command "recorded"). Times are "yyyy-mm-dd hh:nn:ss".
//
//   [{"sequence": 41, "product": "12345678", "program": 7,
//     "start": "...", "startEvent": 1, "startDetail": 0, "end": "..." | null,
//     "samples": 6, "inMemory": 6,
//     "events": [["2026-03-17 08:00:00", 1, 0], ...],
//     "sampleList": [[time, event, chamberTenths, coreTenths, humidity,
//                     smokeTenths, cycle, phase, program, setChamber, setCore,
//                     setHumidity, setMinutes, elapsedMinutes, inMemory], ...]}]
//
// "sampleList" only when asked for.
namespace sim {

QJsonArray recordedToJson(const QList<RecordedProcess>& processes, bool withSamples);

}  // namespace sim
