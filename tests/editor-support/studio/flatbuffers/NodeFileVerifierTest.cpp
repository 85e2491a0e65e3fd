/*
 * Tests the node-file verifier on flatbuffer documents built in memory. A well-formed document
 * must verify and read back the values the builder left out. A node tree without its options must
 * be refused. Every proper prefix of a good buffer, and every copy with one low or high bit
 * flipped, must either be refused or be read without trouble. node and plainOptions build node
 * trees bottom-up, and document assembles the CSParseBinary around them. loadable follows a
 * loader's order: the whole buffer first, then each node's options table, and only then the reads.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"

namespace kiln {
namespace {

namespace fb = flatbuffers;

// Builds options at position (10, 20), unit scale, centred anchor and opaque white. The fields the
// first test expects at their defaults (tag, flipX, frameEvent) are checked against this table.
fb::Offset<fb::WidgetOptions> plainOptions(fb::FlatBufferBuilder& b, const char* name) {
    fb::RotationSkew skew(0, 0);
    fb::Position position(10, 20);
    fb::Scale scale(1, 1);
    fb::AnchorPoint anchor(0.5f, 0.5f);
    fb::Color color(255, 255, 255, 255);
    fb::FlatSize size(0, 0);
    return fb::CreateWidgetOptions(b, b.CreateString(name), 0, &skew, 0, true, 255, 0, &position, &scale, &anchor,
                                   &color, &size);
}

// Children must already be finished in the builder before the parent is made, because the parent's
// vector stores their offsets.
fb::Offset<fb::NodeTree> node(fb::FlatBufferBuilder& b, const char* name,
                              const std::vector<fb::Offset<fb::NodeTree>>& children = {}) {
    // Passes the raw offset value, so the Options table does not fix its content's type; readers
    // get the table back through optionsTable and cast it.
    auto options = fb::CreateOptions(b, plainOptions(b, name).o);
    return fb::CreateNodeTree(b, b.CreateString("Node"), b.CreateVector(children), options, b.CreateString(""));
}

// A document of two nodes, one sprite sheet and a visibility timeline whose
// frame leaves tween at its default.
std::vector<std::uint8_t> document(bool withAction = true) {
    fb::FlatBufferBuilder b;
    // The child is built first so that root's children vector can refer to it.
    auto child = node(b, "child");
    auto root = node(b, "root", {child});
    fb::Offset<fb::NodeAction> action;
    if (withAction) {
        // Only the frame index 5 is given; tween and value are left to their defaults, which the
        // first test reads back as true and false.
        auto visible = fb::CreateTimeLineBoolFrame(b, 5);
        auto frame = fb::CreateFrame(b, visible);
        auto timeline = fb::CreateTimeLine(b, b.CreateString("VisibleFrame"), 7, b.CreateVector(&frame, 1));
        action = fb::CreateNodeAction(b, 60, 0, b.CreateVector(&timeline, 1));
    }
    std::vector<fb::Offset<fb::String>> sheets{b.CreateString("sheet.plist")};
    // When withAction is false, action stays a null offset, so the document has no action field
    // and action() returns nullptr.
    auto doc = fb::CreateCSParseBinary(b, b.CreateVector(sheets), b.CreateVector(std::vector<fb::Offset<fb::String>>{}),
                                       root, action);
    b.Finish(doc);
    // Copies the finished bytes out, so the returned buffer outlives the builder that owns them.
    return {b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize()};
}

TEST(NodeFileVerifier, ARoundTripKeepsTheDefaultsTheWriterLeftOut) {
    auto bytes = document();
    ASSERT_TRUE(kilnstudio::verifyNodeFileBuffer(bytes.data(), bytes.size()));
    auto* doc = fb::GetCSParseBinary(bytes.data());
    EXPECT_EQ(doc->textures()->size(), 1u);
    EXPECT_EQ(doc->texturesPng()->size(), 0u);

    auto* root = doc->nodeTree();
    ASSERT_EQ(root->children()->size(), 1u);
    auto* rootTable = kilnstudio::optionsTable(root->options());
    // The options table gets its own typed check before the reinterpret_cast below relies on its
    // layout.
    ASSERT_TRUE(kilnstudio::verifyOptionsTable<fb::WidgetOptions>(bytes.data(), bytes.size(), rootTable));
    auto* options = reinterpret_cast<const fb::WidgetOptions*>(rootTable);
    EXPECT_STREQ(options->name()->c_str(), "root");
    EXPECT_TRUE(options->visible());
    EXPECT_EQ(options->alpha(), 255);
    EXPECT_EQ(options->tag(), 0);
    EXPECT_FALSE(options->flipX());
    EXPECT_EQ(options->frameEvent(), nullptr);
    EXPECT_FLOAT_EQ(options->position()->y(), 20.0f);

    auto* action = doc->action();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->speed(), 0.0f);  // a standing animation is stored without speed
    auto* frame = action->timelines()->Get(0)->frames()->Get(0)->visibleFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->frameIndex(), 5);
    // True although CreateTimeLineBoolFrame was never given a tween value.
    EXPECT_TRUE(frame->tween());
    EXPECT_FALSE(frame->value());
}

TEST(NodeFileVerifier, ADocumentWithoutAnimationHasNoAction) {
    auto bytes = document(false);
    ASSERT_TRUE(kilnstudio::verifyNodeFileBuffer(bytes.data(), bytes.size()));
    EXPECT_EQ(fb::GetCSParseBinary(bytes.data())->action(), nullptr);
}

// The tree is assembled with StartTable and EndTable so that VT_OPTIONS can be left out; the
// verifier must refuse a document whose root node lacks it.
TEST(NodeFileVerifier, RefusesAMissingFieldTheWriterAlwaysStores) {
    fb::FlatBufferBuilder b;
    // A node tree without its options, written by hand past the builder's check.
    auto name = b.CreateString("Node");
    auto children = b.CreateVector(std::vector<fb::Offset<fb::NodeTree>>{});
    auto custom = b.CreateString("");
    auto start = b.StartTable();
    b.AddOffset(fb::NodeTree::VT_CLASSNAME, name);
    b.AddOffset(fb::NodeTree::VT_CHILDREN, children);
    b.AddOffset(fb::NodeTree::VT_CUSTOMCLASSNAME, custom);
    // EndTable returns an untyped offset, which is wrapped here so CreateCSParseBinary accepts it
    // as a node tree.
    fb::Offset<fb::NodeTree> tree(b.EndTable(start));
    auto doc = fb::CreateCSParseBinary(b, b.CreateVector(std::vector<fb::Offset<fb::String>>{}),
                                       b.CreateVector(std::vector<fb::Offset<fb::String>>{}), tree);
    b.Finish(doc);
    EXPECT_FALSE(kilnstudio::verifyNodeFileBuffer(b.GetBufferPointer(), b.GetSize()));
}

// What a loader does: the document first, then each node's options with its
// kind's verifier (every node here is a plain node), then it reads them.
bool verifyNodes(const std::vector<std::uint8_t>& bytes, const fb::NodeTree* node) {
    auto* table = kilnstudio::optionsTable(node->options());
    if (!kilnstudio::verifyOptionsTable<fb::WidgetOptions>(bytes.data(), bytes.size(), table)) {
        return false;
    }
    for (auto* child : *node->children()) {
        if (!verifyNodes(bytes, child)) {
            return false;
        }
    }
    return true;
}

// For document() this builds "Node:root;Node:child;".
void readNodes(const fb::NodeTree* node, std::string& names) {
    auto* options = reinterpret_cast<const fb::WidgetOptions*>(kilnstudio::optionsTable(node->options()));
    names += node->classname()->str() + ":" + options->name()->str() + ";";
    // The comparison reads each node's size struct, so a corrupt options table is read here and
    // not only its name.
    EXPECT_GE(options->size()->width(), -1e30f);
    for (auto* child : *node->children()) {
        readNodes(child, names);
    }
}

// The names string exists only to force every field to be read; its content is never checked, and
// the result is true only when every verification passed.
bool loadable(const std::vector<std::uint8_t>& bytes) {
    if (!kilnstudio::verifyNodeFileBuffer(bytes.data(), bytes.size())) {
        return false;
    }
    auto* doc = fb::GetCSParseBinary(bytes.data());
    // A document without a node tree skips the per-node checks and the reads.
    if (doc->nodeTree() && !verifyNodes(bytes, doc->nodeTree())) {
        return false;
    }
    std::string names;
    if (doc->nodeTree()) {
        readNodes(doc->nodeTree(), names);
    }
    if (doc->action()) {
        for (auto* timeline : *doc->action()->timelines()) {
            names += timeline->frameType()->str();
            for (auto* frame : *timeline->frames()) {
                names += frame->visibleFrame() ? "v" : "-";
            }
        }
    }
    return true;
}

TEST(NodeFileVerifier, RefusesEmptyTruncatedAndFlippedBuffersOrReadsThemSafely) {
    EXPECT_FALSE(kilnstudio::verifyNodeFileBuffer(nullptr, 0));
    auto bytes = document();
    int refused = 0;
    // Cuts run from 0 to size - 1, so every proper prefix is tried, the empty one included.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        refused += loadable(part) ? 0 : 1;
    }
    // Only cuts into the trailing padding may leave a loadable document.
    EXPECT_GE(refused, static_cast<int>(bytes.size()) - 8);
    // A flipped byte may only change a number: what verifies is read safely.
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        // Flips the lowest and the highest bit of each byte in turn; the result is ignored, and
        // only the checks inside readNodes can fail.
        for (std::uint8_t bit : {0x01, 0x80}) {
            auto flipped = bytes;
            flipped[at] ^= bit;
            loadable(flipped);
        }
    }
}

} // namespace
} // namespace kiln
