#include "core/Random.h"

namespace kiln {
namespace random {

namespace {

// A 64-bit linear congruential generator whose top 31 bits are answered: small,
// fast and the same on every platform (unlike the C library's rand).
uint64_t g_state = 0x853c49e6748fea9bULL;

}  // namespace

void seed(uint32_t value) {
    g_state = (static_cast<uint64_t>(value) << 16) ^ 0x330eULL ^ 0x853c49e6748fea9bULL;
}

int32_t next() {
    g_state = g_state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int32_t>(g_state >> 33);
}

float next01() {
    // 2^-31 is exact in single precision; the product of a 31-bit integer
    // rounded to float can reach 1.0, so keep it below.
    float value = static_cast<float>(next()) * (1.0f / 2147483648.0f);
    return value < 1.0f ? value : 0.99999994f;
}

}  // namespace random
}  // namespace kiln
