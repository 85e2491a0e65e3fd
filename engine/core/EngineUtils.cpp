/*
 * Small free helpers: the version text, rounding up to a power of two, a string-to-double parse
 * that drops extra decimals, and wall-clock time.
 */
#include "core/EngineUtils.h"

#include <sys/time.h>

#include <cstdlib>
#include <cstring>

namespace kiln {

const char* kilnVersion() {
    return "quick-kiln 3.3";
}

int ccNextPOT(int x) {
    // Subtracting 1 first keeps exact powers. 8 becomes 7 (0111), the shifts fill every lower bit,
    // and adding 1 gives 8. 9 becomes 8, fills to 15 and gives 16.
    x = x - 1;
    x = x | (x >> 1);
    x = x | (x >> 2);
    x = x | (x >> 4);
    x = x | (x >> 8);
    x = x | (x >> 16);
    return x + 1;
}

namespace utils {

double atof(const char* str) {
    if (str == nullptr) {
        return 0.0;
    }
    char buf[256];
    std::strncpy(buf, str, 255);
    buf[255] = '\0';
    char* dot = std::strchr(buf, '.');
    // Ending the text at dot[8] keeps the point and 7 digits, so 3.141592653 becomes 3.1415926;
    // the bound keeps that index inside buf.
    if (dot != nullptr && dot - buf + 8 < 256) {
        dot[8] = '\0';
    }
    return std::atof(buf);
}

double gettime() {
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1000000.0;
}

} // namespace utils

} // namespace kiln
