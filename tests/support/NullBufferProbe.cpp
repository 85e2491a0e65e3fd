#include "support/NullBufferProbe.h"

#include <atomic>
#include <cstddef>

namespace {

std::atomic<int> s_nullCalls{0};

} // namespace

// The linker sends the wrapped programs' calls here, and the originals on
// under the __real_ names.
extern "C" {
void* __real_memcpy(void* destination, const void* source, std::size_t count);
const void* __real_memchr(const void* buffer, int value, std::size_t count);

void* __wrap_memcpy(void* destination, const void* source, std::size_t count) {
    if (destination == nullptr || source == nullptr) {
        s_nullCalls.fetch_add(1);
    }
    return __real_memcpy(destination, source, count);
}

const void* __wrap_memchr(const void* buffer, int value, std::size_t count) {
    if (buffer == nullptr) {
        s_nullCalls.fetch_add(1);
    }
    return __real_memchr(buffer, value, count);
}
}

namespace kiln::test {

int nullBufferCalls() { return s_nullCalls.load(); }

} // namespace kiln::test
