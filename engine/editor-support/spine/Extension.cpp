/*
 * Routes all runtime allocation through replaceable hooks. _malloc prefers the debug hook, which
 * also gets the call site, and otherwise uses the malloc hook; _calloc and the text copies build
 * on it. A null debug hook turns that hook off.
 */
#include "editor-support/spine/Extension.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace spine {

namespace {
spMallocFunc s_malloc = std::malloc;
spFreeFunc s_free = std::free;
spDebugMallocFunc s_debugMalloc = nullptr;
} // namespace

void* _malloc(size_t size, const char* file, int line) {
    if (s_debugMalloc) {
        return s_debugMalloc(size, file, line);
    }
    return s_malloc(size);
}

void* _calloc(size_t count, size_t size, const char* file, int line) {
    // Compares count against SIZE_MAX / size before multiplying. Example: count 3 with size
    // SIZE_MAX / 2 is refused.
    if (size != 0 && count > SIZE_MAX / size) {
        return nullptr;
    }
    // Zero bytes still give a block of its own, so that null means failure.
    const size_t bytes = count * size == 0 ? 1 : count * size;
    void* block = _malloc(bytes, file, line);
    if (block) {
        std::memset(block, 0, bytes);
    }
    return block;
}

void _free(void* pointer) { s_free(pointer); }

void _setMalloc(spMallocFunc function) { s_malloc = function ? function : std::malloc; }
void _setFree(spFreeFunc function) { s_free = function ? function : std::free; }
void _setDebugMalloc(spDebugMallocFunc function) { s_debugMalloc = function; }

char* _spCopyText(const char* text, const char* file, int line) {
    if (!text) {
        return nullptr;
    }
    return _spCopyTextRange(text, std::strlen(text), file, line);
}

char* _spCopyTextRange(const char* text, size_t length, const char* file, int line) {
    // The zero-filled block already supplies the terminator, so only the text bytes are copied;
    // length 0 gives an empty string.
    auto* copy = static_cast<char*>(_calloc(length + 1, 1, file, line));
    if (copy && length) {
        std::memcpy(copy, text, length);
    }
    return copy;
}

} // namespace spine
