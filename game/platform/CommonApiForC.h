#pragma once

#include <cstdint>

namespace kiln {

// The bundle's version readers for native code.
class CommonApiForC {
public:
    // The bundle's "ResourcesVersionCode" as an integer; 0 when missing.
    static int32_t getResourceVersionCode();
};

} // namespace kiln
