#pragma once

namespace kiln {

// The engine's version text, "quick-kiln 3.3".
const char* kilnVersion();

// The smallest power of two not below x, for 1 <= x <= 2^30; 0 gives 0.
int ccNextPOT(int x);

namespace utils {

// atof that keeps at most 7 digits after the point; 0 for a null text.
double atof(const char* str);

// Wall-clock seconds since the epoch.
double gettime();

} // namespace utils

} // namespace kiln
