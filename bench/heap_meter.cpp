#include "heap_meter.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace halvex_bench::heap_meter {
namespace {

size_t live = 0;
size_t peak = 0;

void *take(size_t size) {
  void *p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  live += malloc_usable_size(p);
  if (live > peak) peak = live;
  return p;
}

void give(void *p) {
  if (p == nullptr) return;
  live -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace

size_t liveBytes() { return live; }
size_t peakBytes() { return peak; }
void restartPeak() { peak = live; }

}  // namespace halvex_bench::heap_meter

// Every allocation of the process, the simulated runtime's and the parser's
// included, goes through these: visible, so the shared libraries bind to them.
#define HALVEX_BENCH_VISIBLE __attribute__((visibility("default")))
HALVEX_BENCH_VISIBLE void *operator new(size_t size) {
  return halvex_bench::heap_meter::take(size);
}
HALVEX_BENCH_VISIBLE void *operator new[](size_t size) {
  return halvex_bench::heap_meter::take(size);
}
HALVEX_BENCH_VISIBLE void operator delete(void *p) noexcept { halvex_bench::heap_meter::give(p); }
HALVEX_BENCH_VISIBLE void operator delete[](void *p) noexcept { halvex_bench::heap_meter::give(p); }
HALVEX_BENCH_VISIBLE void operator delete(void *p, size_t) noexcept {
  halvex_bench::heap_meter::give(p);
}
HALVEX_BENCH_VISIBLE void operator delete[](void *p, size_t) noexcept {
  halvex_bench::heap_meter::give(p);
}
