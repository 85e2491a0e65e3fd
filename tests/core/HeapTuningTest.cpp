#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

#include "core/HeapTuning.h"

namespace kiln {
namespace {

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A frame's worth of memory freed and allocated again, over and over, as a
// GL driver does with its per-draw stores: after the first round the blocks
// come back from the heap with their pages still in, for sizes that would
// otherwise get a mapping of their own each time (and a fresh page fault for
// every 4 KiB of it).
TEST(HeapTuning, FreedFrameMemoryIsReusedWithoutFreshPages) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator replaces the C library's heap";
#endif
    ASSERT_TRUE(HeapTuning::keepFreedMemoryForFrames());
    const size_t sizes[] = {300u << 10, 1u << 20, 3u << 20, 6u << 20};
    auto round = [&sizes] {
        for (size_t size : sizes) {
            auto* block = static_cast<unsigned char*>(std::malloc(size));
            ASSERT_NE(block, nullptr);
            std::memset(block, 0x5a, size);
            // Read back so the writes cannot be left out.
            ASSERT_EQ(block[size - 1], 0x5a);
            std::free(block);
        }
    };
    round();
    const long before = minorFaults();
    constexpr int kRounds = 50;
    for (int i = 0; i < kRounds; ++i) {
        round();
    }
    const long faults = minorFaults() - before;
    // With the C library's defaults the heap is trimmed and grown again, or
    // the larger blocks mapped anew, round after round: some 1,500 faults
    // over these rounds. Allow a few for whatever else this process does.
    EXPECT_LT(faults, kRounds * 4) << faults << " minor page faults in " << kRounds << " rounds";
}

} // namespace
} // namespace kiln
