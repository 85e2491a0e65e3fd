/*
 * Checks the Data byte holder: it counts as null when it holds no bytes or a zero size, copy()
 * takes a private duplicate, and fastSet() hands over a malloc'd block as it is. Moves pass that
 * block on and leave the source empty. The tests never free the blocks they give to fastSet, so
 * Data is expected to release them.
 */
#include <gtest/gtest.h>

#include "core/Data.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace kiln {
namespace {

// Copies the characters without a terminating zero, so "abc" gives a three-byte block. It is made
// with malloc so that Data can take it over through fastSet.
unsigned char* mallocBytes(const char* text)
{
    const size_t n = std::strlen(text);
    auto* block = static_cast<unsigned char*>(std::malloc(n));
    std::memcpy(block, text, n);
    return block;
}

TEST(DataTest, EmptyAndNullStates)
{
    Data empty;
    EXPECT_TRUE(empty.isNull());
    EXPECT_EQ(nullptr, empty.getBytes());
    EXPECT_EQ(0, empty.getSize());
    EXPECT_TRUE(Data::Null.isNull());

    // A block with size 0 still counts as null.
    Data zeroSized;
    zeroSized.fastSet(mallocBytes("x"), 0);
    EXPECT_NE(nullptr, zeroSized.getBytes());
    EXPECT_TRUE(zeroSized.isNull());
}

TEST(DataTest, CopyKeepsPrivateBytesAndIgnoresNonPositiveSizes)
{
    const unsigned char src[] = {1, 2, 3, 4};
    Data d;
    d.copy(src, 4);
    ASSERT_EQ(4, d.getSize());
    EXPECT_NE(src, d.getBytes());
    EXPECT_EQ(0, std::memcmp(src, d.getBytes(), 4));

    Data copy(d);
    EXPECT_NE(d.getBytes(), copy.getBytes());
    copy.getBytes()[0] = 9;
    EXPECT_EQ(1, d.getBytes()[0]);

    // Both a zero and a negative size leave d null, and the four bytes it held from the first copy
    // are dropped.
    for (ssize_t size : {ssize_t(0), ssize_t(-5)}) {
        d.copy(src, size);
        EXPECT_TRUE(d.isNull()) << size;
        EXPECT_EQ(nullptr, d.getBytes()) << size;
        EXPECT_EQ(0, d.getSize()) << size;
    }
}

TEST(DataTest, MovesTransferTheBlockAndEmptyTheSource)
{
    Data a;
    unsigned char* block = mallocBytes("abc");
    a.fastSet(block, 3);

    Data b(std::move(a));
    EXPECT_EQ(block, b.getBytes());
    EXPECT_EQ(3, b.getSize());
    EXPECT_EQ(nullptr, a.getBytes());
    EXPECT_EQ(0, a.getSize());

    // Move-assigning over a held block frees it (the leak checker of the
    // sanitizer build sees it otherwise).
    Data c;
    c.fastSet(mallocBytes("old"), 3);
    c = std::move(b);
    EXPECT_EQ(block, c.getBytes());
    EXPECT_EQ(nullptr, b.getBytes());
    EXPECT_EQ(0, b.getSize());

    Data& alias = c;
    // Moving an object into itself through a reference must leave its block and size in place.
    c = std::move(alias);
    EXPECT_EQ(block, c.getBytes());
    EXPECT_EQ(3, c.getSize());

    c.clear();
    EXPECT_TRUE(c.isNull());
    EXPECT_EQ(nullptr, c.getBytes());
}

} // namespace
} // namespace kiln
