#pragma once

#include <stdexcept>

namespace kiln {

// Raised by a method registered with the ClassMethodRegistry to report a
// failure of the platform side; the script bridge catches it.
class PlatformException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kiln
