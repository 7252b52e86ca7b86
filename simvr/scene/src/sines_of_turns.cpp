#include <simvr_scene/sines_of_turns.h>

#include <cmath>

namespace simvr::scene {
namespace {

constexpr double kTwoPi = 2.0 * 3.14159265358979323846;
// Adding and taking away 1.5 * 2^52 rounds away a double's fraction, below
// 2^51 (round to nearest, as the build never changes the mode).
constexpr double kRounder = 0x1.8p52;
constexpr double kRoundable = 0x1p51;

// The angle in radians within half a turn of zero: the nearest whole number
// of turns taken away, exactly. Beyond 2^51 turns every double is whole or
// half, and rounded as it is.
inline double angleOfTurns(double turns) noexcept {
  const double whole =
      std::abs(turns) < kRoundable ? (turns + kRounder) - kRounder : std::round(turns);
  return kTwoPi * (turns - whole);
}

}  // namespace

void sinesOfTurns(const double *turns, double *sines, size_t count) noexcept {
  for (size_t i = 0; i < count; ++i) sines[i] = std::sin(angleOfTurns(turns[i]));
}

}  // namespace simvr::scene
