/*
 * Tests the reader in layers. Its primitive decoders for integers, floats, strings, cached strings
 * and counts run against raw bytes through Cursor. Whole documents built with CcbiWriter then
 * cover the smallest valid file, rejected headers, records that stop the read, sequences with
 * callbacks and sounds, and animated properties. A failed primitive sets a failure flag that makes
 * later reads return zero without logging again. A failed document returns null and leaves the
 * manager without a root.
 */
#include <gtest/gtest.h>

#include <cstdint>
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

using kilnbuilder::CCBAnimationManager;
using kilnbuilder::CCBKeyframe;
using kilnbuilder::CCBReader;
using test::CcbiWriter;
using test::LogCapture;
using test::ReaderHolder;
using PT = CCBReader::PropertyType;

int pt(PT type) { return static_cast<int>(type); }

// A reader positioned on raw bytes, for the primitives.
struct Cursor {
    // Gives a bare reader over the bytes with no owner, so single primitives can be read and the
    // failure state inspected.
    explicit Cursor(const std::vector<uint8_t>& bytes) : reader(new CCBReader()) {
        reader->setData(test::dataOf(bytes), nullptr);
    }
    ~Cursor() { reader->release(); }
    // Copying is deleted so each reader is released exactly once.
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    CCBReader* reader;
};

TEST(CCBReaderPrimitives, GammaCodedIntegersReadAsTheFormatDefines) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool isSigned;
        int value;
    };
    const Case cases[] = {
        {{0x01}, false, 0},   {{0x02}, false, 1},   {{0x06}, false, 2},           {{0x04}, false, 3},
        {{0x0C}, false, 5},   {{0xC0, 0x14}, false, 100}, {{0x00, 0xBE, 0x04}, false, 1000},
        {{0x01}, true, 0},    {{0x02}, true, -1},   {{0x06}, true, 1},            {{0x04}, true, -2},
        {{0x14}, true, 2},
    };
    for (const auto& c : cases) {
        Cursor cursor(c.bytes);
        EXPECT_EQ(cursor.reader->readInt(c.isSigned), c.value) << "value " << c.value;
        EXPECT_FALSE(cursor.reader->hasFailed());
        // Every integer ends on a byte boundary: the next byte is read whole.
        EXPECT_EQ(cursor.reader->readByte(), 0) << "value " << c.value;
        EXPECT_TRUE(cursor.reader->hasFailed()) << "nothing follows";
    }
    // The writer agrees with the table, including large values and negatives.
    for (int value : {0, 1, 2, 3, 5, 100, 1000, 65535, 1 << 20, 2147483646}) {
        CcbiWriter w;
        w.u(static_cast<uint32_t>(value)).s(-value).s(value);
        auto bytes = w.bytes();
        // Drops the leading seven bytes that w.bytes() puts before the values, so the cursor
        // starts at the first integer.
        Cursor cursor(std::vector<uint8_t>(bytes.begin() + 7, bytes.end()));
        EXPECT_EQ(cursor.reader->readInt(false), value);
        EXPECT_EQ(cursor.reader->readInt(true), -value);
        EXPECT_EQ(cursor.reader->readInt(true), value);
    }
}

TEST(CCBReaderPrimitives, FloatsAndStrings) {
    struct Case {
        std::vector<uint8_t> bytes;
        float value;
        size_t used;
    };
    const Case floats[] = {
        {{0x00, 0x77}, 0.0f, 1}, {{0x01, 0x77}, 1.0f, 1}, {{0x02, 0x77}, -1.0f, 1}, {{0x03, 0x77}, 0.5f, 1},
        {{0x04, 0x14, 0x77}, 2.0f, 2}, {{0x05, 0x00, 0x00, 0x20, 0x41, 0x77}, 10.0f, 5},
        {{0x09, 0x00, 0x00, 0xC8, 0xC2, 0x77}, -100.0f, 5},
    };
    // The trailing 0x77 is a sentinel: reading it back shows the float consumed exactly `used`
    // bytes.
    for (const auto& c : floats) {
        Cursor cursor(c.bytes);
        EXPECT_FLOAT_EQ(cursor.reader->readFloat(), c.value);
        EXPECT_EQ(cursor.reader->readByte(), 0x77) << "after " << c.used << " bytes";
    }
    // A zero inside a string cuts it; the next field follows the full length.
    Cursor cursor({0x00, 0x05, 'a', 'b', 0x00, 'c', 'd', 0x2A});
    EXPECT_EQ(cursor.reader->readUTF8(), "ab");
    EXPECT_EQ(cursor.reader->readByte(), 0x2A);
}

