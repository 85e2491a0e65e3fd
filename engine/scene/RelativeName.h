#pragma once

#include <string>

namespace kiln {

// True when a name read from a resource file stays inside the folder of that
// file: not empty, not absolute, and without a ".." component ('/' and '\'
// both separate components).
inline bool isConfinedRelativeName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') {
        return false;
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) {
            end = name.size();
        }
        if (end - start == 2 && name.compare(start, 2, "..") == 0) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

} // namespace kiln
