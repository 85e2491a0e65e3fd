/*
 * Exercises LegacyArray with TrackedRef objects that record their name in destroyed when freed, so
 * tests can check element order, reference counts and destruction order. Each test builds arrays
 * with create or the filled helper, and those arrays land in the fixture's AutoreleasePool. The
 * names helper turns an array into a string of element names such as "cab" for easy comparison.
 * TearDown clears the pool first, so autoreleased arrays drop their retains, and then releases the
 * fixture's own reference to each entry in objects.
 */
#include <gtest/gtest.h>

#include "core/AutoreleasePool.h"
#include "platform/LegacyArray.h"
#include "platform/LegacyInteger.h"
#include "platform/LegacyString.h"
#include "support/TrackedRef.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace kiln {
namespace {

using testing::TrackedRef;

class LegacyArrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"a", "b", "c", "d"}) {
            // Each TrackedRef starts with a reference count of 1, and that reference belongs to
            // the fixture.
            objects.push_back(new TrackedRef(&destroyed, name));
        }
        a = objects[0];
        b = objects[1];
        c = objects[2];
        d = objects[3];
    }
    void TearDown() override
    {
        // Draining the pool before the releases lets the arrays give up their retains first, so
        // the fixture's reference is the one that ends each object.
        pool.clear();
        for (TrackedRef* obj : objects) {
            obj->release();
        }
    }
    std::string names(LegacyArray* array) const
    {
        std::string out;
        // Assumes every element is a TrackedRef, because the static_cast is not checked.
        for (Ref* obj : *array) {
            out += static_cast<TrackedRef*>(obj)->name();
        }
        return out;
    }
    LegacyArray* filled(std::initializer_list<TrackedRef*> items)
    {
        // create returns an autoreleased array, which is freed when TearDown clears the pool.
        LegacyArray* array = LegacyArray::create();
        for (TrackedRef* obj : items) {
            array->addObject(obj);
        }
        return array;
    }

    AutoreleasePool pool{"LegacyArrayTest"};
    std::vector<std::string> destroyed;
    // These are the objects TearDown releases. A test that hands its references away narrows this
    // list so nothing is released twice.
    std::vector<TrackedRef*> objects;
    TrackedRef* a = nullptr;
    TrackedRef* b = nullptr;
    TrackedRef* c = nullptr;
    TrackedRef* d = nullptr;
};

TEST_F(LegacyArrayTest, CreatorsAndGrowth)
{
    LegacyArray* array = LegacyArray::create();
    // A default array has room for 7. Adding the 8th element doubles the capacity to 14, and
    // reduceMemoryFootprint trims it back to the count, 8.
    EXPECT_EQ(7, array->capacity());
    for (int i = 0; i < 8; ++i) {
        array->addObject(a);
    }
    EXPECT_EQ(14, array->capacity());
    array->reduceMemoryFootprint();
    EXPECT_EQ(8, array->capacity());

    // A requested capacity of 0 falls back to the default 7, while a request of 3 is kept as
    // given.
    EXPECT_EQ(7, LegacyArray::createWithCapacity(0)->capacity());
    EXPECT_EQ(3, LegacyArray::createWithCapacity(3)->capacity());
    LegacyArray* one = LegacyArray::createWithObject(b);
    EXPECT_EQ(7, one->capacity());
    EXPECT_EQ(1, one->count());
    EXPECT_EQ(b, one->getObjectAtIndex(0));
    EXPECT_EQ(nullptr, one->getObjectAtIndex(1));
    // Two references: the fixture's and the one the array retained.
    EXPECT_EQ(2u, b->getReferenceCount());
}

TEST_F(LegacyArrayTest, InsertRemoveAndReorder)
{
    LegacyArray* array = filled({a, b});
    array->insertObject(c, 0);
    EXPECT_EQ("cab", names(array));
    // Index 3 equals the count, so this call appends. Index 9 lies past the end and is dropped.
    array->insertObject(d, 3);
    EXPECT_EQ("cabd", names(array));
    array->insertObject(d, 9); // outside: ignored
    EXPECT_EQ("cabd", names(array));

    // Passing false removes c without releasing it, which leaves its count at 2, so the test drops
    // that extra reference by hand.
    array->removeObjectAtIndex(0, false);
    EXPECT_EQ("abd", names(array));
    EXPECT_EQ(2u, c->getReferenceCount());
    c->release();

    // Fast removal moves the last element into the hole instead of shifting, so "abd" becomes "db"
    // and a falls back to the fixture's single reference.
    array->fastRemoveObjectAtIndex(0);
    EXPECT_EQ("db", names(array));
    EXPECT_EQ(1u, a->getReferenceCount());

    array->addObject(a);
    // Swaps the two objects wherever they sit, so "dba" becomes "abd".
    array->exchangeObject(d, a);
    EXPECT_EQ("abd", names(array));
    array->exchangeObject(d, c); // c absent: nothing
    EXPECT_EQ("abd", names(array));
    // Swaps positions 0 and 2 of "abd", giving "dba".
    array->exchangeObjectAtIndex(0, 2);
    EXPECT_EQ("dba", names(array));

    array->reverseObjects();
    EXPECT_EQ("abd", names(array));

    // Replacing releases the old element, so b falls back to 1, and the array retains c.
    array->replaceObjectAtIndex(1, c);
    EXPECT_EQ("acd", names(array));
    EXPECT_EQ(1u, b->getReferenceCount());
    array->replaceObjectAtIndex(1, c, false);
    EXPECT_EQ(2u, c->getReferenceCount());

    array->removeLastObject();
    EXPECT_EQ("ac", names(array));
    array->removeObject(d); // absent
    array->removeObject(a);
    EXPECT_EQ("c", names(array));
    array->removeLastObject();
    array->removeLastObject(); // empty: nothing
    EXPECT_EQ(0, array->count());

    LegacyArray* single = filled({a});
    single->reverseObjects();
    EXPECT_EQ("a", names(single));
}

