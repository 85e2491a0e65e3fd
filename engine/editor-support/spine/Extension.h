#pragma once

#include <cstddef>

// The allocation hooks every procedural record of the skeleton runtime goes
// through, the private text copies records hold, and the file reader shared
// by the skeleton and atlas readers.
namespace spine {

using spMallocFunc = void* (*)(size_t size);
using spFreeFunc = void (*)(void* pointer);
using spDebugMallocFunc = void* (*)(size_t size, const char* file, int line);

// The debug hook, when set, takes every allocation with its call site;
// otherwise the malloc hook does. Null restores the system allocator.
void* _malloc(size_t size, const char* file, int line);
// count x size bytes by the same rule, zero-filled; null when the product
// does not fit.
void* _calloc(size_t count, size_t size, const char* file, int line);
void _free(void* pointer);

void _setMalloc(spMallocFunc function);
void _setFree(spFreeFunc function);
void _setDebugMalloc(spDebugMallocFunc function);

// A private copy of text (null for null).
char* _spCopyText(const char* text, const char* file, int line);
// A private copy of `length` bytes of text, zero-terminated.
char* _spCopyTextRange(const char* text, size_t length, const char* file, int line);

// Reads a whole file found through the file utilities into a new buffer with
// one zero byte after the file's bytes; `length` counts the file's bytes. A
// file that cannot be read gives an empty buffer of length 0.
char* _spUtil_readFile(const char* path, int* length);

// A float truncated toward zero into the int range; NaN gives 0. Plain casts
// of values read from files could overflow.
inline int _spToInt(double value) {
    if (!(value == value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return 2147483647;
    }
    if (value <= -2147483648.0) {
        return -2147483647 - 1;
    }
    return static_cast<int>(value);
}

} // namespace spine

#define SP_NEW(TYPE) static_cast<TYPE*>(::spine::_calloc(1, sizeof(TYPE), __FILE__, __LINE__))
#define SP_CALLOC(TYPE, COUNT) \
    static_cast<TYPE*>(::spine::_calloc(static_cast<size_t>(COUNT), sizeof(TYPE), __FILE__, __LINE__))
#define SP_MALLOC(TYPE, COUNT) \
    static_cast<TYPE*>(::spine::_calloc(static_cast<size_t>(COUNT), sizeof(TYPE), __FILE__, __LINE__))
#define SP_COPY_TEXT(TEXT) ::spine::_spCopyText(TEXT, __FILE__, __LINE__)
#define SP_FREE(POINTER) ::spine::_free(const_cast<void*>(static_cast<const void*>(POINTER)))
