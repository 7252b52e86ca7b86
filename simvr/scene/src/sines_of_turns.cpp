#include <simvr_scene/sines_of_turns.h>

#include <cmath>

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

void sinesFromLibm(const double *angles, double *sines, size_t count) noexcept {
  for (size_t i = 0; i < count; ++i) sines[i] = std::sin(angles[i]);
}

#if defined(SIMVR_HAVE_LIBMVEC)
// Each variant takes the batch in blocks of its width; the last block's
// missing lanes are read as zeros and not written, so every sine comes from
// the same vector code whatever the batch's size.
void sinesFromSse2(const double *angles, double *sines, size_t count) noexcept {
  size_t i = 0;
  for (; i + 2 <= count; i += 2) _mm_storeu_pd(sines + i, _ZGVbN2v_sin(_mm_loadu_pd(angles + i)));
  if (i < count) sines[i] = _mm_cvtsd_f64(_ZGVbN2v_sin(_mm_set_sd(angles[i])));
}

__attribute__((target("avx2"))) void sinesFromAvx2(const double *angles, double *sines,
                                                   size_t count) noexcept {
  for (size_t i = 0; i < count; i += 4) {
    const size_t n = count - i < 4 ? count - i : 4;
    // Lane k is read and written when k < n: its mask's sign bit set.
    const __m256i mask = _mm256_cmpgt_epi64(_mm256_set1_epi64x(static_cast<long long>(n)),
                                            _mm256_set_epi64x(3, 2, 1, 0));
    const __m256d sine = _ZGVdN4v_sin(_mm256_maskload_pd(angles + i, mask));
    _mm256_maskstore_pd(sines + i, mask, sine);
  }
}

__attribute__((target("avx512f"))) void sinesFromAvx512(const double *angles, double *sines,
                                                        size_t count) noexcept {
  for (size_t i = 0; i < count; i += 8) {
    const size_t n = count - i < 8 ? count - i : 8;
    const auto mask = static_cast<__mmask8>((1u << n) - 1u);
    const __m512d sine = _ZGVeN8v_sin(_mm512_maskz_loadu_pd(mask, angles + i));
    _mm512_mask_storeu_pd(sines + i, mask, sine);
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

void sinesOfTurnsWith(Kernel kernel, const double *turns, double *sines, size_t count) noexcept {
  double angles[kReduceBlock];
  for (size_t begin = 0; begin < count; begin += kReduceBlock) {
    const size_t n = count - begin < kReduceBlock ? count - begin : kReduceBlock;
    const double *t = turns + begin;
    // The nearest whole number of turns: adding and taking away 1.5 * 2^52
    // rounds away the fraction (round to nearest, as the build never
    // changes the mode). Beyond 2^51 turns every double is whole or half,
    // and rounded as it is.
    for (size_t i = 0; i < n; ++i) angles[i] = 2.0 * kPi * (t[i] - ((t[i] + 0x1.8p52) - 0x1.8p52));
    for (size_t i = 0; i < n; ++i) {
      if (!(std::abs(t[i]) < 0x1p51)) angles[i] = 2.0 * kPi * (t[i] - std::round(t[i]));
    }
    kernel(angles, sines + begin, n);
  }
}

}  // namespace

void sinesOfTurns(const double *turns, double *sines, size_t count) noexcept {
  sinesOfTurnsWith(variant().kernel, turns, sines, count);
}

void sinesOfTurnsFromLibm(const double *turns, double *sines, size_t count) noexcept {
  sinesOfTurnsWith(sinesFromLibm, turns, sines, count);
}

const char *sineVariant() noexcept { return variant().name; }

}  // namespace simvr::scene
