/*
 * Tests the intrusive reference-counted containers. Vector retains each element when it is
 * inserted and releases it when it is removed. Vector and Map also compile for element types that
 * are only forward-declared where the container is declared. TrackedRef records its name in the
 * fixture's destroyed list when its count reaches zero, so tests check both counts and the order
 * in which objects die. make returns an object with count 1 held by the test, which releases it at
 * the end.
 */
#include <gtest/gtest.h>

#include "core/Map.h"
#include "core/Vector.h"
#include "support/TrackedRef.h"

#include <string>
#include <utility>
#include <vector>

namespace kiln {
namespace {

using testing::TrackedRef;

// Owners declare containers of classes they only forward-declare; the
// element type is complete only where the owner's members are defined.
struct LaterDefined;
struct Owner {
    Owner();
    ~Owner();
    Vector<LaterDefined*> items;
    Map<std::string, LaterDefined*> byName;
};
struct LaterDefined : Ref {};
Owner::Owner() = default;
Owner::~Owner() = default;

TEST(VectorOwnerTest, ContainersOfForwardDeclaredClassesCompile)
{
    Owner owner;
    auto* obj = new LaterDefined();
    owner.items.pushBack(obj);
    owner.byName.insert("x", obj);
    // The count comes from one reference for new, one for the vector and one for the map. release
    // drops only the test's reference; the other two go when owner is destroyed.
    EXPECT_EQ(3u, obj->getReferenceCount());
    obj->release();
}

class VectorTest : public ::testing::Test {
protected:
    TrackedRef* make(const char* name) { return new TrackedRef(&destroyed, name); }
    std::vector<std::string> destroyed;
};

TEST_F(VectorTest, CountsOnePerOccurrence)
{
    TrackedRef* a = make("a");
    TrackedRef* b = make("b");
    {
        Vector<TrackedRef*> v;
        // Each pushBack retains, so pushing a twice gives it a count of 3.
        v.pushBack(a);
        v.pushBack(b);
        v.pushBack(a);
        EXPECT_EQ(3, v.size());
        EXPECT_EQ(3u, a->getReferenceCount());
        EXPECT_EQ(0, v.getIndex(a));
        EXPECT_EQ(a, v.at(2));
        // at with an index past the end returns nullptr.
        EXPECT_EQ(nullptr, v.at(3));

        // With false, only the first occurrence is removed and released, so the second a moves
        // from index 2 to index 1.
        v.eraseObject(a, false);
        EXPECT_EQ(2u, a->getReferenceCount());
        ASSERT_EQ(2, v.size());
        EXPECT_EQ(b, v.at(0));
        EXPECT_EQ(a, v.at(1));

        v.pushBack(a);
        // With true, every occurrence is removed and released once each: v held b,a,a, so a drops
        // from 3 to 1.
        v.eraseObject(a, true);
        EXPECT_EQ(1u, a->getReferenceCount());
        EXPECT_EQ(1, v.size());

        // An object that is not stored changes nothing.
        v.eraseObject(a, false);
        EXPECT_EQ(1u, a->getReferenceCount());
        EXPECT_EQ(1, v.size());
    }
    EXPECT_EQ(1u, b->getReferenceCount());
    a->release();
    b->release();
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), destroyed);
}

TEST_F(VectorTest, ContainerHoldingTheOnlyReferenceDestroysOnClearInOrder)
{
    // The constructor argument reserves capacity without adding elements.
    Vector<TrackedRef*> v(4);
    EXPECT_GE(v.capacity(), 4);
    for (const char* name : {"a", "b", "c"}) {
        TrackedRef* obj = make(name);
        v.pushBack(obj);
        // After this release the vector holds the only reference, so clearing it destroys the
        // objects in element order.
        obj->release();
    }
    const ssize_t reserved = v.capacity();
    v.clear();
    EXPECT_TRUE(v.empty());
    // clear keeps the reserved capacity.
    EXPECT_EQ(reserved, v.capacity());
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), destroyed);

    {
        Vector<TrackedRef*> scoped;
        TrackedRef* obj = make("scoped");
        scoped.pushBack(obj);
        obj->release();
    }
    EXPECT_EQ("scoped", destroyed.back());
}