TEST(CCBReaderPrimitives, ReadsPastTheEndFailOnceWithALogLine) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int (*read)(CCBReader*);
    };
    const Case cases[] = {
        {"integer without its 1 bit", {0x00}, [](CCBReader* r) { return r->readInt(false); }},
        {"integer without its low bits", {0x00, 0x00, 0x01}, [](CCBReader* r) { return r->readInt(false); }},
        {"integer longer than 32 bits", std::vector<uint8_t>(6, 0x00), [](CCBReader* r) { return r->readInt(true); }},
        {"full float", {0x05, 0x00, 0x00}, [](CCBReader* r) { return static_cast<int>(r->readFloat()); }},
        {"string body", {0x00, 0x09, 'a'}, [](CCBReader* r) { return static_cast<int>(r->readUTF8().size()); }},
        {"string length", {0x00}, [](CCBReader* r) { return static_cast<int>(r->readUTF8().size()); }},
        {"byte", {}, [](CCBReader* r) { return static_cast<int>(r->readByte()); }},
        {"cached string outside the cache", {0x02}, [](CCBReader* r) { return static_cast<int>(r->readCachedString().size()); }},
        {"count the bytes cannot hold", {0xC0, 0x14, 0x01}, [](CCBReader* r) { return r->readCount(1); }},
    };
    // Each case runs one primitive out of data or past a bound. It must return 0 and set failure,
    // a later read must also give 0, and exactly one line must be logged.
    for (const auto& c : cases) {
        LogCapture log;
        Cursor cursor(c.bytes);
        EXPECT_EQ(c.read(cursor.reader), 0) << c.what;
        EXPECT_TRUE(cursor.reader->hasFailed()) << c.what;
        // A read after the failure still returns 0 and adds no log line, which the count of one
        // confirms.
        EXPECT_EQ(cursor.reader->readInt(false), 0) << c.what;
        EXPECT_EQ(log.count("CCBReader:"), 1) << c.what;
    }
}

TEST(CCBReaderDocument, TheSmallestDocumentReadsAsOnePlainNode) {
    const std::vector<uint8_t> example = {0x69, 0x62, 0x63, 0x63, 0x0C, 0x00, 0x02, 0x00, 0x06, 0x43, 0x43, 0x4E,
                                          0x6F, 0x64, 0x65, 0x01, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    CcbiWriter w;
    w.noSequences().node("CCNode").props(0, 0).children(0);
    EXPECT_EQ(w.bytes(), example) << "the writer makes the same document";

    AutoreleasePool pool("ccbi");
    ReaderHolder holder;
    LogCapture log;
    Node* node = holder.read(example);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getChildrenCount(), 0);
    // A document without sequences still gets a manager with an empty list and autoplay -1, and
    // that manager becomes the root's user object.
    EXPECT_TRUE(holder.reader->getAnimationManager()->getSequences().empty());
    EXPECT_EQ(holder.reader->getAnimationManager()->getAutoPlaySequenceId(), -1);
    EXPECT_EQ(node->getUserObject(), holder.reader->getAnimationManager());
    // A clean read logs nothing.
    EXPECT_EQ(log.size(), 0u);
}

TEST(CCBReaderDocument, HeadersThatAreNotOursYieldNull) {
    CcbiWriter w;
    w.noSequences().node("CCNode").props(0, 0).children(0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* line;  // null: no log line
    };
    std::vector<uint8_t> otherMagic = w.bytes();
    // Changes only the first byte, so the magic is wrong while the rest stays valid.
    otherMagic[0] = 'x';
    const Case cases[] = {
        {"version 4", w.bytes(4), "WARNING! Incompatible ccbi file version (file: 4 reader: 5)"},
        {"other magic", otherMagic, nullptr},
        {"no bytes", {}, nullptr},
        {"three bytes", {'i', 'b', 'c'}, nullptr},
    };
    // Only a version mismatch is logged; a wrong magic or too few bytes for it return null
    // silently.
    for (const auto& c : cases) {
        AutoreleasePool pool("ccbi");
        ReaderHolder holder;
        LogCapture log;
        EXPECT_EQ(holder.read(c.bytes), nullptr) << c.what;
        if (c.line != nullptr) {
            EXPECT_TRUE(log.contains(c.line)) << c.what;
        } else {
            EXPECT_EQ(log.size(), 0u) << c.what;
        }
    }
}

