/*
 * Checks that Map retains each value it stores and releases it when it is replaced, erased,
 * cleared or destroyed. TrackedRef objects record their names in destroyed when freed, which makes
 * each release visible. Copies and assignment retain every stored value once more, while keys are
 * never retained.
 */
#include <gtest/gtest.h>

#include "core/Map.h"
#include "support/TrackedRef.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kiln {
namespace {

using testing::TrackedRef;

class MapTest : public ::testing::Test {
protected:
    TrackedRef* make(const char* name) { return new TrackedRef(&destroyed, name); }
    std::vector<std::string> destroyed;
};

TEST_F(MapTest, InsertReplacesAndReleasesTheOldValue)
{
    TrackedRef* a = make("a");
    TrackedRef* b = make("b");
    Map<std::string, TrackedRef*> m;
    m.insert("k", a);
    // One reference comes from make and one from the map.
    EXPECT_EQ(2u, a->getReferenceCount());
    EXPECT_EQ(a, m.at("k"));
    EXPECT_EQ(nullptr, m.at("absent"));

    // The same object again under its own key: count unchanged, not freed
    // even when the map holds its only reference.
    a->release();
    // Reinserting the same value under its own key must not release it first. Here the map holds
    // the only reference, so a release before the retain would free it.
    m.insert("k", a);
    EXPECT_EQ(1u, a->getReferenceCount());
    EXPECT_TRUE(destroyed.empty());

    m.insert("k", b);
    // Replacing the value releases the old one, and a's last reference was the map's, so a is
    // freed.
    EXPECT_EQ(std::vector<std::string>{"a"}, destroyed);
    EXPECT_EQ(2u, b->getReferenceCount());
    EXPECT_EQ(1, m.size());

    EXPECT_EQ(0u, m.erase("absent"));
    EXPECT_EQ(2u, b->getReferenceCount());
    EXPECT_EQ(1u, m.erase("k"));
    EXPECT_EQ(1u, b->getReferenceCount());
    EXPECT_TRUE(m.empty());
    b->release();
}

TEST_F(MapTest, CopiesRetainEveryValueOnceMore)
{
    TrackedRef* a = make("a");
    TrackedRef* b = make("b");
    Map<int, TrackedRef*> m;
    m.insert(1, a);
    m.insert(2, b);
    m.insert(3, a);
    EXPECT_EQ(3u, a->getReferenceCount());

    Map<int, TrackedRef*> copy(m);
    EXPECT_EQ(5u, a->getReferenceCount());
    EXPECT_EQ(3u, b->getReferenceCount());
    EXPECT_EQ(a, copy.at(3));

    Map<int, TrackedRef*> assigned;
    assigned.insert(9, b);
    assigned = m;
    // Assignment releases b held under key 9 (4 to 3), then retains m's values: a goes 5 + 2 = 7
    // and b goes 3 + 1 = 4.
    EXPECT_EQ(7u, a->getReferenceCount());
    EXPECT_EQ(4u, b->getReferenceCount());
    EXPECT_EQ(nullptr, assigned.at(9));

    Map<int, TrackedRef*>& alias = assigned;
    assigned = alias;
    EXPECT_EQ(7u, a->getReferenceCount());

    std::vector<int> keysOfA = m.keys(a);
    // Sorted so the check does not depend on the order keys() returns.
    std::sort(keysOfA.begin(), keysOfA.end());
    EXPECT_EQ((std::vector<int>{1, 3}), keysOfA);

    m.clear();
    copy.clear();
    assigned.clear();
    EXPECT_EQ(1u, a->getReferenceCount());
    EXPECT_EQ(1u, b->getReferenceCount());
    a->release();
    b->release();
    EXPECT_EQ(2u, destroyed.size());
}

TEST_F(MapTest, DestroyingTheMapReleasesEveryValue)
{
    {
        Map<const TrackedRef*, TrackedRef*> byObject;
        TrackedRef* key = make("key");
        TrackedRef* value = make("value");
        byObject.insert(key, value);
        value->release();
        key->release();
        // The map holds no reference to its key, so releasing key frees it at once. value survives
        // until the map goes out of scope.
        EXPECT_EQ(std::vector<std::string>{"key"}, destroyed);
    }
    EXPECT_EQ((std::vector<std::string>{"key", "value"}), destroyed);
}

} // namespace
} // namespace kiln
