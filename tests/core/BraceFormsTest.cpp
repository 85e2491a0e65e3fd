/*
 * Tests the brace-form parsers: splitWithForm, which pulls two comma-separated parts out of a
 * single {a,b} pair, and the point, size and rect readers built on that form. Tables record which
 * shapes are accepted and what comes back for each. A seeded run over random brace text checks
 * that every call returns and that a split yields either two parts or none.
 */
#include <gtest/gtest.h>

#include "core/BraceForms.h"
#include "core/Geometry.h"
#include "core/math/Vec2.h"

#include <random>
#include <string>
#include <vector>

namespace kiln {
namespace {

// Spaces inside the parts are kept and text outside the braces is ignored; a third or missing
// part, an empty part, reversed, unclosed or nested braces are all refused.
TEST(BraceFormsTest, SplitWithForm)
{
    struct Case {
        std::string text;
        bool ok;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"{1.5,2}", true, {"1.5", "2"}},
        {"{ 3 , 4 }", true, {" 3 ", " 4 "}},
        {"pre{a,b}post", true, {"a", "b"}},
        {"", false, {}},
        {"{1,2,3}", false, {}},
        {"{1}", false, {}},
        {"{,2}", false, {}},
        {"{1,}", false, {}},
        {"{}", false, {}},
        {"}1,2{", false, {}},
        {"{1,2", false, {}},
        {"{{1,2}}", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> parts;
        // parts starts empty and must stay empty on failure.
        EXPECT_EQ(c.ok, splitWithForm(c.text, parts)) << c.text;
        EXPECT_EQ(c.parts, parts) << c.text;
    }
}

TEST(BraceFormsTest, PointsAndSizes)
{
    struct Case {
        std::string text;
        float x;
        float y;
    };
    // A part that is not a number reads as 0 while the form is still accepted, and the first part
    // is rounded to float precision.
    const Case cases[] = {
        {"{1.5,2}", 1.5f, 2.0f},
        {"{ 3 , 4 }", 3.0f, 4.0f},
        {"at {-1,0.25} here", -1.0f, 0.25f},
        {"{0.123456789,x}", 0.1234567f, 0.0f},
        {"{1,2,3}", 0, 0},
        {"{1}", 0, 0},
        {"{,2}", 0, 0},
        {"{}", 0, 0},
        {"}1,2{", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        const Vec2 p = PointFromString(c.text);
        EXPECT_FLOAT_EQ(c.x, p.x) << c.text;
        EXPECT_FLOAT_EQ(c.y, p.y) << c.text;
        // Sizes use the same parsing, so width and height match x and y in every case.
        const Size s = SizeFromString(c.text);
        EXPECT_FLOAT_EQ(c.x, s.width) << c.text;
        EXPECT_FLOAT_EQ(c.y, s.height) << c.text;
    }
}

TEST(BraceFormsTest, Rectangles)
{
    struct Case {
        std::string text;
        Rect rect;
    };
    // A rect needs {{x,y},{w,h}}: a missing brace or comma, a wrong part count or an unmatched
    // outer brace gives Rect::ZERO.
    const Case cases[] = {
        {"{{1,2},{3,4}}", Rect(1, 2, 3, 4)},
        {"{{ 1.5 , -2 }, { 30 , 40 }}", Rect(1.5f, -2, 30, 40)},
        {"{{1,2},{3,4}", Rect::ZERO},
        {"{{1,2},{3}}", Rect::ZERO},
        {"{{1,2}{3,4}}", Rect::ZERO},
        {"{{1,2,3},{3,4}}", Rect::ZERO},
        {"{1,2},{3,4}}", Rect::ZERO},
        {"", Rect::ZERO},
        {"}}}{", Rect::ZERO},
    };
    for (const Case& c : cases) {
        const Rect r = RectFromString(c.text);
        EXPECT_FLOAT_EQ(c.rect.origin.x, r.origin.x) << c.text;
        EXPECT_FLOAT_EQ(c.rect.origin.y, r.origin.y) << c.text;
        EXPECT_FLOAT_EQ(c.rect.size.width, r.size.width) << c.text;
        EXPECT_FLOAT_EQ(c.rect.size.height, r.size.height) << c.text;
    }
}

TEST(BraceFormsTest, ArbitraryBraceTextNeverCrashes)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> len(0, 16);
    // Only braces, commas, digits, points, spaces and minus signs, so most strings come close to
    // the accepted forms.
    const char pool[] = "{},1. -";
    std::uniform_int_distribution<size_t> pick(0, sizeof(pool) - 2);
    for (int i = 0; i < 5000; ++i) {
        std::string text;
        const int n = len(rng);
        for (int k = 0; k < n; ++k) {
            text.push_back(pool[pick(rng)]);
        }
        std::vector<std::string> parts;
        const bool ok = splitWithForm(text, parts);
        // A split is all or nothing: two parts or none.
        EXPECT_EQ(ok ? 2u : 0u, parts.size()) << text;
        PointFromString(text);
        SizeFromString(text);
        RectFromString(text);
    }
}

} // namespace
} // namespace kiln
