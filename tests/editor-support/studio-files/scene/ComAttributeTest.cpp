/*
 * Checks the attribute component's typed key-value store: values set in code win over values read
 * from a JSON file, a key present as null reads as the accessor's zero value, and an absent key
 * gives the caller's default. It also checks that a failed parse of a bad or missing file leaves
 * none of the earlier file's data behind. Finally it checks that serialize accepts only an entry
 * with a classname and a fileData of resourceType 0 that points at a readable file, naming the
 * component from "name" or else from the class name.
 */
#include "editor-support/studio-files/scene/ComAttribute.h"

#include <gtest/gtest.h>

#include "editor-support/studio-files/scene/SerializeData.h"
#include "support/SpriteFixtures.h"

namespace kilnstudio {
namespace {

TEST(ComAttributeTest, SetValuesComeBeforeTheFileAndMissingKeysGiveTheDefault) {
    kiln::test::TempFolder folder;
    const std::string file = folder.file("hero.json");
    kiln::test::writeText(file, R"({"hp": 40, "speed": 2.5, "alive": true, "title": "knight", "empty": null})");

    ComAttribute* attribute = ComAttribute::create();
    EXPECT_EQ(attribute->getName(), "CCComAttribute");
    // Nothing is stored before the first parse, so the caller's default 7 comes back.
    EXPECT_EQ(attribute->getInt("hp", 7), 7);
    ASSERT_TRUE(attribute->parse(file));

    EXPECT_EQ(attribute->getInt("hp", 7), 40);
    EXPECT_FLOAT_EQ(attribute->getFloat("speed", 9.0f), 2.5f);
    EXPECT_TRUE(attribute->getBool("alive", false));
    EXPECT_EQ(attribute->getString("title", "x"), "knight");
    // A member holding null is present: it reads as the accessor's zero value.
    EXPECT_EQ(attribute->getString("empty", "fallback"), "");
    EXPECT_EQ(attribute->getInt("empty", 5), 0);
    // Absent from both: the caller's default.
    EXPECT_EQ(attribute->getInt("mana", 11), 11);
    EXPECT_EQ(attribute->getString("mana", "none"), "none");

    attribute->setInt("hp", 99);
    // "mana" is in neither the file nor the earlier sets, so setFloat adds a new key rather than
    // only overriding one.
    attribute->setFloat("mana", 1.5f);
    attribute->setBool("alive", false);
    attribute->setString("title", "queen");
    // The set value 99 wins over the file's 40 for the same key.
    EXPECT_EQ(attribute->getInt("hp", 0), 99);
    EXPECT_FLOAT_EQ(attribute->getFloat("mana", 0.0f), 1.5f);
    EXPECT_FALSE(attribute->getBool("alive", true));
    EXPECT_EQ(attribute->getString("title", ""), "queen");
    // A set value reads through the other kinds' conversions.
    EXPECT_EQ(attribute->getString("hp", ""), "99");
}

TEST(ComAttributeTest, AFailedParseDropsTheFormerFile) {
    kiln::test::TempFolder folder;
    kiln::test::writeText(folder.file("good.json"), R"({"hp": 40})");
    kiln::test::writeText(folder.file("bad.json"), R"({"hp": )");

    ComAttribute* attribute = ComAttribute::create();
    ASSERT_TRUE(attribute->parse(folder.file("good.json")));
    // After the good file loaded hp as 40, a failed parse must not keep it: hp then reads the
    // default 3.
    EXPECT_FALSE(attribute->parse(folder.file("bad.json")));
    EXPECT_EQ(attribute->getInt("hp", 3), 3);
    // A missing file fails the same way and leaves the store empty.
    EXPECT_FALSE(attribute->parse(folder.file("missing.json")));
    EXPECT_EQ(attribute->getInt("hp", 3), 3);
}

TEST(ComAttributeTest, SerializeReadsTheEntryAndItsFile) {
    kiln::test::TempFolder folder;
    kiln::test::writeText(folder.file("stats.json"), R"({"level": 3})");
    const std::string path = folder.file("stats.json");

    struct Case {
        const char* entry;
        bool ok;
        const char* name;
    };
    const std::string named = R"({"classname":"CCComAttribute","name":"stats","fileData":{"path":")" + path +
                              R"(","resourceType":0}})";
    const std::string unnamed = R"({"classname":"CCComAttribute","fileData":{"path":")" + path +
                                R"(","resourceType":0}})";
    const std::string otherType = R"({"classname":"CCComAttribute","fileData":{"path":")" + path +
                                  R"(","resourceType":1}})";
    const std::string noType = R"({"classname":"CCComAttribute","fileData":{"path":")" + path + R"("}})";
    // Only the first two entries succeed; a resourceType of 1, no resourceType, a null fileData,
    // no classname, or a path to no file each make serialize return false.
    const Case cases[] = {
        {named.c_str(), true, "stats"},
        {unnamed.c_str(), true, "CCComAttribute"},
        {otherType.c_str(), false, nullptr},
        {noType.c_str(), false, nullptr},
        {R"({"classname":"CCComAttribute","fileData":null})", false, nullptr},
        {R"({"fileData":{"path":"x.json","resourceType":0}})", false, nullptr},
        {R"({"classname":"CCComAttribute","fileData":{"path":"nowhere.json","resourceType":0}})", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        rapidjson::Document doc;
        doc.Parse(c.entry);
        ASSERT_FALSE(doc.HasParseError());
        SerializeData data;
        // SerializeData only points at the parsed document, so doc must live until serialize
        // returns.
        data._rData = &doc;
        ComAttribute* attribute = ComAttribute::create();
        EXPECT_EQ(attribute->serialize(&data), c.ok);
        if (c.ok) {
            EXPECT_EQ(attribute->getName(), c.name);
            // Reading level 3 shows serialize parsed the referenced file, not just the entry.
            EXPECT_EQ(attribute->getInt("level", 0), 3);
        }
    }
    // A null data pointer is refused rather than read.
    EXPECT_FALSE(ComAttribute::create()->serialize(nullptr));
}

} // namespace
} // namespace kilnstudio
