// Bytes the process holds on the heap through operator new, now and at most
// since the last restart: the scene benchmarks replace the global operator
// new and delete (heap_meter.cpp) to count them. Single-threaded use.
#ifndef HALVEX_BENCH_HEAP_METER_H
#define HALVEX_BENCH_HEAP_METER_H

#include <cstddef>

namespace halvex_bench::heap_meter {

size_t liveBytes();
size_t peakBytes();
// The peak from here on starts at what is live now.
void restartPeak();

}  // namespace halvex_bench::heap_meter

#endif  // HALVEX_BENCH_HEAP_METER_H
