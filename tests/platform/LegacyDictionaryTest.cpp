/*
 * Checks LegacyDictionary's string-keyed and integer-keyed modes, using TrackedRef values that log
 * their names into destroyed when freed. make creates each value with a count of 1 held by the
 * fixture and records it in owned. TearDown clears the AutoreleasePool first, so autoreleased
 * dictionaries drop their retains, and then releases everything in owned. keysInOrder walks the
 * element chain from getFirstElement through getNextElement and renders each key by the
 * dictionary's key kind, which exposes the order in which entries are stored.
 */
#include <gtest/gtest.h>

#include "core/AutoreleasePool.h"
#include "platform/DictElement.h"
#include "platform/LegacyArray.h"
#include "platform/LegacyDictionary.h"
#include "platform/LegacyInteger.h"
#include "platform/LegacyString.h"
#include "support/TrackedRef.h"

#include <string>
#include <vector>

namespace kiln {
namespace {

using testing::TrackedRef;

class LegacyDictionaryTest : public ::testing::Test {
protected:
    TrackedRef* make(const char* name)
    {
        auto* obj = new TrackedRef(&destroyed, name);
        owned.push_back(obj);
        return obj;
    }
    void TearDown() override
    {
        pool.clear();
        for (TrackedRef* obj : owned) {
            obj->release();
        }
    }
    std::vector<std::string> keysInOrder(LegacyDictionary* dict)
    {
        std::vector<std::string> keys;
        for (DictElement* e = dict->getFirstElement(); e != nullptr; e = LegacyDictionary::getNextElement(e)) {
            keys.push_back(dict->getDictType() == LegacyDictionary::DictType::STRING_KEY
                               ? std::string(e->getStrKey())
                               : std::to_string(e->getIntKey()));
        }
        return keys;
    }

    AutoreleasePool pool{"LegacyDictionaryTest"};
    std::vector<std::string> destroyed;
    std::vector<TrackedRef*> owned;
};

TEST_F(LegacyDictionaryTest, StringKeysSetReplaceAndRemove)
{
    TrackedRef* a = make("a");
    TrackedRef* b = make("b");
    LegacyDictionary* dict = LegacyDictionary::create();
    EXPECT_EQ(nullptr, dict->objectForKey("k"));
    dict->removeObjectForKey("k"); // key kind unset: nothing

    // The first string key fixes the dictionary as STRING_KEY. a now has 2 references: the
    // fixture's and the dictionary's retain.
    dict->setObject(a, "k");
    EXPECT_EQ(LegacyDictionary::DictType::STRING_KEY, dict->getDictType());
    EXPECT_EQ(2u, a->getReferenceCount());
    EXPECT_EQ(a, dict->objectForKey("k"));

    // Setting the same object under the same key keeps the count at 2 instead of retaining again.
    dict->setObject(a, "k");
    EXPECT_EQ(2u, a->getReferenceCount());

    // A different object under the same key releases the old one and retains the new one, so the
    // dictionary still holds a single entry.
    dict->setObject(b, "k");
    EXPECT_EQ(1u, a->getReferenceCount());
    EXPECT_EQ(2u, b->getReferenceCount());
    EXPECT_EQ(1u, dict->count());

    dict->removeObjectForKey("absent");
    dict->removeObjectForKey("k");
    EXPECT_EQ(1u, b->getReferenceCount());
    EXPECT_EQ(0u, dict->count());
    EXPECT_EQ(nullptr, dict->objectForKey("k"));
    // A null element is ignored.
    dict->removeObjectForElememt(nullptr);
}

TEST_F(LegacyDictionaryTest, InsertionOrderIsKeptAndUsedForRemoval)
{
    LegacyDictionary* dict = LegacyDictionary::create();
    for (const char* name : {"z", "a", "m", "b"}) {
        TrackedRef* obj = make(name);
        dict->setObject(obj, std::string("key_") + name);
    }
    // Replacing moves the key to the end of the order.
    dict->setObject(make("a2"), "key_a");
    EXPECT_EQ((std::vector<std::string>{"key_z", "key_m", "key_b", "key_a"}), keysInOrder(dict));

    // allKeys follows the same stored order and gives LegacyString keys for a string-keyed
    // dictionary.
    LegacyArray* keys = dict->allKeys();
    ASSERT_EQ(4, keys->count());
    EXPECT_STREQ("key_z", static_cast<LegacyString*>(keys->getObjectAtIndex(0))->getCString());

    // After these releases only the dictionary holds the values. a was already released when it
    // was replaced, so only its name is logged.
    for (TrackedRef* obj : owned) {
        obj->release();
    }
    owned.clear();
    EXPECT_EQ(std::vector<std::string>{"a"}, destroyed);
    dict->removeAllObjects();
    // removeAllObjects releases values in stored order, first to last, which is the reverse of
    // LegacyArray's last-to-first. The key kind stays STRING_KEY afterwards.
    EXPECT_EQ((std::vector<std::string>{"a", "z", "m", "b", "a2"}), destroyed);
    EXPECT_EQ(LegacyDictionary::DictType::STRING_KEY, dict->getDictType());
}

TEST_F(LegacyDictionaryTest, IntegerKeysAndMixedKindsAreIgnored)
{
    TrackedRef* a = make("a");
    TrackedRef* b = make("b");
    LegacyDictionary* dict = LegacyDictionary::create();
    // intptr_t arguments select the integer-key overloads, so the first call fixes the kind as
    // INT_KEY. Negative keys work as well.
    dict->setObject(a, intptr_t(7));
    dict->setObject(b, intptr_t(-3));
    EXPECT_EQ(LegacyDictionary::DictType::INT_KEY, dict->getDictType());
    EXPECT_EQ(a, dict->objectForKey(intptr_t(7)));
    EXPECT_EQ(b, dict->objectForKey(intptr_t(-3)));
    EXPECT_EQ(nullptr, dict->objectForKey(intptr_t(8)));
    EXPECT_EQ((std::vector<std::string>{"7", "-3"}), keysInOrder(dict));

    // A string key on an integer-keyed dictionary changes nothing.
    ::testing::internal::CaptureStdout();
    // On an integer-keyed dictionary the string-key setObject prints a message to stdout and
    // stores nothing, so a's count stays at 2.
    dict->setObject(a, "7");
    EXPECT_EQ(nullptr, dict->objectForKey("7"));
    dict->removeObjectForKey("7");
    const std::string logged = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, logged.find("__Dictionary: setObject with a string key"));
    EXPECT_EQ(2u, dict->count());
    EXPECT_EQ(2u, a->getReferenceCount());

