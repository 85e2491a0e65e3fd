#pragma once

// Marks memory that an allocator keeps for reuse as unusable while it sits
// in a free list, so that AddressSanitizer reports a use after free there
// as it would for malloc's blocks. Without the sanitizer both do nothing.
#if defined(__SANITIZE_ADDRESS__)
#define KILN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KILN_ASAN 1
#endif
#endif

#ifdef KILN_ASAN
#include <sanitizer/asan_interface.h>
#define KILN_POISON_MEMORY(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define KILN_UNPOISON_MEMORY(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define KILN_POISON_MEMORY(p, n) ((void)(p), (void)(n))
#define KILN_UNPOISON_MEMORY(p, n) ((void)(p), (void)(n))
#endif
