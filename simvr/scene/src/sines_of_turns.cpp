#include "sines_of_turns.h"

#include <cmath>
#include <cstring>

#if defined(SIMVR_HAVE_LIBMVEC)
#include <immintrin.h>

// glibc's vector sines (the x86-64 vector function ABI's names): two lanes
// in SSE2 registers, four in AVX2, eight in AVX-512. Each is declared with
// the instruction set its registers need; only functions built for that set
// call it, and only on a processor that has it.
extern "C" {
__m128d _ZGVbN2v_sin(__m128d angles);
__attribute__((target("avx2"))) __m256d _ZGVdN4v_sin(__m256d angles);
__attribute__((target("avx512f"))) __m512d _ZGVeN8v_sin(__m512d angles);
}
#endif

namespace simvr::scene {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kMaxLanes = 8;

using Kernel = void (*)(const double *angles, double *sines, size_t count) noexcept;

#if !defined(SIMVR_HAVE_LIBMVEC)
void sinesFromLibm(const double *angles, double *sines, size_t count) noexcept {
  for (size_t i = 0; i < count; ++i) sines[i] = std::sin(angles[i]);
}
#else
// A batch of angles in blocks of the variant's width, the last block padded
// with zeros: every sine comes from the same vector code, whatever the
// batch's size.
struct Block {
  double lanes[kMaxLanes] = {};
  size_t used;
  Block(const double *angles, size_t count, size_t width) noexcept
      : used(count < width ? count : width) {
    std::memcpy(lanes, angles, used * sizeof(double));
  }
  void copyTo(double *sines) const noexcept { std::memcpy(sines, lanes, used * sizeof(double)); }
};

void sinesFromSse2(const double *angles, double *sines, size_t count) noexcept {
  for (size_t i = 0; i < count; i += 2) {
    Block block(angles + i, count - i, 2);
    _mm_storeu_pd(block.lanes, _ZGVbN2v_sin(_mm_loadu_pd(block.lanes)));
    block.copyTo(sines + i);
  }
}

__attribute__((target("avx2"))) void sinesFromAvx2(const double *angles, double *sines,
                                                   size_t count) noexcept {
  for (size_t i = 0; i < count; i += 4) {
    Block block(angles + i, count - i, 4);
    _mm256_storeu_pd(block.lanes, _ZGVdN4v_sin(_mm256_loadu_pd(block.lanes)));
    block.copyTo(sines + i);
  }
}

__attribute__((target("avx512f"))) void sinesFromAvx512(const double *angles, double *sines,
                                                        size_t count) noexcept {
  for (size_t i = 0; i < count; i += 8) {
    Block block(angles + i, count - i, 8);
    _mm512_storeu_pd(block.lanes, _ZGVeN8v_sin(_mm512_loadu_pd(block.lanes)));
    block.copyTo(sines + i);
  }
}
#endif

struct Variant {
  Kernel kernel;
  const char *name;
};

Variant widestVariant() noexcept {
#if defined(SIMVR_HAVE_LIBMVEC)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return {sinesFromAvx512, "libmvec AVX-512"};
  if (__builtin_cpu_supports("avx2")) return {sinesFromAvx2, "libmvec AVX2"};
  return {sinesFromSse2, "libmvec SSE2"};
#else
  return {sinesFromLibm, "libm"};
#endif
}

const Variant &variant() noexcept {
  static const Variant chosen = widestVariant();
  return chosen;
}

// Angles are reduced in blocks of this many on the stack.
constexpr size_t kReduceBlock = 64;

}  // namespace

void sinesOfTurns(const double *turns, double *sines, size_t count) noexcept {
  const Kernel kernel = variant().kernel;
  double angles[kReduceBlock];
  for (size_t begin = 0; begin < count; begin += kReduceBlock) {
    const size_t n = count - begin < kReduceBlock ? count - begin : kReduceBlock;
    for (size_t i = 0; i < n; ++i) {
      const double t = turns[begin + i];
      // The nearest whole number of turns: adding and taking away 1.5 * 2^52
      // rounds away the fraction (round to nearest, as the build never
      // changes the mode); beyond 2^51 turns every double is whole or half.
      const double whole = std::abs(t) < 0x1p51 ? (t + 0x1.8p52) - 0x1.8p52 : std::round(t);
      angles[i] = 2.0 * kPi * (t - whole);
    }
    kernel(angles, sines + begin, n);
  }
}

const char *sineVariant() noexcept { return variant().name; }

}  // namespace simvr::scene