TEST_F(LegacyArrayTest, EqualityIndexAndBulkRemoval)
{
    LegacyArray* ab = filled({a, b});
    LegacyArray* abc = filled({a, b, c});
    EXPECT_TRUE(ab->isEqualToArray(abc));
    EXPECT_FALSE(abc->isEqualToArray(ab));
    EXPECT_FALSE(ab->isEqualToArray(filled({b, a})));
    EXPECT_FALSE(ab->isEqualToArray(nullptr));
    EXPECT_EQ(-1, ab->getIndexOfObject(d));
    EXPECT_EQ(1, abc->getIndexOfObject(b));
    EXPECT_TRUE(abc->containsObject(c));
    EXPECT_FALSE(ab->containsObject(c));

    abc->addObjectsFromArray(ab);
    EXPECT_EQ("abcab", names(abc));
    // Each object in ab removes only its first occurrence: the leading a and b leave "abcab", so
    // "cab" remains.
    abc->removeObjectsInArray(ab);
    EXPECT_EQ("cab", names(abc));
    // Fast removal fills c's slot with the last element, so "cab" becomes "ba".
    abc->fastRemoveObject(c);
    EXPECT_EQ("ba", names(abc));

    abc->removeAllObjects();
    EXPECT_EQ(0, abc->count());
    // An empty array yields nullptr instead of picking an element.
    EXPECT_EQ(nullptr, abc->getRandomObject());
    for (int i = 0; i < 20; ++i) {
        Ref* picked = ab->getRandomObject();
        EXPECT_TRUE(picked == a || picked == b);
    }
}

TEST_F(LegacyArrayTest, RemoveAllReleasesLastToFirst)
{
    LegacyArray* array = filled({a, b, c});
    // After these releases the array holds the only references to a, b and c. objects is narrowed
    // to d so TearDown does not release them again.
    for (TrackedRef* obj : {a, b, c}) {
        obj->release();
    }
    objects = {d};
    array->removeAllObjects();
    // Elements are released from last to first.
    EXPECT_EQ((std::vector<std::string>{"c", "b", "a"}), destroyed);
}

TEST_F(LegacyArrayTest, CloneCopiesClonableElementsOnly)
{
    LegacyArray* array = LegacyArray::create();
    array->addObject(LegacyString::create("x"));
    array->addObject(a); // not clonable: skipped
    array->addObject(LegacyInteger::create(4));
    LegacyArray* copy = array->clone();
    ASSERT_EQ(2, copy->count());
    // The copy is sized to the source count of 3, even though the TrackedRef, which cannot be
    // cloned, is left out. An empty array clones with capacity 1.
    EXPECT_EQ(3, copy->capacity());
    auto* s = dynamic_cast<LegacyString*>(copy->getObjectAtIndex(0));
    ASSERT_NE(nullptr, s);
    // Clonable elements are copied as new objects and not shared with the source.
    EXPECT_NE(array->getObjectAtIndex(0), s);
    EXPECT_STREQ("x", s->getCString());
    auto* n = dynamic_cast<LegacyInteger*>(copy->getObjectAtIndex(1));
    ASSERT_NE(nullptr, n);
    EXPECT_EQ(4, n->getValue());
    EXPECT_EQ(1, LegacyArray::create()->clone()->capacity());
    // createWithArray also yields 2 elements from the 3-element source, leaving out the TrackedRef
    // just as clone does.
    EXPECT_EQ(2, LegacyArray::createWithArray(array)->count());
}

TEST_F(LegacyArrayTest, ReadsPropertyListArraysAsStrings)
{
    char dir[] = "/tmp/kiln_array_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string path = std::string(dir) + "/list.plist";
    {
        std::ofstream out(path);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\"><array><integer>3</integer><string>x</string><true/></array></plist>\n";
    }
    // The thread-safe reader returns an array the caller owns, with a count of 1 and kept out of
    // the autorelease pools, so the test must release it itself.
    LegacyArray* owned = LegacyArray::createWithContentsOfFileThreadSafe(path);
    ASSERT_NE(nullptr, owned);
    EXPECT_EQ(1u, owned->getReferenceCount());
    EXPECT_FALSE(PoolManager::getInstance()->isObjectInPools(owned));
    // Integer, string and boolean entries all come back as LegacyString values: "3", "x" and
    // "true".
    ASSERT_EQ(3, owned->count());
    const char* expected[] = {"3", "x", "true"};
    for (ssize_t i = 0; i < 3; ++i) {
        auto* s = dynamic_cast<LegacyString*>(owned->getObjectAtIndex(i));
        ASSERT_NE(nullptr, s);
        EXPECT_STREQ(expected[i], s->getCString());
    }
    owned->release();

    // The plain reader autoreleases its result instead.
    LegacyArray* pooled = LegacyArray::createWithContentsOfFile(path);
    ASSERT_NE(nullptr, pooled);
    EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(pooled));
    EXPECT_EQ(3, pooled->count());

    // A missing file gives an empty array, not nullptr.
    LegacyArray* missing = LegacyArray::createWithContentsOfFile(std::string(dir) + "/absent.plist");
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(0, missing->count());

    std::remove(path.c_str());
    rmdir(dir);
}

} // namespace
} // namespace kiln
