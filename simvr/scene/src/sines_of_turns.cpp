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

// A kernel takes `count` angles in turns to their sines.
using Kernel = void (*)(const double *turns, double *sines, size_t count) noexcept;

constexpr double kTwoPi = 2.0 * kPi;
// Adding and taking away 1.5 * 2^52 rounds away a double's fraction, below
// 2^51 (round to nearest, as the build never changes the mode).
constexpr double kRounder = 0x1.8p52;
constexpr double kRoundable = 0x1p51;

// The angle in radians within half a turn of zero: the nearest whole number
// of turns taken away, exactly. Beyond 2^51 turns every double is whole or
// half, and rounded as it is. The vector kernels do the same lane by lane.
inline double angleOfTurns(double turns) noexcept {
  const double whole =
      std::abs(turns) < kRoundable ? (turns + kRounder) - kRounder : std::round(turns);
  return kTwoPi * (turns - whole);
}

void sinesFromLibm(const double *turns, double *sines, size_t count) noexcept {
  for (size_t i = 0; i < count; ++i) sines[i] = std::sin(angleOfTurns(turns[i]));
}

#if defined(SIMVR_HAVE_LIBMVEC)
// Each vector variant takes the batch in blocks of its width; the last
// block's missing lanes are read as zeros and not written, so every sine
// comes from the same vector code whatever the batch's size. A block with a
// lane beyond 2^51 turns (or not a number) has its angles redone one by one.
void sinesFromSse2(const double *turns, double *sines, size_t count) noexcept {
  for (size_t i = 0; i < count; i += 2) {
    const double second = i + 1 < count ? angleOfTurns(turns[i + 1]) : 0.0;
    double lanes[2];
    _mm_storeu_pd(lanes, _ZGVbN2v_sin(_mm_set_pd(second, angleOfTurns(turns[i]))));
    sines[i] = lanes[0];
    if (i + 1 < count) sines[i + 1] = lanes[1];
  }
}

__attribute__((target("avx2"))) void sinesFromAvx2(const double *turns, double *sines,
                                                   size_t count) noexcept {
  const __m256d rounder = _mm256_set1_pd(kRounder);
  for (size_t i = 0; i < count; i += 4) {
    const size_t n = count - i < 4 ? count - i : 4;
    // Lane k is read and written when k < n: its mask's sign bit set.
    const __m256i mask = _mm256_cmpgt_epi64(_mm256_set1_epi64x(static_cast<long long>(n)),
                                            _mm256_set_epi64x(3, 2, 1, 0));
    const __m256d t = _mm256_maskload_pd(turns + i, mask);
    const __m256d whole = _mm256_sub_pd(_mm256_add_pd(t, rounder), rounder);
    __m256d angle = _mm256_mul_pd(_mm256_set1_pd(kTwoPi), _mm256_sub_pd(t, whole));
    const __m256d size = _mm256_andnot_pd(_mm256_set1_pd(-0.0), t);
    if (_mm256_movemask_pd(_mm256_cmp_pd(size, _mm256_set1_pd(kRoundable), _CMP_NLT_UQ))) {
      double lanes[4] = {};
      for (size_t k = 0; k < n; ++k) lanes[k] = angleOfTurns(turns[i + k]);
      angle = _mm256_loadu_pd(lanes);
    }
    _mm256_maskstore_pd(sines + i, mask, _ZGVdN4v_sin(angle));
  }
}

__attribute__((target("avx512f"))) void sinesFromAvx512(const double *turns, double *sines,
                                                        size_t count) noexcept {
  const __m512d rounder = _mm512_set1_pd(kRounder);
  for (size_t i = 0; i < count; i += 8) {
    const size_t n = count - i < 8 ? count - i : 8;
    const auto mask = static_cast<__mmask8>((1u << n) - 1u);
    const __m512d t = _mm512_maskz_loadu_pd(mask, turns + i);
    const __m512d whole = _mm512_sub_pd(_mm512_add_pd(t, rounder), rounder);
    __m512d angle = _mm512_mul_pd(_mm512_set1_pd(kTwoPi), _mm512_sub_pd(t, whole));
    if (_mm512_cmp_pd_mask(_mm512_abs_pd(t), _mm512_set1_pd(kRoundable), _CMP_NLT_UQ)) {
      double lanes[8] = {};
      for (size_t k = 0; k < n; ++k) lanes[k] = angleOfTurns(turns[i + k]);
      angle = _mm512_loadu_pd(lanes);
    }
    _mm512_mask_storeu_pd(sines + i, mask, _ZGVeN8v_sin(angle));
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

}  // namespace

void sinesOfTurns(const double *turns, double *sines, size_t count) noexcept {
  variant().kernel(turns, sines, count);
}

void sinesOfTurnsFromLibm(const double *turns, double *sines, size_t count) noexcept {
  sinesFromLibm(turns, sines, count);
}

const char *sineVariant() noexcept { return variant().name; }

}  // namespace simvr::scene