TEST_F(VectorTest, EraseByIndexAndIteratorReturnsTheNextPosition)
{
    TrackedRef* a = make("a");
    TrackedRef* b = make("b");
    TrackedRef* c = make("c");
    Vector<TrackedRef*> v{a, b, c};
    // Erasing by index returns an iterator to the element that followed, here c.
    auto next = v.erase(1);
    EXPECT_EQ(c, *next);
    EXPECT_EQ(1u, b->getReferenceCount());
    next = v.erase(v.begin());
    EXPECT_EQ(c, *next);
    EXPECT_EQ(1u, a->getReferenceCount());
    // An index past the end erases nothing and returns end.
    EXPECT_EQ(v.end(), v.erase(5));
    EXPECT_EQ(1, v.size());
    for (TrackedRef* obj : {a, b, c}) {
        obj->release();
    }
    // a and b are already out of the vector, so releasing them destroys them; c lives until clear.
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), destroyed);
    v.clear();
    EXPECT_EQ("c", destroyed.back());
}

TEST_F(VectorTest, CopiesRetainAndMovesKeepCounts)
{
    TrackedRef* a = make("a");
    TrackedRef* b = make("b");
    Vector<TrackedRef*> source{a, b};
    EXPECT_EQ(2u, a->getReferenceCount());

    Vector<TrackedRef*> copy(source);
    EXPECT_EQ(3u, a->getReferenceCount());

    // Copy assignment over a container that shares an element keeps it alive.
    Vector<TrackedRef*> other{a};
    // Other's old reference to a is dropped and source's two elements are retained, which leaves a
    // at 4: the test, source, copy and other.
    other = source;
    EXPECT_EQ(4u, a->getReferenceCount());
    EXPECT_EQ(4u, b->getReferenceCount());

    Vector<TrackedRef*>& alias = other;
    // Self copy assignment and self move assignment leave the contents and the counts as they
    // were.
    other = alias;
    other = std::move(alias);
    EXPECT_EQ(2, other.size());
    EXPECT_EQ(4u, a->getReferenceCount());

    Vector<TrackedRef*> moved;
    // Moving hands the references over without retaining them, so the counts stay at 4 and the
    // source is left empty.
    moved = std::move(other);
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(2, moved.size());
    EXPECT_EQ(4u, a->getReferenceCount());

    Vector<TrackedRef*> constructed(std::move(moved));
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(4u, b->getReferenceCount());

    // Appending a vector to itself gives a,b,a,b and retains each added element once, so a goes
    // from 4 to 5.
    source.pushBack(source);
    EXPECT_EQ(4, source.size());
    EXPECT_EQ(5u, a->getReferenceCount());

    source.clear();
    copy.clear();
    constructed.clear();
    EXPECT_EQ(1u, a->getReferenceCount());
    a->release();
    b->release();
    EXPECT_EQ(2u, destroyed.size());
}

TEST_F(VectorTest, InsertReplaceAndReorder)
{
    TrackedRef* a = make("a");
    TrackedRef* b = make("b");
    TrackedRef* c = make("c");
    Vector<TrackedRef*> v{a, b};
    // Inserting at 0 and at the size, 3, both work; an index past the size, such as 9, inserts
    // nothing and retains nothing.
    v.insert(0, c);
    v.insert(3, c);
    v.insert(9, c);
    ASSERT_EQ(4, v.size());
    EXPECT_EQ(3u, c->getReferenceCount());
    EXPECT_EQ((std::vector<TrackedRef*>{c, a, b, c}), std::vector<TrackedRef*>(v.begin(), v.end()));

    v.replace(1, a); // itself: count unchanged
    EXPECT_EQ(2u, a->getReferenceCount());
    // Replacing releases the old element and retains the new one: a drops to 1 and b rises to 3.
    v.replace(1, b);
    EXPECT_EQ(1u, a->getReferenceCount());
    EXPECT_EQ(3u, b->getReferenceCount());

    v.popBack();
    EXPECT_EQ(2u, c->getReferenceCount());
    // After popBack, v is c,b,b, so reverse gives b,b,c.
    v.reverse();
    EXPECT_EQ((std::vector<TrackedRef*>{b, b, c}), std::vector<TrackedRef*>(v.begin(), v.end()));
    v.swap(0, 2);
    EXPECT_EQ(c, v.front());
    EXPECT_EQ(b, v.back());
    EXPECT_TRUE(v.contains(b));
    EXPECT_FALSE(v.contains(a));

    v.clear();
    for (TrackedRef* obj : {a, b, c}) {
        EXPECT_EQ(1u, obj->getReferenceCount());
        obj->release();
    }
}

} // namespace
} // namespace kiln
