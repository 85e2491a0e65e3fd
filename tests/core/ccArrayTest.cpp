/*
 * Tests the two growable pointer arrays: ccArray, which retains what it holds, and ccCArray, which
 * stores raw values. The fixture makes three TrackedRef objects named a, b and c, each with a
 * reference count of 1. At teardown it expects each back at 1 before releasing it, so every retain
 * an array takes must be matched by a release.
 */
#include <gtest/gtest.h>

#include "core/ccArray.h"
#include "support/TrackedRef.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kiln {
namespace {

using testing::TrackedRef;

class ccArrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"a", "b", "c"}) {
            objects.push_back(new TrackedRef(&destroyed, name));
        }
    }
    void TearDown() override
    {
        for (TrackedRef* obj : objects) {
            EXPECT_EQ(1u, obj->getReferenceCount()) << obj->name();
            obj->release();
        }
    }
    // Reads names in array order, from slot 0 to num - 1.
    std::vector<std::string> names(const ccArray* arr) const
    {
        std::vector<std::string> out;
        for (ssize_t i = 0; i < arr->num; ++i) {
            out.push_back(static_cast<TrackedRef*>(arr->arr[i])->name());
        }
        return out;
    }
    std::vector<std::string> destroyed;
    std::vector<TrackedRef*> objects;
};

TEST_F(ccArrayTest, GrowsByDoublingAndShrinks)
{
    // A requested capacity of 0 comes back as 7.
    ccArray* arr = ccArrayNew(0);
    ASSERT_NE(nullptr, arr);
    EXPECT_EQ(7, arr->max);
    // The eighth append finds num equal to max 7 and doubles max to 14; each append retains, so
    // the count reaches 1 + 8 = 9.
    for (int i = 0; i < 8; ++i) {
        ccArrayAppendObjectWithResize(arr, objects[0]);
    }
    EXPECT_EQ(14, arr->max);
    EXPECT_EQ(9u, objects[0]->getReferenceCount());
    // Holding 8 + 30 = 38 needs more than 14, and doubling twice (14, 28, 56) gives the first size
    // that fits.
    ccArrayEnsureExtraCapacity(arr, 30);
    EXPECT_EQ(56, arr->max);
    // Shrinking sets max to num, here 8; with num 0 it stays at 1 rather than 0, and a second
    // shrink changes nothing.
    ccArrayShrink(arr);
    EXPECT_EQ(8, arr->max);

    ccArrayRemoveAllObjects(arr);
    EXPECT_EQ(0, arr->num);
    ccArrayShrink(arr);
    EXPECT_EQ(1, arr->max);
    ccArrayShrink(arr);
    EXPECT_EQ(1, arr->max);
    // ccArrayFree nulls the caller's pointer, which is why the second call receives null.
    ccArrayFree(arr);
    EXPECT_EQ(nullptr, arr);
    ccArrayFree(arr); // null is ignored
}

