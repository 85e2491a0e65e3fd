#pragma once

#include <cstddef>

namespace kiln {

// Recycles freed blocks of up to MAX_BLOCK bytes in size classes of 16 bytes,
// for objects made and freed by the thousand each frame (nodes): glibc takes
// its slow path once its own small per-thread cache is full.
//
// Each thread keeps its own free lists, so nothing is locked; a block freed
// on another thread than the one that allocated it joins the freeing thread's
// lists. Every block is its own malloc allocation, so a leaked object stays
// visible to leak checkers; the lists hold at most MAX_CACHED_BYTES per thread
// and are given back to malloc when the thread ends. Blocks have malloc's
// alignment (16 bytes): no over-aligned type may use them. Under
// AddressSanitizer a cached block is poisoned until it is handed out again.
class SmallBlockPool {
public:
    static constexpr size_t MAX_BLOCK = 1024;
    static constexpr size_t MAX_CACHED_BYTES = 8u << 20;

    // Null when out of memory.
    static void* allocate(size_t size) noexcept;
    // `size` is the size that was asked of allocate(); null is ignored.
    static void deallocate(void* block, size_t size) noexcept;
    // Bytes held in the calling thread's lists.
    static size_t cachedBytes() noexcept;
    // Gives the calling thread's cached blocks back to malloc.
    static void trim() noexcept;
};

} // namespace kiln
