/*
 * Checks how the default CCNode loader turns .ccbi properties into node state. Each case writes a
 * tiny document with CcbiWriter and reads it through a ReaderHolder into a 480 by 320 container.
 * Position and size cases vary the unit type and the global resolution scale, which
 * ResolutionScale sets for one loop pass. The base-handler table pairs a property's type, name,
 * platform byte and value writer with a check on the node or on the loader's custom properties,
 * plus an expected log line. Each case builds its own pool, reader and loader library.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor-support/builder/support/BuilderTestSupport.h"
#include "editor-support/builder/support/CcbiWriter.h"
#include "support/LogCapture.h"

#include "editor-support/builder/CCBAnimationManager.h"
#include "editor-support/builder/CCBReader.h"
#include "editor-support/builder/NodeLoader.h"
#include "scene/Node.h"

namespace kiln {
namespace {

using kilnbuilder::CCBReader;
using test::CcbiWriter;
using test::LogCapture;
using test::ReaderHolder;
using PT = CCBReader::PropertyType;

// Property types go into the stream as their enum's integer value, which CcbiWriter::prop takes as
// an int.
int pt(PT type) { return static_cast<int>(type); }

// Restores the resolution scale a test changed.
struct ResolutionScale {
    // The scale is global to CCBReader, so it holds for every read until this object dies; the
    // destructor puts back 1.0, not whatever was set before.
    explicit ResolutionScale(float scale) { CCBReader::setResolutionScale(scale); }
    ~ResolutionScale() { CCBReader::setResolutionScale(1.0f); }
};

// A document of one root node (read in a 480 by 320 container) holding the
// properties `write` puts down.
template <typename Write>
std::vector<uint8_t> rootWith(int count, Write write) {
    CcbiWriter w;
    // The count tells the reader how many properties follow, so it must match what `write` puts
    // down; the root then ends with zero children.
    w.noSequences().node("CCNode").props(static_cast<uint32_t>(count), 0);
    write(w);
    w.children(0);
    return w.bytes();
}

TEST(NodeLoaderProperties, PositionTypesPlaceThePointInTheContainer) {
    struct Case {
        float x, y;
        int type;
        float scale;
        Vec2 expected;
    };
    // Against 480 by 320: type 1 keeps x and measures y from the top (320 − 20 = 300), type 2 does
    // so for both (480 − 10 = 470), type 3 only for x, type 4 takes percents (50 % of 480 = 240,
    // 25 % of 320 = 80), type 5 multiplies by the resolution scale (10 × 2 = 20), and the unknown
    // type 9 yields the origin.
    const Case cases[] = {
        {10, 20, 0, 1, Vec2(10, 20)},   {10, 20, 1, 1, Vec2(10, 300)},  {10, 20, 2, 1, Vec2(470, 300)},
        {10, 20, 3, 1, Vec2(470, 20)},  {50, 25, 4, 1, Vec2(240, 80)},  {33.3f, 0, 4, 1, Vec2(159, 0)},
        {10, 20, 5, 2, Vec2(20, 40)},   {10, 20, 9, 1, Vec2(0, 0)},
        // Percents of a damaged file past the int range stay whole floats.
        {1e30f, -1e30f, 4, 1, Vec2(std::trunc(480 * 1e30f / 100.0f), std::trunc(320 * -1e30f / 100.0f))},
    };
    for (const auto& c : cases) {
        // Declared inside the loop, so one case's scale is reset before the next case is read.
        ResolutionScale scale(c.scale);
        AutoreleasePool pool("ccbi");
        ReaderHolder holder;
        Node* node = holder.read(rootWith(1, [&](CcbiWriter& w) {
            w.prop(pt(PT::POSITION), "position").f(c.x).f(c.y).u(static_cast<uint32_t>(c.type));
        }));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getPosition(), c.expected) << "type " << c.type << " x " << c.x;
    }
    // Percent positions truncate: 33.3 % of a width of 100 is 33.
    EXPECT_EQ(kilnbuilder::getAbsolutePosition(Vec2(33.3f, 0), 4, Size(100, 100), "position"), Vec2(33, 0));
}

TEST(NodeLoaderProperties, SizeTypesAndTheUnknownOne) {
    struct Case {
        float w, h;
        int type;
        float scale;
        Size expected;
        bool logs;
    };
    // Size types against 480 by 320: 1 is a percent of both sides (50 % gives 240 by 160), 2 is
    // the container minus the value (480 − 80 = 400, 320 − 20 = 300), 3 and 4 take a percent of
    // only the width or only the height, 5 multiplies by the resolution scale, and the unknown 7
    // keeps the raw size but logs; 33.3 % of 480 truncates from 159.84 to 159.
    const Case cases[] = {
        {50, 50, 0, 1, Size(50, 50), false},   {50, 50, 1, 1, Size(240, 160), false},
        {80, 20, 2, 1, Size(400, 300), false}, {50, 50, 3, 1, Size(240, 50), false},
        {50, 50, 4, 1, Size(50, 160), false},  {50, 30, 5, 2, Size(100, 60), false},
        {50, 50, 7, 1, Size(50, 50), true},    {33.3f, 10, 1, 1, Size(159, 32), false},
        {1e30f, 1e30f, 1, 1, Size(std::trunc(480 * 1e30f / 100.0f), std::trunc(320 * 1e30f / 100.0f)), false},
    };
    for (const auto& c : cases) {
        ResolutionScale scale(c.scale);
        AutoreleasePool pool("ccbi");
        ReaderHolder holder;
        // A fresh capture per pass, so each case's log check sees only that case's read.
        LogCapture log;
        Node* node = holder.read(rootWith(1, [&](CcbiWriter& w) {
            w.prop(pt(PT::SIZE), "contentSize").f(c.w).f(c.h).u(static_cast<uint32_t>(c.type));
        }));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getContentSize(), c.expected) << "type " << c.type;
        EXPECT_EQ(log.contains("Unknown CCB type."), c.logs) << "type " << c.type;
    }
}

TEST(NodeLoaderProperties, ScaleLockWithTheResolutionScale) {
    // At scale 2, scale-lock type 1 turns the stored 0.5 into an applied 1.0.
    ResolutionScale scale(2);
    CcbiWriter w;
    w.noSequences().nodeHead("CCNode");
    w.u(1).u(0).u(1).str("scale").u(pt(PT::SCALE_LOCK)).u(0);  // animated, no keys
    w.props(1, 0).prop(pt(PT::SCALE_LOCK), "scale").f(0.5f).f(0.5f).u(1);
    w.children(0);
    AutoreleasePool pool("ccbi");
    ReaderHolder holder;
    Node* node = holder.read(w.bytes());
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 1.0f);
    // The base value is the triple as written (x, y, type), not the scaled result applied to the
    // node.
    EXPECT_EQ(holder.reader->getAnimationManager()->getBaseValue(node, "scale"),
              Value(ValueVector{Value(0.5f), Value(0.5f), Value(1)}));
}

TEST(NodeLoaderProperties, BaseHandlersApplyKnownNamesAndKeepOrReportOthers) {
    struct Case {
        const char* what;
        int type;
        const char* name;
        uint8_t platform;
        void (*value)(CcbiWriter&);
        bool (*check)(Node*, const ValueMap&);
        const char* line;  // expected log part, or null for none
    };
    // Names the loader knows set node state. Unknown names of float, integer, check and string
    // types land in the custom properties, and unknown names of other types only log. The
    // platform-2 visible case is read but not applied.
    const Case cases[] = {
        {"anchor point", pt(PT::POINT), "anchorPoint", 0, [](CcbiWriter& w) { w.f(0.5f).f(1); },
         [](Node* n, const ValueMap&) { return n->getAnchorPoint() == Vec2(0.5f, 1); }, nullptr},
        {"rotation", pt(PT::DEGREES), "rotation", 1, [](CcbiWriter& w) { w.f(30); },
         [](Node* n, const ValueMap&) { return n->getRotation() == 30; }, nullptr},
        {"rotationX", pt(PT::DEGREES), "rotationX", 0, [](CcbiWriter& w) { w.f(12); },
         [](Node* n, const ValueMap&) { return n->getRotationSkewX() == 12; }, nullptr},
        {"skew", pt(PT::FLOAT_XY), "skew", 0, [](CcbiWriter& w) { w.f(3).f(4); },
         [](Node* n, const ValueMap&) { return n->getSkewX() == 3 && n->getSkewY() == 4; }, nullptr},
        {"tag sets the tag", pt(PT::INTEGER), "tag", 0, [](CcbiWriter& w) { w.s(-7); },
         [](Node* n, const ValueMap& c) { return n->getTag() == -7 && c.empty(); }, nullptr},
        {"visible 0 hides", pt(PT::CHECK), "visible", 0, [](CcbiWriter& w) { w.byte(0); },
         [](Node* n, const ValueMap&) { return !n->isVisible(); }, nullptr},
        {"visible 7 shows", pt(PT::CHECK), "visible", 0, [](CcbiWriter& w) { w.byte(7); },
         [](Node* n, const ValueMap&) { return n->isVisible(); }, nullptr},
        {"other platforms are read, not applied", pt(PT::CHECK), "visible", 2, [](CcbiWriter& w) { w.byte(0); },
         [](Node* n, const ValueMap&) { return n->isVisible(); }, nullptr},
        {"ignore anchor", pt(PT::CHECK), "ignoreAnchorPointForPosition", 0, [](CcbiWriter& w) { w.byte(1); },
         [](Node* n, const ValueMap&) { return n->isIgnoreAnchorPointForPosition(); }, nullptr},
        {"custom float", pt(PT::FLOAT), "speed", 0, [](CcbiWriter& w) { w.fInt(3); },
         [](Node*, const ValueMap& c) { return c.at("speed") == Value(3.0f); }, nullptr},
        {"custom integer", pt(PT::INTEGER), "lives", 0, [](CcbiWriter& w) { w.s(3); },
         [](Node*, const ValueMap& c) { return c.at("lives") == Value(3); }, nullptr},
        {"custom boolean", pt(PT::CHECK), "boss", 0, [](CcbiWriter& w) { w.byte(1); },
         [](Node*, const ValueMap& c) { return c.at("boss") == Value(true); }, nullptr},
        {"custom string", pt(PT::STRING), "kind", 0, [](CcbiWriter& w) { w.str("orc"); },
         [](Node*, const ValueMap& c) { return c.at("kind") == Value("orc"); }, nullptr},
        {"unknown point", pt(PT::POINT), "wobble", 0, [](CcbiWriter& w) { w.f(1).f(1); },
         [](Node*, const ValueMap&) { return true; }, "Unexpected property: 'wobble'!"},
        {"colour on a plain node", pt(PT::COLOR3), "color", 0, [](CcbiWriter& w) { w.byte(1).byte(2).byte(3); },
         [](Node*, const ValueMap&) { return true; }, "Unexpected property: 'color'!"},
        {"float var", pt(PT::FLOAT_VAR), "life", 0, [](CcbiWriter& w) { w.f(1).f(0.5f); },
         [](Node*, const ValueMap&) { return true; }, "Unexpected property: 'life'!"},
        {"colour var", pt(PT::COLOR4F_VAR), "startColor", 0,
         [](CcbiWriter& w) { for (int i = 0; i < 8; ++i) w.f(0.5f); },
         [](Node*, const ValueMap&) { return true; }, "Unexpected property: 'startColor'!"},
        {"blend", pt(PT::BLEND_MODE), "blendFunc", 0, [](CcbiWriter& w) { w.u(1).u(771); },
         [](Node*, const ValueMap&) { return true; }, "Unexpected property: 'blendFunc'!"},
        {"flip", pt(PT::FLIP), "flip", 0, [](CcbiWriter& w) { w.byte(1).byte(0); },
         [](Node*, const ValueMap&) { return true; }, "Unexpected property: 'flip'!"},
        {"float scale", pt(PT::FLOAT_SCALE), "fontSize", 0, [](CcbiWriter& w) { w.f(12).u(1); },
         [](Node*, const ValueMap&) { return true; }, "Unexpected property: 'fontSize'!"},
        {"empty sprite frame", pt(PT::SPRITEFRAME), "displayFrame", 0, [](CcbiWriter& w) { w.str("").str(""); },
         [](Node*, const ValueMap&) { return true; }, "Unexpected property: 'displayFrame'!"},
    };
    for (const auto& c : cases) {
        AutoreleasePool pool("ccbi");
        ReaderHolder holder;
        LogCapture log;
        // Each case is followed by a tag, which shows the stream stayed in step.
        Node* node = holder.read(rootWith(2, [&](CcbiWriter& w) {
            w.prop(c.type, c.name, c.platform);
            c.value(w);
            // The trailing tag is 41, except after the tag case itself, where it repeats -7 so the
            // later tag doesn't overwrite the value that case checks.
            w.prop(pt(PT::INTEGER), "tag", 0).s(c.type == pt(PT::INTEGER) && std::string(c.name) == "tag" ? -7 : 41);
        }));
        ASSERT_NE(node, nullptr) << c.what;
        // Custom properties live on the loader registered for CCNode in this holder's own library,
        // so a case sees no entries from earlier cases.
        auto* loader = holder.library->getNodeLoader("CCNode");
        EXPECT_TRUE(c.check(node, loader->getCustomProperties())) << c.what;
        // A tag of 41 after the case shows the reader consumed exactly the case's value bytes,
        // whatever their type.
        EXPECT_EQ(node->getTag(), std::string(c.name) == "tag" ? -7 : 41) << c.what;
        if (c.line != nullptr) {
            EXPECT_TRUE(log.contains(c.line)) << c.what;
        } else {
            EXPECT_EQ(log.size(), 0u) << c.what;
        }
    }
}

TEST(NodeLoaderProperties, PositionAndScaleApplyOnEveryPlatform) {
    AutoreleasePool pool("ccbi");
    ReaderHolder holder;
    Node* node = holder.read(rootWith(2, [](CcbiWriter& w) {
        // Unlike the visible case, platform 2 does not stop position and scale: type 1 still puts
        // y at 320 − 20 = 300, and scale-lock type 0 applies 3 and 4 unscaled.
        w.prop(pt(PT::POSITION), "position", 2).f(10).f(20).u(1);
        w.prop(pt(PT::SCALE_LOCK), "scale", 2).f(3).f(4).u(0);
    }));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getPosition(), Vec2(10, 300));
    EXPECT_FLOAT_EQ(node->getScaleX(), 3);
    EXPECT_FLOAT_EQ(node->getScaleY(), 4);
}

} // namespace
} // namespace kiln
