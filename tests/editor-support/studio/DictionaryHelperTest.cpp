/*
 * Checks the DictionaryHelper singleton's JSON accessors. Value reads answer the caller's default
 * when a member is missing, null, or of another kind, or when the root is not an object. Arrays
 * are read with bounds on the index, sub-dictionary lookups answer a null value when nothing is
 * found, and the existence checks are tested separately from the value reads. It ends by
 * destroying the instance and getting it again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <rapidjson/document.h>

#include "editor-support/studio/DictionaryHelper.h"

namespace kiln {
namespace {

using kilnstudio::DictionaryHelper;

// Parse errors are reported against the text, and the document is returned by value so callers own
// it.
rapidjson::Document parse(const char* text) {
    rapidjson::Document doc;
    doc.Parse(text);
    EXPECT_FALSE(doc.HasParseError()) << text;
    return doc;
}

const char* const kDoc =
    R"({"i": 7, "f": 2.5, "big": 1e12, "t": true, "one": 1, "s": "text", "n": null,
        "list": [1.5, null, "x", {"k": 3}], "obj": {"k": 4}})";

TEST(DictionaryHelperTest, ValueAccessorsAnswerTheDefaultForMissingNullOrOtherKinds) {
    DictionaryHelper* h = DictionaryHelper::getInstance();
    rapidjson::Document doc = parse(kDoc);
    // A default-constructed rapidjson value is null, standing for a root that is not an object.
    const rapidjson::Value nullRoot;

    struct IntCase {
        const rapidjson::Value* root;
        const char* key;
        int expected;
    };
    // The float 2.5 reads as 2, and 1e12, which is beyond int, reads as 2147483647, the largest
    // int.
    const IntCase ints[] = {
        {&doc, "i", 7},     {&doc, "missing", -1}, {&doc, "n", -1},   {&nullRoot, "i", -1},
        {&doc, "s", -1},    {&doc, "f", 2},        {&doc, "big", 2147483647},
    };
    for (const IntCase& c : ints) {
        EXPECT_EQ(h->getIntValue_json(*c.root, c.key, -1), c.expected) << c.key;
    }

    // An integer member reads as a float (7 gives 7.0), while null and string members give the
    // default 9.
    EXPECT_FLOAT_EQ(h->getFloatValue_json(doc, "f", 9), 2.5f);
    EXPECT_FLOAT_EQ(h->getFloatValue_json(doc, "i", 9), 7.0f);
    EXPECT_FLOAT_EQ(h->getFloatValue_json(doc, "n", 9), 9.0f);
    EXPECT_FLOAT_EQ(h->getFloatValue_json(doc, "s", 9), 9.0f);

    // Only the literal true is true; a present number 1 is false.
    EXPECT_TRUE(h->getBooleanValue_json(doc, "t", false));
    // The number 1 counts as present but not true, so the default true is not used.
    EXPECT_FALSE(h->getBooleanValue_json(doc, "one", true));
    EXPECT_TRUE(h->getBooleanValue_json(doc, "missing", true));
    EXPECT_TRUE(h->getBooleanValue_json(doc, "n", true));

    EXPECT_STREQ(h->getStringValue_json(doc, "s", "d"), "text");
    EXPECT_STREQ(h->getStringValue_json(doc, "i", "d"), "d");
    // With no default given, a missing string reads as null.
    EXPECT_EQ(h->getStringValue_json(doc, "missing"), nullptr);

    EXPECT_EQ(h->getArrayCount_json(doc, "list", -1), 4);
    EXPECT_EQ(h->getArrayCount_json(doc, "missing", -1), -1);
    // A string member is not an array, so the count falls back to -1.
    EXPECT_EQ(h->getArrayCount_json(doc, "s", -1), -1);

    EXPECT_FLOAT_EQ(h->getFloatValueFromArray_json(doc, "list", 0, 9), 1.5f);
    EXPECT_FLOAT_EQ(h->getFloatValueFromArray_json(doc, "list", 1, 9), 9.0f);  // null element
    // Index 99 is past the four elements, so the default is returned.
    EXPECT_FLOAT_EQ(h->getFloatValueFromArray_json(doc, "list", 99, 9), 9.0f);
    EXPECT_STREQ(h->getStringValueFromArray_json(doc, "list", 2, "d"), "x");
    // Element 0 is the number 1.5, so the string reader answers the default.
    EXPECT_STREQ(h->getStringValueFromArray_json(doc, "list", 0, "d"), "d");
}

TEST(DictionaryHelperTest, SubDictionariesAndExistence) {
    DictionaryHelper* h = DictionaryHelper::getInstance();
    rapidjson::Document doc = parse(kDoc);

    // The sub-dictionary is passed straight into another accessor, which reads "k" from it.
    EXPECT_EQ(h->getIntValue_json(h->getSubDictionary_json(doc, "obj"), "k"), 4);
    EXPECT_TRUE(h->getSubDictionary_json(doc, "missing").IsNull());
    // With an index the lookup takes that array element, here the object {"k": 3}.
    EXPECT_EQ(h->getIntValue_json(h->getSubDictionary_json(doc, "list", 3), "k"), 3);
    EXPECT_EQ(h->getIntValue_json(h->getDictionaryFromArray_json(doc, "list", 3), "k"), 3);
    // A stray index reads as null rather than past the array.
    EXPECT_TRUE(h->getSubDictionary_json(doc, "list", 10).IsNull());

    // A member holding null exists, although the value accessors skip it.
    EXPECT_TRUE(h->checkObjectExist_json(doc, "n"));
    EXPECT_FALSE(h->checkObjectExist_json(doc, "missing"));
    // With no key the check asks whether the value itself is present, which a parsed object is.
    EXPECT_TRUE(h->checkObjectExist_json(doc));
    EXPECT_FALSE(h->checkObjectExist_json(h->getSubDictionary_json(doc, "missing")));

    const rapidjson::Value& list = h->getSubDictionary_json(doc, "list");
    struct IndexCase {
        const rapidjson::Value* root;
        int index;
        bool expected;
    };
    const IndexCase indexes[] = {
        {&list, 0, true}, {&list, 3, true}, {&list, -1, false}, {&list, 4, false}, {&doc, 0, false},
    };
    for (const IndexCase& c : indexes) {
        EXPECT_EQ(h->checkObjectExist_json(*c.root, c.index), c.expected) << c.index;
    }

    // After destroyInstance a further getInstance still gives an instance, so the singleton is
    // created again on demand.
    DictionaryHelper::destroyInstance();
    EXPECT_NE(DictionaryHelper::getInstance(), nullptr);
}

} // namespace
} // namespace kiln
