/*
 * Converts a baud rate into one byte's transmission time.
 */
#include "sim/wire.h"

namespace sim {

// At 9600 baud, 11 bits take 1145.8 µs. A non-positive rate gives 0.
double byteTimeUs(int baud) { return baud > 0 ? 11.0 * 1'000'000.0 / baud : 0.0; }

}  // namespace sim