TEST_F(ccArrayTest, InsertRemoveAndSearch)
{
    TrackedRef* a = objects[0];
    TrackedRef* b = objects[1];
    TrackedRef* c = objects[2];
    ccArray* arr = ccArrayNew(2);
    ccArrayAppendObjectWithResize(arr, a);
    ccArrayAppendObjectWithResize(arr, b);
    // The array is full at its capacity of 2, so this insert must make room, and a and b shift
    // right.
    ccArrayInsertObjectAtIndex(arr, c, 0);
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b"}), names(arr));
    EXPECT_EQ(2, ccArrayGetIndexOfObject(arr, b));
    EXPECT_TRUE(ccArrayContainsObject(arr, c));

    ccArraySwapObjectsAtIndexes(arr, 0, 2);
    EXPECT_EQ((std::vector<std::string>{"b", "a", "c"}), names(arr));

    // Removing without release leaves the caller owning that reference.
    ccArrayRemoveObjectAtIndex(arr, 0, false);
    EXPECT_EQ(2u, b->getReferenceCount());
    b->release();

    ccArrayAppendObjectWithResize(arr, b);
    ccArrayAppendObjectWithResize(arr, a);
    EXPECT_EQ((std::vector<std::string>{"a", "c", "b", "a"}), names(arr));
    // Fast removal moves the last element into the gap instead of shifting. Removing slot 0 of
    // a,c,b,a puts the trailing a there, and removing c lets b take its slot.
    ccArrayFastRemoveObjectAtIndex(arr, 0);
    EXPECT_EQ((std::vector<std::string>{"a", "c", "b"}), names(arr));
    ccArrayFastRemoveObject(arr, c);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), names(arr));
    ccArrayRemoveObject(arr, c); // absent: nothing
    EXPECT_EQ(-1, ccArrayGetIndexOfObject(arr, c));

    ccArray* other = ccArrayNew(0);
    ccArrayAppendObjectWithResize(other, b);
    ccArrayAppendArrayWithResize(arr, other);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "b"}), names(arr));
    // Removing other's contents takes out one b, leaving a single b.
    ccArrayRemoveArray(arr, other);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), names(arr));
    ccArrayFree(other);

    // Out-of-range indexes are ignored rather than corrupting the array.
    ccArrayRemoveObjectAtIndex(arr, 5);
    ccArrayFastRemoveObjectAtIndex(arr, -1);
    ccArrayInsertObjectAtIndex(arr, a, 3);
    // Inserting at 3 with num 2 lies past the end and is refused like the two removals.
    EXPECT_EQ(2, arr->num);

    ccArrayFree(arr);
    // Freeing drops only the array's references; the fixture still holds one on each object.
    EXPECT_TRUE(destroyed.empty());
}

TEST_F(ccArrayTest, FreeReleasesLastToFirst)
{
    ccArray* arr = ccArrayNew(0);
    for (TrackedRef* obj : objects) {
        ccArrayAppendObjectWithResize(arr, obj);
        // Dropping the fixture's reference leaves the array as the only owner, so freeing it
        // destroys the objects.
        obj->release();
    }
    ccArrayFree(arr);
    EXPECT_EQ((std::vector<std::string>{"c", "b", "a"}), destroyed);
    // Clearing the list keeps TearDown away from destroyed objects.
    objects.clear();
}

TEST(ccCArrayTest, KeepsOneFreeSlot)
{
    ccCArray* arr = ccCArrayNew(0);
    ASSERT_NE(nullptr, arr);
    EXPECT_EQ(7, arr->max);
    // Six values at max 7 leave one free slot.
    for (intptr_t i = 0; i < 6; ++i) {
        ccCArrayInsertValueAtIndex(arr, reinterpret_cast<void*>(i), i);
    }
    EXPECT_EQ(7, arr->max);
    // This value would fill the array, so max doubles to 14 first; inserting at 0 shifts the six
    // values right, putting 5 in slot 6.
    ccCArrayInsertValueAtIndex(arr, reinterpret_cast<void*>(intptr_t(100)), 0);
    EXPECT_EQ(14, arr->max);
    EXPECT_EQ(7, arr->num);
    EXPECT_EQ(100, reinterpret_cast<intptr_t>(arr->arr[0]));
    EXPECT_EQ(5, reinterpret_cast<intptr_t>(arr->arr[6]));

    // Removal shifts the rest back down.
    ccCArrayRemoveValueAtIndex(arr, 0);
    EXPECT_EQ(6, arr->num);
    for (intptr_t i = 0; i < 6; ++i) {
        EXPECT_EQ(i, reinterpret_cast<intptr_t>(arr->arr[i]));
    }
    ccCArrayRemoveValueAtIndex(arr, 6); // out of range: nothing
    EXPECT_EQ(6, arr->num);
    ccCArrayFree(arr);
    ccCArrayFree(nullptr);
}

} // namespace
} // namespace kiln
