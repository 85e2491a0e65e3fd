#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "editor-support/builder/support/BuilderTestSupport.h"
#include "editor-support/builder/support/CcbiWriter.h"
#include "support/LogCapture.h"

#include "editor-support/builder/CCBReader.h"
#include "scene/Node.h"

namespace kiln {
namespace {

using kilnbuilder::CCBReader;
using test::CcbiWriter;
using test::LogCapture;
using test::ReaderHolder;
using PT = CCBReader::PropertyType;

int pt(PT type) { return static_cast<int>(type); }

// A document touching every part of the format: sequences with both channels,
// keyframes of each value kind, a property of each simple type, and children.
std::vector<uint8_t> richDocument(bool script) {
    CcbiWriter w;
    w.scriptControlled = script;
    w.u(1).f(2.5f).str("intro").u(0).s(-1);
    w.u(1).f(0.25f).str("onFire").u(1);
    w.u(1).f(1).str("boom.wav").f(1).f(0).f(0.75f);
    w.s(0);
    w.nodeHead("CCNode", 1, "root", "Controller");
    w.u(1).u(0).u(3);
    w.str("position").u(pt(PT::POSITION)).u(2).f(0).u(1).f(1).f(2).f(1).u(3).f(2).fInt(300).f(-1);
    w.str("visible").u(pt(PT::CHECK)).u(1).f(0).u(0).byte(1);
    w.str("opacity").u(pt(PT::BYTE)).u(1).f(0).u(0).byte(128);
    w.props(7, 1);
    w.prop(pt(PT::POSITION), "position").f(10).f(20).u(4);
    w.prop(pt(PT::SIZE), "contentSize").f(100).f(50).u(1);
    w.prop(pt(PT::POINT), "anchorPoint").f(0.5f).f(0.5f);
    w.prop(pt(PT::DEGREES), "rotation", 1).f(33.5f);
    w.prop(pt(PT::CHECK), "visible").byte(1);
    w.prop(pt(PT::COLOR4F_VAR), "ignoredColour", 2);
    for (int i = 0; i < 8; ++i) {
        w.f(0.25f * static_cast<float>(i));
    }
    w.prop(pt(PT::BLOCK), "block").str("onTap").u(2);
    w.prop(pt(PT::STRING), "extraName").str("hello");
    w.children(2);
    w.node("CCNode", 2, "child").props(2, 0);
    w.prop(pt(PT::SCALE_LOCK), "scale").f(2).f(3).u(1);
    w.prop(pt(PT::INTEGER), "tag").s(-12);
    w.children(1);
    w.node("CCNode").props(1, 0).prop(pt(PT::FLOAT_XY), "skew").f(5).f(6).children(0);
    w.node("CCNode").props(0, 0).children(0);
    return w.bytes();
}

TEST(CCBReaderCorruption, TheWholeDocumentReads) {
    for (bool script : {false, true}) {
        AutoreleasePool pool("ccbi");
        ReaderHolder holder;
        Node* node = holder.read(richDocument(script));
        ASSERT_NE(node, nullptr) << "script " << script;
        EXPECT_EQ(node->getChildrenCount(), 2);
        EXPECT_EQ(node->getChildren().at(0)->getTag(), -12);
        EXPECT_EQ(node->getChildren().at(0)->getChildrenCount(), 1);
    }
}

TEST(CCBReaderCorruption, EveryTruncationYieldsNullWithALogLine) {
    for (bool script : {false, true}) {
        const std::vector<uint8_t> full = richDocument(script);
        for (size_t length = 0; length < full.size(); ++length) {
            AutoreleasePool pool("ccbi");
            ReaderHolder holder;
            LogCapture log;
            std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<long>(length));
            ASSERT_EQ(holder.read(cut), nullptr) << "length " << length;
            if (length >= 4) {
                EXPECT_GT(log.size(), 0u) << "length " << length;
            }
        }
    }
}

TEST(CCBReaderCorruption, ByteFlipsNeverCrashAndFailuresSaySo) {
    for (bool script : {false, true}) {
        const std::vector<uint8_t> full = richDocument(script);
        for (size_t at = 4; at < full.size(); ++at) {
            for (uint8_t mask : {0xFF, 0x01, 0x80, 0x10}) {
                AutoreleasePool pool("ccbi");
                ReaderHolder holder;
                LogCapture log;
                std::vector<uint8_t> flipped = full;
                flipped[at] ^= mask;
                Node* node = holder.read(flipped);
                if (node == nullptr) {
                    EXPECT_GT(log.size(), 0u) << "byte " << at << " mask " << int(mask);
                }
            }
        }
    }
}

} // namespace
} // namespace kiln
