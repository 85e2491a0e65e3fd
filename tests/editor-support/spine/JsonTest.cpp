/*
 * Tests the JSON reader: which node kinds and fields it builds, case-insensitive lookups through
 * the typed getters, escape decoding to UTF-8, where failures are reported, the nesting limit and
 * number clamping. ParsedJson keeps its own copy of the text, parses it on construction and
 * disposes the tree on destruction. Json_getError takes no argument, so it reports the most recent
 * failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "editor-support/spine/Json.h"

namespace spine {
namespace {

struct ParsedJson {
    // text is declared before root, so it is built first and root parses the member's characters;
    // swapping the two fields would parse a string not yet constructed.
    explicit ParsedJson(const std::string& text) : text(text), root(Json_create(this->text.c_str())) {}
    ~ParsedJson() { Json_dispose(root); }
    ParsedJson(const ParsedJson&) = delete;
    ParsedJson& operator=(const ParsedJson&) = delete;

    // The text from where parsing failed.
    std::string errorAt() const { return Json_getError() ? Json_getError() : "(none)"; }

    std::string text;
    Json* root;
};

TEST(JsonTest, ValuesOfEveryKind) {
    // Text after the closing brace is not read, and the nine members give root->size 9.
    ParsedJson json(R"(  {"t": true, "f": false, "n": null, "i": -12.75, "e": 2.5e2, "s": "a\tb",
        "a": [], "o": {}, "list": [1, [2], {"k": 3}]} trailing text is ignored)");
    ASSERT_NE(json.root, nullptr) << json.errorAt();
    EXPECT_EQ(json.root->type, Json_Object);
    EXPECT_EQ(json.root->size, 9);

    const Json* t = Json_getItem(json.root, "t");
    EXPECT_EQ(t->type, Json_True);
    EXPECT_EQ(t->valueInt, 1);
    EXPECT_EQ(t->valueFloat, 0);
    EXPECT_EQ(Json_getItem(json.root, "f")->type, Json_False);
    EXPECT_EQ(Json_getItem(json.root, "n")->type, Json_NULL);

    const Json* i = Json_getItem(json.root, "i");
    EXPECT_EQ(i->type, Json_Number);
    EXPECT_FLOAT_EQ(i->valueFloat, -12.75f);
    EXPECT_EQ(i->valueInt, -12) << "truncated toward zero";
    EXPECT_FLOAT_EQ(Json_getFloat(json.root, "e", 0), 250);

    EXPECT_STREQ(Json_getString(json.root, "s", nullptr), "a\tb");
    const Json* empty = Json_getItem(json.root, "a");
    EXPECT_EQ(empty->type, Json_Array);
    EXPECT_EQ(empty->size, 0);
    EXPECT_EQ(empty->child, nullptr);
    EXPECT_EQ(Json_getItem(json.root, "o")->type, Json_Object);

    const Json* list = Json_getItem(json.root, "list");
    ASSERT_EQ(list->size, 3);
    EXPECT_EQ(list->child->valueInt, 1);
    EXPECT_EQ(list->child->name, nullptr);
    EXPECT_EQ(list->child->next->type, Json_Array);
    // The getters also work on an array element that is itself an object, here the third item of
    // list.
    EXPECT_EQ(Json_getInt(list->child->next->next, "k", 0), 3);
}

// Keys compare without regard to case. A present key of the wrong kind reads as null or 0 rather
// than the default, and true reads as int 1 but float 0, as its valueInt and valueFloat hold.
TEST(JsonTest, LookupsIgnoreCaseAndReadOtherKindsAsNullOrZero) {
    ParsedJson json(R"({"ScaleX": 2, "name": 5, "flag": true, "text": "x"})");
    ASSERT_NE(json.root, nullptr);
    EXPECT_FLOAT_EQ(Json_getFloat(json.root, "scalex", 1), 2);
    EXPECT_FLOAT_EQ(Json_getFloat(json.root, "SCALEX", 1), 2);
    // Absent keys give the default; present ones of another kind do not.
    EXPECT_STREQ(Json_getString(json.root, "missing", "dflt"), "dflt");
    EXPECT_EQ(Json_getString(json.root, "name", "dflt"), nullptr);
    EXPECT_EQ(Json_getInt(json.root, "text", 7), 0);
    EXPECT_EQ(Json_getInt(json.root, "flag", 7), 1);
    EXPECT_FLOAT_EQ(Json_getFloat(json.root, "flag", 7), 0);
    EXPECT_EQ(Json_getItem(json.root, nullptr), nullptr);
    EXPECT_EQ(Json_getItem(nullptr, "x"), nullptr);
}

TEST(JsonTest, StringEscapesDecodeToUtf8) {
    struct Case {
        const char* text;
        std::string value;
    };
    // Each case is a lone string as the whole document; zero code units and surrogates that cannot
    // form a pair are dropped, and a string cut off by the end of the text still parses with what
    // came before.
    const Case cases[] = {
        {R"("caf\u00e9")", "caf\xC3\xA9"},
        {R"("\u20AC")", "\xE2\x82\xAC"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("a\u0000b")", "ab"},           // a zero code unit produces nothing
        {R"("a\udc00b")", "ab"},           // a lone low surrogate too
        {R"("a\ud83db")", "ab"},           // a high surrogate without its pair
        {R"("a\ud83d\u0041b")", "ab"},     // or with something else after it
        {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
        {R"("\"\\\/\q")", "\"\\/q"},       // any other escaped character is itself
        {R"("\u41 x")", "A x"},            // fewer digits end the escape early
        {"\"unterminated", "unterminated"},
        {"\"cut \\", "cut "},               // the text ends inside an escape
        {"\"cut \\u00", "cut "},
        {"\"pair \\ud83d\\", "pair "},
    };
    for (const Case& c : cases) {
        ParsedJson json(c.text);
        ASSERT_NE(json.root, nullptr) << c.text;
        EXPECT_EQ(json.root->type, Json_String) << c.text;
        EXPECT_EQ(std::string(json.root->valueString), c.value) << c.text;
    }
}

TEST(JsonTest, FailuresStopWhereTheTextGoesWrong) {
    struct Case {
        const char* text;
        const char* errorAt;
    };
    // errorAt is the rest of the text from the first character the parser rejects, or empty when
    // the text ran out first, as with an unclosed object or blank input.
    const Case cases[] = {
        {"[1, 2,]", "]"},
        {"[1 2]", "2]"},
        {"{\"a\" 1}", "1}"},
        {"{\"a\": 1,}", "}"},
        {"{a: 1}", "a: 1}"},
        {"{\"a\": 1", ""},
        {"[tru]", "tru]"},
        {"nul", "nul"},
        {"-", "-"},
        {"+1", "+1"},
        {"", ""},
        {"   ", ""},
        {"{\"key", ""},
    };
    for (const Case& c : cases) {
        ParsedJson json(c.text);
        EXPECT_EQ(json.root, nullptr) << c.text;
        EXPECT_EQ(json.errorAt(), c.errorAt) << c.text;
    }
    // A null pointer gives null rather than being read.
    EXPECT_EQ(Json_create(nullptr), nullptr);
}

TEST(JsonTest, DeepNestingFailsInsteadOfExhaustingTheStack) {
    // A hundred thousand levels must give null; the limit lies somewhere between the 50 levels of
    // the second case and this.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    ParsedJson tooDeep(deep);
    EXPECT_EQ(tooDeep.root, nullptr);

    const std::string fine = std::string(50, '[') + "1" + std::string(50, ']');
    ParsedJson nested(fine);
    EXPECT_NE(nested.root, nullptr);
}

TEST(JsonTest, HugeNumbersStayInRange) {
    // 1e300 overflows float, so valueFloat is above 3e38, and each integer view clamps into int
    // range: INT_MAX, INT_MIN, INT_MAX for 3000000000, and 0 for the accepted -nan.
    ParsedJson json("[1e300, -1e300, 3000000000, -nan]");
    ASSERT_NE(json.root, nullptr);
    const Json* v = json.root->child;
    EXPECT_EQ(v->valueInt, 2147483647);
    EXPECT_TRUE(v->valueFloat > 3e38f);
    EXPECT_EQ(v->next->valueInt, -2147483647 - 1);
    EXPECT_EQ(v->next->next->valueInt, 2147483647);
    EXPECT_EQ(v->next->next->next->valueInt, 0) << "NaN reads as integer 0";
}

} // namespace
} // namespace spine
