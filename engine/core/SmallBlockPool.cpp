#include "core/SmallBlockPool.h"

#include <cstdlib>

#include "core/MemoryPoisoning.h"

namespace kiln {

namespace {

constexpr size_t kGranule = 16;
constexpr size_t kClasses = SmallBlockPool::MAX_BLOCK / kGranule;

struct FreeBlock {
    FreeBlock* next;
};

// One thread's lists. Trivial, so that reaching it costs no guard; the
// closer below empties it when the thread ends, after which blocks go
// straight back to malloc (objects freed by later destructors).
struct ThreadLists {
    FreeBlock* heads[kClasses];
    size_t bytes;
    bool closerArmed;
    bool closed;

    void release() noexcept {
        for (size_t c = 0; c < kClasses; ++c) {
            const size_t blockSize = (c + 1) * kGranule;
            while (FreeBlock* block = heads[c]) {
                KILN_UNPOISON_MEMORY(block, blockSize);
                heads[c] = block->next;
                std::free(block);
            }
        }
        bytes = 0;
    }
};

thread_local ThreadLists t_lists;

struct ThreadListsCloser {
    ~ThreadListsCloser() {
        t_lists.release();
        t_lists.closed = true;
    }
};

thread_local ThreadListsCloser t_closer;

// 1..16 bytes -> class 0, 17..32 -> 1, ...
size_t classOf(size_t size) { return size == 0 ? 0 : (size - 1) / kGranule; }

} // namespace

void* SmallBlockPool::allocate(size_t size) noexcept {
    if (size > MAX_BLOCK) {
        return std::malloc(size);
    }
    const size_t c = classOf(size);
    const size_t blockSize = (c + 1) * kGranule;
    ThreadLists& lists = t_lists;
    if (FreeBlock* block = lists.heads[c]; block && !lists.closed) {
        KILN_UNPOISON_MEMORY(block, blockSize);
        lists.heads[c] = block->next;
        lists.bytes -= blockSize;
        return block;
    }
    return std::malloc(blockSize);
}

void SmallBlockPool::deallocate(void* block, size_t size) noexcept {
    if (!block) {
        return;
    }
    const size_t blockSize = (classOf(size) + 1) * kGranule;
    ThreadLists& lists = t_lists;
    if (size > MAX_BLOCK || lists.closed || lists.bytes + blockSize > MAX_CACHED_BYTES) {
        std::free(block);
        return;
    }
    if (!lists.closerArmed) {
        // The first use of the closer registers its destructor for this thread.
        static_cast<void>(&t_closer);
        lists.closerArmed = true;
    }
    const size_t c = classOf(size);
    auto* free = static_cast<FreeBlock*>(block);
    free->next = lists.heads[c];
    lists.heads[c] = free;
    lists.bytes += blockSize;
    KILN_POISON_MEMORY(block, blockSize);
}

size_t SmallBlockPool::cachedBytes() noexcept { return t_lists.bytes; }

void SmallBlockPool::trim() noexcept { t_lists.release(); }

} // namespace kiln
