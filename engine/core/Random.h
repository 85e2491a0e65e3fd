#pragma once

#include <cstdint>

namespace kiln {

// The engine's one pseudo-random source (particles, shake, grid effects).
// Seeding it makes every later draw repeatable, so tests and replays can pin
// the sequence.
namespace random {

// Largest value `next` answers: 2^31 - 1.
constexpr int32_t MAX = 0x7fffffff;

// Restarts the sequence; the same seed gives the same draws.
void seed(uint32_t value);
// The next value, in 0 .. MAX.
int32_t next();
// The next value scaled into [0, 1): next() * 2^-31.
float next01();

}  // namespace random
}  // namespace kiln
