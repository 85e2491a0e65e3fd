/*
 * Checks the bracket counter and the depth-guarded JSON parse calls. The counter tracks the
 * deepest nesting of objects and arrays, ignoring brackets inside strings. parseJson and
 * parseJsonInPlace accept text nested exactly kJsonMaxDepth deep, refuse text one level deeper and
 * log the refusal. A failure also shows through the document's own parse-error flag.
 */
#include "core/JsonParsing.h"

#include <gtest/gtest.h>

#include <string>

#include "support/LogCapture.h"

namespace kiln {
namespace {

// Builds depth openers followed by as many closers, so nested(2) gives "[[]]". The object form
// "{\"k\":[" opens two levels per repeat, so kJsonMaxDepth / 2 repeats reach exactly the limit.
std::string nested(size_t depth, const char* open = "[", const char* close = "]") {
    std::string text;
    for (size_t i = 0; i < depth; ++i) {
        text += open;
    }
    for (size_t i = 0; i < depth; ++i) {
        text += close;
    }
    return text;
}

TEST(JsonParsingTest, NestingDepthCountsBracketsOutsideStrings) {
    struct Case {
        std::string text;
        size_t depth;
    } cases[] = {
        {"", 0},
        {"1", 0},
        {"[]", 1},
        {R"({"a": [1, {"b": []}]})", 4},
        {R"(["[[[", "{{"])", 1},
        {R"(["\"[[", "\\", []])", 2},  // escaped quotes and backslashes
        {"]]]]][", 1},                 // stray closers count nothing
        {nested(40), 40},
    };
    for (const Case& c : cases) {
        // Brackets inside strings are skipped, even after an escaped quote or an escaped
        // backslash. Closers that would take the depth below zero are dropped, so "]]]]][" still
        // reaches 1.
        EXPECT_EQ(jsonNestingDepth(c.text.data(), c.text.size()), c.depth) << c.text;
    }
    // Counting stops just past the limit.
    const std::string deep = nested(5000);
    EXPECT_EQ(jsonNestingDepth(deep.data(), deep.size(), 10), 11u);
}

TEST(JsonParsingTest, ParsesUpToTheDepthLimitAndRefusesDeeperText) {
    test::LogCapture log;
    struct Case {
        std::string text;
        bool parses;
    } cases[] = {
        {nested(kJsonMaxDepth), true},
        {nested(kJsonMaxDepth / 2, "{\"k\":[", "]}"), true},
        {nested(kJsonMaxDepth + 1), false},
        {std::string(150000, '['), false},   // unterminated, far too deep
        {std::string(150000, '{'), false},
        {"\xEF\xBB\xBF{\"bom\": 1}", true},  // the mark some editors write
        {"{\"a\": 1", false},
        {"", false},
    };
    for (const Case& c : cases) {
        rapidjson::Document document;
        EXPECT_EQ(parseJson(document, c.text, "JsonParsingTest"), c.parses) << c.text.substr(0, 40);
        // Callers that ask the document itself see the failure too.
        EXPECT_EQ(document.HasParseError(), !c.parses) << c.text.substr(0, 40);
    }
    // Only the three cases deeper than the limit log the refusal. The unterminated object and the
    // empty text fail without that message.
    EXPECT_EQ(log.count("JsonParsingTest: JSON nested deeper than 1024 levels is refused"), 3);

    rapidjson::Document document;
    // A null text pointer is refused rather than parsed.
    EXPECT_FALSE(parseJson(document, static_cast<const char*>(nullptr), "JsonParsingTest"));
    ASSERT_TRUE(parseJson(document, "{\"text\": \"x\"}", "JsonParsingTest"));
    EXPECT_STREQ(document["text"].GetString(), "x");

    std::string inPlace = "\xEF\xBB\xBF[\"y\"]";
    // The in-place variant accepts the same leading mark and enforces the same depth limit on the
    // caller's writable buffer.
    ASSERT_TRUE(parseJsonInPlace(document, inPlace.data(), "JsonParsingTest"));
    EXPECT_STREQ(document[0].GetString(), "y");
    std::string tooDeep = nested(kJsonMaxDepth + 1);
    EXPECT_FALSE(parseJsonInPlace(document, tooDeep.data(), "JsonParsingTest"));
}

} // namespace
} // namespace kiln