TEST(CCBReaderDocument, RecordsItCannotStepOverStopTheReadWithALogLine) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* line;
    };
    auto unknownChild = [] {
        CcbiWriter w;
        w.noSequences().node("CCNode").props(0, 0).children(2);
        // A class with no loader cannot be skipped, so the read stops here even though the next
        // child is valid.
        w.node("CCFoo").props(0, 0).children(0);
        w.node("CCNode").props(0, 0).children(0);
        return w.bytes();
    };
    auto unknownType = [] {
        CcbiWriter w;
        w.noSequences().node("CCNode").props(2, 0);
        // A type above the known ones leaves the reader unable to tell how many bytes follow, so
        // it stops before reaching tag.
        w.prop(40, "mystery").f(1);
        w.prop(pt(PT::INTEGER), "tag").s(3);
        w.children(0);
        return w.bytes();
    };
    auto outsideCache = [] {
        CcbiWriter w;
        // Writes the node's class as string index 7, which the document's string cache does not
        // reach.
        w.noSequences().u(7).u(0).u(0).props(0, 0).children(0);
        return w.bytes();
    };
    auto hugeCount = [] {
        CcbiWriter w;
        // Claims 5000000 children with no bytes after them, a count the remaining data cannot
        // hold.
        w.noSequences().node("CCNode").props(0, 0).u(5000000);
        return w.bytes();
    };
    const Case cases[] = {
        {"child without a loader", unknownChild(), "no corresponding node loader for CCFoo"},
        {"property type above the known ones", unknownType(), "Unexpected property type: '40'!"},
        {"class name outside the string cache", outsideCache(), "CCBReader: string index 7 outside the cache"},
        {"child count beyond the data", hugeCount(), "CCBReader: count 5000000"},
    };
    for (const auto& c : cases) {
        AutoreleasePool pool("ccbi");
        ReaderHolder holder;
        LogCapture log;
        EXPECT_EQ(holder.read(c.bytes), nullptr) << c.what;
        EXPECT_TRUE(log.contains(c.line)) << c.what;
        // A failed read leaves the manager without a root node.
        EXPECT_EQ(holder.reader->getAnimationManager()->getRootNode(), nullptr) << c.what;
    }
}

TEST(CCBReaderDocument, SequencesCallbacksAndSoundsAreRead) {
    CcbiWriter w;
    // Marks the document script-controlled, which the reader reports through isJSControlled.
    w.scriptControlled = true;
    w.u(2);
    // Sequence 0 "intro": 2 s, chains to 1, one callback and one sound.
    w.f(2.0f).str("intro").u(0).s(1);
    // Callback channel with one keyframe at 0.5 s, whose value becomes the pair onFire, 2.
    w.u(1).f(0.5f).str("onFire").u(2);
    // Sound channel with one keyframe at 1 s, whose file name and three floats are kept in order
    // as its value.
    w.u(1).f(1.0f).str("boom.wav").f(1.0f).f(0.0f).f(0.5f);
    // Sequence 1 "loop": no channels.
    w.f(3.0f).str("loop").u(1).s(-1).u(0).u(0);
    w.s(0);  // autoplay
    w.node("CCNode", 0, "", "MainController").props(0, 0).children(0);

    AutoreleasePool pool("ccbi");
    ReaderHolder holder;
    Node* node = holder.read(w.bytes());
    ASSERT_NE(node, nullptr);
    CCBAnimationManager* manager = holder.reader->getAnimationManager();
    ASSERT_EQ(manager->getSequences().size(), 2);
    auto* intro = manager->getSequences().at(0);
    EXPECT_EQ(intro->getName(), "intro");
    EXPECT_FLOAT_EQ(intro->getDuration(), 2.0f);
    EXPECT_EQ(intro->getChainedSequenceId(), 1);
    ASSERT_NE(intro->getCallbackChannel(), nullptr);
    const Value& callback = intro->getCallbackChannel()->getKeyframes().at(0)->getValue();
    EXPECT_EQ(callback, Value(ValueVector{Value("onFire"), Value(2)}));
    ASSERT_NE(intro->getSoundChannel(), nullptr);
    EXPECT_EQ(intro->getSoundChannel()->getKeyframes().at(0)->getValue(),
              Value(ValueVector{Value("boom.wav"), Value(1.0f), Value(0.0f), Value(0.5f)}));
    auto* loop = manager->getSequences().at(1);
    EXPECT_EQ(loop->getCallbackChannel(), nullptr);
    EXPECT_EQ(loop->getSoundChannel(), nullptr);
    // Each callback is listed as its second field, a colon and its name, so 2 and onFire give
    // 2:onFire.
    EXPECT_EQ(manager->getKeyframeCallbacks(), ValueVector{Value("2:onFire")});
    EXPECT_EQ(manager->getAutoPlaySequenceId(), 0);
    EXPECT_EQ(manager->getRunningSequenceId(), 0) << "autoplay starts at load";
    EXPECT_EQ(manager->getDocumentControllerName(), "MainController");
    EXPECT_TRUE(holder.reader->isJSControlled());
    // Only the root carries a manager here, so one node is recorded.
    EXPECT_EQ(holder.reader->getNodesWithAnimationManagers().size(), 1);
}

