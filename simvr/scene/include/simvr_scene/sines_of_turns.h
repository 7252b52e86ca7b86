// Sines of angles given in turns, many at once: the one place the scene's
// motions get their trigonometry. A cosine is asked for as the sine a
// quarter turn on, so every angle a pose needs goes through one batch.
#ifndef SIMVR_SCENE_SINES_OF_TURNS_H
#define SIMVR_SCENE_SINES_OF_TURNS_H

#include <cstddef>

namespace simvr::scene {

// Added to an angle in turns, makes its sine the cosine of the angle.
constexpr double kQuarterTurn = 0.25;

// sines[i] = sin(2 pi turns[i]) for i < count. The whole turns are taken
// away first (exactly, below 2^51 turns), so the library is handed an angle
// within half a turn of zero however long the scene has run. The sines come
// from glibc's vector maths library (libmvec) in the widest variant the
// processor runs, chosen on the first call, or from libm one by one where
// there is none; each lane is worked out alone, so a sine does not depend
// on what else is in the batch. Allocates nothing.
void sinesOfTurns(const double *turns, double *sines, size_t count) noexcept;

// The same from libm's sine, one at a time, as where there is no libmvec:
// what the vector variants are measured against.
void sinesOfTurnsFromLibm(const double *turns, double *sines, size_t count) noexcept;

// Which variant sinesOfTurns uses here: "libmvec AVX-512", "libmvec AVX2",
// "libmvec SSE2" or "libm".
const char *sineVariant() noexcept;

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_SINES_OF_TURNS_H
