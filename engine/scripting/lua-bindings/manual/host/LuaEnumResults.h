#pragma once

namespace kiln::bind {

// A scoped enumeration result as the number scripts see (wrap= of an entry
// whose result is described as an int).
template <typename E>
constexpr int enumNumber(E value) {
    return static_cast<int>(value);
}

} // namespace kiln::bind