TEST(CCBReaderDocument, AnimatedPropertiesBecomeKeyframesAndBaseValues) {
    CcbiWriter w;
    w.noSequences();
    w.nodeHead("CCNode");
    w.u(1).u(3).u(4);  // one sequence (id 3), four properties
    w.str("position").u(pt(PT::POSITION)).u(2);
    w.f(0).u(1).f(1).f(2);                  // linear: no option
    w.f(1).u(5).f(0.5f).f(3).f(4);          // elastic in: an option
    w.str("rotation").u(pt(PT::DEGREES)).u(1).f(0).u(11).f(90);
    w.str("color").u(pt(PT::COLOR3)).u(1).f(0).u(0).byte(1).byte(2).byte(3);
    w.str("tag").u(pt(PT::INTEGER)).u(1).f(0.5f).u(8);  // no value bytes
    w.props(3, 0);
    w.prop(pt(PT::POSITION), "position").f(10).f(20).u(0);
    w.prop(pt(PT::DEGREES), "rotation").f(45);
    w.prop(pt(PT::COLOR3), "color").byte(9).byte(8).byte(7);
    w.children(0);

    AutoreleasePool pool("ccbi");
    ReaderHolder holder;
    LogCapture log;
    Node* node = holder.read(w.bytes());
    ASSERT_NE(node, nullptr);
    CCBAnimationManager* manager = holder.reader->getAnimationManager();
    const auto* table = manager->getNodeSequences(node);
    ASSERT_NE(table, nullptr);
    // The node's table is keyed by sequence id, then by property name.
    const auto& properties = table->at(3);
    auto* position = properties.at("position");
    ASSERT_NE(position, nullptr);
    ASSERT_EQ(position->getKeyframes().size(), 2);
    EXPECT_EQ(position->getKeyframes().at(0)->getEasingType(), CCBKeyframe::EasingType::LINEAR);
    EXPECT_FLOAT_EQ(position->getKeyframes().at(1)->getEasingOpt(), 0.5f);
    EXPECT_EQ(position->getKeyframes().at(1)->getValue(), Value(ValueVector{Value(3.0f), Value(4.0f)}));
    EXPECT_EQ(properties.at("rotation")->getKeyframes().at(0)->getValue(), Value(90.0f));
    // The integer keyframe carries no value bytes, so its value is Null, yet its easing type 8 is
    // kept as bounce in.
    EXPECT_EQ(properties.at("tag")->getKeyframes().at(0)->getValue(), Value::Null);
    EXPECT_EQ(properties.at("tag")->getKeyframes().at(0)->getEasingType(), CCBKeyframe::EasingType::BOUNCE_IN);
    // Base values keep the raw record: position's two floats and its trailing integer 0.
    EXPECT_EQ(manager->getBaseValue(node, "position"), Value(ValueVector{Value(10.0f), Value(20.0f), Value(0)}));
    EXPECT_EQ(manager->getBaseValue(node, "rotation"), Value(45.0f));
    // A colour base value is a map of r, g and b as unsigned chars.
    EXPECT_EQ(manager->getBaseValue(node, "color"),
              Value(ValueMap{{"r", Value(static_cast<unsigned char>(9))},
                             {"g", Value(static_cast<unsigned char>(8))},
                             {"b", Value(static_cast<unsigned char>(7))}}));
    // With no sequences nothing autoplays, so the base rotation of 45 is what the node shows.
    EXPECT_FLOAT_EQ(node->getRotation(), 45.0f);
}

} // namespace
} // namespace kiln
