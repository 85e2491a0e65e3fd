#pragma once

#include <cstddef>

namespace kiln {

// How the C library's heap treats memory a process frees, set once at
// start-up by a program that draws frames.
class HeapTuning {
public:
    // Blocks below this come from the heap rather than from a mapping of
    // their own (the C library's default moves between 128 KiB and this).
    static constexpr size_t MMAP_THRESHOLD = 32u << 20;
    // Free memory at the top of the heap is given back to the system only
    // above this.
    static constexpr size_t TRIM_THRESHOLD = 64u << 20;

    // A frame allocates and frees the same few megabytes every time (the GL
    // driver's per-draw vertex stores, the batches it is handed). With the
    // C library's defaults the heap is trimmed after such a frame and grown
    // again in the next, so every frame faults its pages in anew; with these
    // settings they stay in the heap. False where the C library has no such
    // settings (nothing changes there).
    static bool keepFreedMemoryForFrames();
};

} // namespace kiln
