/*
 * Exercises a per-thread cache of freed small blocks that are grouped into 16-byte size classes.
 * Freeing a block stores it for the next request of its class. Blocks above MAX_BLOCK, and frees
 * that would push the cache past MAX_CACHED_BYTES, bypass the cache. Each thread keeps its own
 * lists. cachedBytes reports only the calling thread's cached total, so every test trims in SetUp
 * and TearDown to start and end at zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "core/MemoryPoisoning.h"
#include "core/SmallBlockPool.h"

namespace kiln {
namespace {

class SmallBlockPoolTest : public ::testing::Test {
protected:
    // Trimming before and after each test keeps blocks cached by one test from changing the
    // cachedBytes totals that another test expects.
    void SetUp() override { SmallBlockPool::trim(); }
    void TearDown() override { SmallBlockPool::trim(); }
};

TEST_F(SmallBlockPoolTest, AFreedBlockServesTheNextRequestOfItsSizeClassOnly) {
    void* a = SmallBlockPool::allocate(330);
    ASSERT_NE(a, nullptr);
    SmallBlockPool::deallocate(a, 330);
    // The cache counts the class size, not the requested size: 330 rounds up to 336.
    EXPECT_EQ(SmallBlockPool::cachedBytes(), 336u);
    // Another class does not take it.
    void* other = SmallBlockPool::allocate(100);
    EXPECT_NE(other, a);
    // Any size of the same 16-byte class does, last freed first.
    void* b = SmallBlockPool::allocate(321);
    EXPECT_EQ(b, a);
    EXPECT_EQ(SmallBlockPool::cachedBytes(), 0u);
    // The whole class is usable.
    std::fill_n(static_cast<char*>(b), 336, '\x5a');
    SmallBlockPool::deallocate(b, 321);
    SmallBlockPool::deallocate(other, 100);
    // 100 is cached as its 112-byte class, so the total is 336 plus 112.
    EXPECT_EQ(SmallBlockPool::cachedBytes(), 336u + 112u);
}

TEST_F(SmallBlockPoolTest, LargeBlocksAndTheCacheLimitGoStraightToMalloc) {
    void* big = SmallBlockPool::allocate(SmallBlockPool::MAX_BLOCK + 1);
    ASSERT_NE(big, nullptr);
    SmallBlockPool::deallocate(big, SmallBlockPool::MAX_BLOCK + 1);
    EXPECT_EQ(SmallBlockPool::cachedBytes(), 0u);
    SmallBlockPool::deallocate(nullptr, 64);
    EXPECT_EQ(SmallBlockPool::cachedBytes(), 0u);

    const size_t size = SmallBlockPool::MAX_BLOCK;
    // Eight more blocks are allocated than the cap can hold; the frees that would exceed the cap
    // are not cached, so the total stops at exactly MAX_CACHED_BYTES.
    const size_t count = SmallBlockPool::MAX_CACHED_BYTES / size + 8;
    std::vector<void*> blocks;
    for (size_t i = 0; i < count; ++i) {
        blocks.push_back(SmallBlockPool::allocate(size));
    }
    for (void* block : blocks) {
        SmallBlockPool::deallocate(block, size);
    }
    EXPECT_EQ(SmallBlockPool::cachedBytes(), SmallBlockPool::MAX_CACHED_BYTES);
}

// Made on one thread, freed and reused on another, which gives its blocks back
// when it ends (the leak checker of the sanitizer build sees any it keeps).
TEST_F(SmallBlockPoolTest, BlocksFreedOnAnotherThreadJoinThatThreadsLists) {
    std::vector<void*> blocks;
    for (int i = 0; i < 100; ++i) {
        blocks.push_back(SmallBlockPool::allocate(464));
        static_cast<char*>(blocks.back())[0] = static_cast<char>(i);
    }
    size_t reused = 0;
    size_t heldOnWorker = 0;
    std::thread worker([&] {
        for (void* block : blocks) {
            SmallBlockPool::deallocate(block, 464);
        }
        // This is read on the worker, because cachedBytes reports the calling thread's cache; 100
        // blocks of the 464 class give 46400.
        heldOnWorker = SmallBlockPool::cachedBytes();
        for (size_t i = 0; i < blocks.size(); ++i) {
            void* again = SmallBlockPool::allocate(464);
            // Each block is freed again before the next request, so the same cached block may be
            // counted many times; the check is only that every block came from the freed set.
            reused += std::find(blocks.begin(), blocks.end(), again) != blocks.end() ? 1 : 0;
            SmallBlockPool::deallocate(again, 464);
        }
    });
    worker.join();
    EXPECT_EQ(heldOnWorker, 100u * 464u);
    EXPECT_EQ(reused, blocks.size());
    EXPECT_EQ(SmallBlockPool::cachedBytes(), 0u);  // not this thread's
}

#ifdef KILN_ASAN
TEST_F(SmallBlockPoolTest, CachedBlocksArePoisonedUntilHandedOutAgain) {
    auto* block = static_cast<char*>(SmallBlockPool::allocate(200));
    // The last requested byte is readable while the block is handed out.
    EXPECT_FALSE(__asan_address_is_poisoned(block + 199));
    SmallBlockPool::deallocate(block, 200);
    EXPECT_TRUE(__asan_address_is_poisoned(block));
    EXPECT_TRUE(__asan_address_is_poisoned(block + 199));
    auto* again = static_cast<char*>(SmallBlockPool::allocate(200));
    ASSERT_EQ(again, block);
    // Byte 207 lies past the 200 requested but inside the 208-byte class, and it is unpoisoned
    // too, so the whole class comes back usable.
    EXPECT_FALSE(__asan_address_is_poisoned(again + 207));
    SmallBlockPool::deallocate(again, 200);
}
#endif

} // namespace
} // namespace kiln
