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
// away first (exactly, below 2^51 turns), so libm's sine is handed an angle
// within half a turn of zero however long the scene has run. Allocates
// nothing.
void sinesOfTurns(const double *turns, double *sines, size_t count) noexcept;

}  // namespace simvr::scene

#endif  // SIMVR_SCENE_SINES_OF_TURNS_H