    LegacyArray* keys = dict->allKeys();
    ASSERT_EQ(2, keys->count());
    // allKeys returns integer keys as LegacyInteger values, in insertion order.
    EXPECT_EQ(7, static_cast<LegacyInteger*>(keys->getObjectAtIndex(0))->getValue());

    dict->removeObjectForKey(intptr_t(7));
    EXPECT_EQ(1u, a->getReferenceCount());
}

TEST_F(LegacyDictionaryTest, LongKeysKeepTheirLastCharacters)
{
    TrackedRef* a = make("a");
    TrackedRef* b = make("b");
    const std::string head(44, 'h');
    const std::string tail(256, 't');
    const std::string longKey = head + tail;
    LegacyDictionary* dict = LegacyDictionary::create();
    // The key is 44 + 256 = 300 characters. The test expects the entry to be stored under its
    // final 256 characters, so the full key misses and the tail finds it.
    dict->setObject(a, longKey);
    EXPECT_EQ(nullptr, dict->objectForKey(longKey));
    EXPECT_EQ(a, dict->objectForKey(tail));

    // Setting again under the same long key replaces the entry rather than
    // adding a second element under the same stored key.
    dict->setObject(b, longKey);
    EXPECT_EQ(1u, dict->count());
    EXPECT_EQ(b, dict->objectForKey(tail));
    // The replacement released a, leaving only the fixture's reference.
    EXPECT_EQ(1u, a->getReferenceCount());
}

TEST_F(LegacyDictionaryTest, CloneCopiesClonableObjects)
{
    LegacyDictionary* dict = LegacyDictionary::create();
    dict->setObject(LegacyString::create("v"), "s");
    dict->setObject(make("plain"), "p");
    dict->setObject(LegacyInteger::create(5), "i");
    // clone skips values that cannot be cloned, so the TrackedRef under "p" is absent, while "s"
    // and "i" keep their order.
    LegacyDictionary* copy = dict->clone();
    EXPECT_EQ(2u, copy->count());
    auto* s = dynamic_cast<LegacyString*>(copy->objectForKey("s"));
    ASSERT_NE(nullptr, s);
    EXPECT_NE(dict->objectForKey("s"), s);
    EXPECT_STREQ("v", s->getCString());
    EXPECT_EQ(nullptr, copy->objectForKey("p"));
    EXPECT_EQ((std::vector<std::string>{"s", "i"}), keysInOrder(copy));

    LegacyDictionary* ints = LegacyDictionary::create();
    ints->setObject(LegacyInteger::create(1), intptr_t(10));
    // createWithDictionary also copies integer-keyed entries.
    LegacyDictionary* intCopy = LegacyDictionary::createWithDictionary(ints);
    ASSERT_NE(nullptr, intCopy->objectForKey(intptr_t(10)));
    // Cloning an empty dictionary gives an empty dictionary.
    EXPECT_EQ(0u, LegacyDictionary::create()->clone()->count());
}

} // namespace
} // namespace kiln
