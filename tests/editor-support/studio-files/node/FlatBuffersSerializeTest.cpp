/*
 * Tests the converter that turns editor XML into node-file FlatBuffers. Each test builds a
 * document as XML, converts it through the converter's single instance, checks the bytes with the
 * node-file verifier and reads fields back. A small loader in the anonymous namespace stands in
 * for the node readers: it verifies each node's options table against the verifier its class maps
 * to, then builds the node with the reader the object factory returns. The fixture first writes
 * real images, a particle list and a tile map, so the readers find their files. Further tests
 * cover simulator mode, the Content search, buffer release order, nesting depth and damaged
 * buffers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CSParseBinary_generated.h"
#include "NodeReaderOptions_generated.h"
#include "core/ObjectFactory.h"
#include "editor-support/studio-files/node/ComAudioReader.h"
#include "editor-support/studio-files/node/FlatBuffersSerialize.h"
#include "editor-support/studio-files/node/NodeReaderRegistry.h"
#include "editor-support/studio-files/node/ProjectNodeReader.h"
#include "editor-support/studio-files/readers/NodeReaderProtocol.h"
#include "editor-support/studio-files/readers/ReaderContext.h"
#include "editor-support/studio-files/readers/ReaderRegistry.h"
#include "editor-support/studio-files/support/CsdWriter.h"
#include "editor-support/studio-files/readers/ContainerReaderRegistry.h"
#include "particles/ParticleSystemQuad.h"
#include "renderer/Texture2D.h"
#include "scene/Component.h"
#include "scene/Sprite.h"
#include "support/LogCapture.h"
#include "support/SpriteFixtures.h"
#include "tilemaps/TMXFixtures.h"
#include "tilemaps/TMXTiledMap.h"

using namespace kiln;
using kilnstudio::FlatBuffersSerialize;
using kilnstudio::test::Xml;

namespace {

using Builder = std::unique_ptr<flatbuffers::FlatBufferBuilder>;

// Returns an owning builder, or null when the text is refused. `simulator` selects the simulator
// form, in which project nodes keep their ".csd" paths and marked sub-images become images of
// their own.
Builder convert(const std::string& xml, bool simulator = false) {
    return FlatBuffersSerialize::getInstance()->createFlatBuffersWithXMLContent(xml, simulator);
}

// Verifies before reading, because the generated root accessor follows offsets without checking
// them. Null means the bytes failed the node-file check.
const flatbuffers::CSParseBinary* verifiedRoot(const flatbuffers::FlatBufferBuilder& b) {
    if (!kilnstudio::verifyNodeFileBuffer(b.GetBufferPointer(), b.GetSize())) {
        return nullptr;
    }
    return flatbuffers::GetCSParseBinary(b.GetBufferPointer());
}

// `list` must not be null. The strings are copied, so the result outlives the buffer.
std::vector<std::string> strings(const flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>* list) {
    std::vector<std::string> out;
    for (const flatbuffers::String* s : *list) {
        out.push_back(s->str());
    }
    return out;
}

// Verifies one node's options table against its kind's type.
bool verifyOptions(const std::string& className, const flatbuffers::Table* data, const uint8_t* buffer,
                   size_t size) {
    // Two kinds are named outright; any other class takes its GUI class name plus "Reader". That
    // name is then tried against the node, widget and container verifier tables in that order. A
    // name found in none of them refuses the node, which is how "Mystery" ends up skipped.
    std::string readerName = className == "ProjectNode"   ? "ProjectNodeReader"
                             : className == "SimpleAudio" ? "ComAudioReader"
                                                          : FlatBuffersSerialize::getGUIClassName(className) + "Reader";
    kilnstudio::OptionsVerifier verify = kilnstudio::nodeReaderOptionsVerifier(readerName);
    if (verify == nullptr) {
        verify = kilnstudio::widgetReaderOptionsVerifier(readerName);
    }
    if (verify == nullptr) {
        verify = kilnstudio::containerReaderOptionsVerifier(readerName);
    }
    return verify != nullptr && verify(buffer, size, data);
}

// The node readers' part of loading a converted document: each node verified
// against its kind and built by its reader; nodes refused give a log line.
Node* buildTree(const flatbuffers::NodeTree* tree, const uint8_t* buffer, size_t size) {
    std::string className = tree->classname()->str();
    // The options union is taken as a raw table here, and no reader touches it until verifyOptions
    // has accepted it for this class.
    auto* data = reinterpret_cast<const flatbuffers::Table*>(tree->options()->data());
    if (!verifyOptions(className, data, buffer, size)) {
        kiln::log("test loader: options of %s refused", className.c_str());
        return nullptr;
    }
    Node* node = nullptr;
    // A project node becomes a plain node with its properties set. Its nested document is not
    // opened here, so parts/door.csb need not exist.
    if (className == "ProjectNode") {
        node = Node::create();
        kilnstudio::ProjectNodeReader::getInstance()->setPropsWithFlatBuffers(node, data);
    } else if (className == "SimpleAudio") {
        node = Node::create();
        auto* reader = kilnstudio::ComAudioReader::getInstance();
        if (Component* audio = reader->createComAudioWithFlatBuffers(data)) {
            node->addComponent(audio);
        }
        reader->setPropsWithFlatBuffers(node, data);
    } else {
        // Any other class is created by name through the object factory. No object, or an object
        // that is not a node reader, gives no node.
        auto* reader = dynamic_cast<kilnstudio::NodeReaderProtocol*>(
            ObjectFactory::getInstance()->createObject(FlatBuffersSerialize::getGUIClassName(className) + "Reader"));
        node = reader != nullptr ? reader->createNodeWithFlatBuffers(data) : nullptr;
    }
    if (node == nullptr) {
        return nullptr;
    }
    // A child that fails is left out, and its later siblings are still built. The recursion goes
    // as deep as the tree.
    for (const flatbuffers::NodeTree* child : *tree->children()) {
        if (Node* built = buildTree(child, buffer, size)) {
            node->addChild(built);
        }
    }
    return node;
}

// Mirrors a load of a whole document. An unverified buffer is logged and refused, and a verified
// one without a node tree gives null.
Node* load(const flatbuffers::FlatBufferBuilder& b) {
    const flatbuffers::CSParseBinary* root = verifiedRoot(b);
    if (root == nullptr) {
        kiln::log("test loader: document refused");
        return nullptr;
    }
    if (root->nodeTree() == nullptr) {
        return nullptr;
    }
    return buildTree(root->nodeTree(), b.GetBufferPointer(), b.GetSize());
}

Xml node(const std::string& ctype, const std::string& name, int tag) {
    return kilnstudio::test::object(ctype, name).attr("Tag", std::to_string(tag));
}

// Writes the files everyKind() names. SetUp calls getInstance() first, so the converter exists
// before any test converts.
class FlatBuffersSerializeTest : public ::testing::Test {
protected:
    void SetUp() override {
        FlatBuffersSerialize::getInstance();
        // The image is 6 by 4 pixels, so the loaded sprite's texture can be recognised by its
        // width of 6.
        test::writePng(folder.file("hero.png"), 6, 4);
        test::writePng(folder.file("dot.png"), 2, 2);
        using namespace test::plist;
        // The particle list names dot.png, written into the same folder just above.
        test::writeText(folder.file("fire.plist"),
                        test::plistDocument(key("maxParticles") + integer(5) + key("duration") + real(-1) +
                                            key("particleLifespan") + real(1) + key("textureFileName") +
                                            str("dot.png")));
        // A two-tile tileset image and a 2 by 2 orthogonal map on it, with 8-pixel tiles.
        test::writeTilesetImage(folder.file("tiles.png"), 2, 1, 8);
        test::writeText(folder.file("level.tmx"),
                        test::mapXml("orthogonal", 2, 2, 8, 8,
                                     test::tilesetXml(1, "tiles.png", 8) + test::layerXml("g", 2, 2, {1, 2, 2, 1})));
    }

    // A document with one node of every node kind and a few nested children.
    std::string everyKind() const {
        // The root carries a size of 100 by 50, which the loading test checks as the content size.
        // Of the nine children: "framed" uses a sheet frame, so the document has exactly one sheet
        // to list; "project" names a ".csd" to see it rewritten; "mystery" has no reader; "custom"
        // carries a custom class name; and "group" holds one nested child.
        Xml root("ObjectData");
        root.attr("Name", "Scene").attr("Tag", "1").attr("CustomClassName", "");
        root.child(Xml("Size").attr("X", "100").attr("Y", "50"));
        Xml group = node("SingleNodeObjectData", "group", 2);
        Xml inner = node("", "inner", 21);
        withChildren(group, {inner});
        Xml sprite = node("SpriteObjectData", "hero", 3).attr("FlipY", "True");
        sprite.child(kilnstudio::test::fileData("Normal", folder.file("hero.png")));
        Xml framed = node("SpriteObjectData", "walk", 4);
        framed.child(kilnstudio::test::fileData("PlistSubImage", "walk_0", "walk.plist"));
        Xml fire = node("ParticleObjectData", "fire", 5);
        fire.child(kilnstudio::test::fileData("Normal", folder.file("fire.plist")));
        Xml map = node("GameMapObjectData", "map", 6);
        map.child(kilnstudio::test::fileData("Normal", folder.file("level.tmx")));
        Xml project = node("ProjectNodeObjectData", "door", 7);
        project.child(kilnstudio::test::fileData("Normal", "parts/door.csd"));
        Xml audio = node("SimpleAudioObjectData", "bang", 8).attr("Loop", "True").attr("Volume", "0.5");
        audio.child(kilnstudio::test::fileData("Normal", "bang.wav"));
        Xml mystery = node("MysteryObjectData", "mystery", 9);
        Xml custom = node("", "custom", 10).attr("CustomClassName", "MyNode");
        withChildren(root, {group, sprite, framed, fire, map, project, audio, mystery, custom});
        return kilnstudio::test::csdDocument(root);
    }

    test::SpriteSceneEnv sceneEnv;
    test::TempFolder folder;
};

} // namespace

TEST_F(FlatBuffersSerializeTest, EveryNodeKindConverts) {
    test::LogCapture log;
    Builder b = convert(everyKind());
    ASSERT_TRUE(b);
    const flatbuffers::CSParseBinary* root = verifiedRoot(*b);
    ASSERT_NE(root, nullptr);
    // Only the sheet of the PlistSubImage entry is listed; plain image files are not.
    EXPECT_EQ(strings(root->textures()), std::vector<std::string>{"walk.plist"});
    ASSERT_NE(root->texturesPng(), nullptr);
    // The PNG texture list is written even when it is empty.
    EXPECT_EQ(root->texturesPng()->size(), 0u);
    // No animation was written, so the action field is absent.
    EXPECT_EQ(root->action(), nullptr);

    const flatbuffers::NodeTree* tree = root->nodeTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->classname()->str(), "Node");
    EXPECT_EQ(tree->customClassName()->str(), "");
    std::vector<std::string> kinds;
    for (const flatbuffers::NodeTree* child : *tree->children()) {
        kinds.push_back(child->classname()->str());
    }
    // The editor ctype loses its "ObjectData" suffix, and an empty ctype becomes "Node", as with
    // the last child and with group's inner child.
    EXPECT_EQ(kinds, (std::vector<std::string>{"SingleNode", "Sprite", "Sprite", "Particle", "GameMap",
                                               "ProjectNode", "SimpleAudio", "Mystery", "Node"}));
    EXPECT_EQ(tree->children()->Get(0)->children()->Get(0)->classname()->str(), "Node");
    EXPECT_EQ(tree->children()->Get(8)->customClassName()->str(), "MyNode");

    // Outside simulator mode a project node names the binary file.
    auto* project = reinterpret_cast<const flatbuffers::ProjectNodeOptions*>(tree->children()->Get(5)->options()->data());
    EXPECT_EQ(project->fileName()->str(), "parts/door.csb");
    // A class without a reader gets an empty options table.
    auto* mystery = reinterpret_cast<const flatbuffers::Table*>(tree->children()->Get(7)->options()->data());
    ASSERT_NE(mystery, nullptr);
    // Offset 4 is the vtable slot of the first field of any FlatBuffers table. A 0 there means the
    // table stores no first field.
    EXPECT_EQ(mystery->GetOptionalFieldOffset(4), 0);
    EXPECT_TRUE(log.contains("FlatBuffersSerialize: no reader for class Mystery"));
}

TEST_F(FlatBuffersSerializeTest, WidgetKindsConvertThroughTheirReaders) {
    Xml root("ObjectData");
    Xml button = node("ButtonObjectData", "ok", 2).attr("CallBackType", "Click").attr("CallBackName", "onOk");
    Xml panel = node("PanelObjectData", "panel", 3);
    withChildren(root, {button, panel});
    Builder b = convert(kilnstudio::test::csdDocument(root));
    ASSERT_TRUE(b);
    const flatbuffers::CSParseBinary* r = verifiedRoot(*b);
    ASSERT_NE(r, nullptr);
    const flatbuffers::NodeTree* okTree = r->nodeTree()->children()->Get(0);
    EXPECT_EQ(okTree->classname()->str(), "Button");
    auto* okOptions = reinterpret_cast<const flatbuffers::Table*>(okTree->options()->data());
    ASSERT_TRUE(verifyOptions("Button", okOptions, b->GetBufferPointer(), b->GetSize()));
    // The button's table starts with the widget options its reader wrote.
    auto* widget = okOptions->GetPointer<const flatbuffers::WidgetOptions*>(4);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->callBackName()->str(), "onOk");
    EXPECT_EQ(widget->tag(), 2);
    // "Panel" keeps its editor name; the layout reader writes its options.
    const flatbuffers::NodeTree* panelTree = r->nodeTree()->children()->Get(1);
    EXPECT_EQ(panelTree->classname()->str(), "Panel");
    // Panel's options must pass the verifier its name maps to, which shows the layout reader wrote
    // them.
    EXPECT_TRUE(verifyOptions("Panel", reinterpret_cast<const flatbuffers::Table*>(panelTree->options()->data()),
                              b->GetBufferPointer(), b->GetSize()));
}

TEST_F(FlatBuffersSerializeTest, ConversionsAreRepeatable) {
    // Nothing of one conversion (sheet list, simulator mode) reaches the
    // next: the same document gives the same bytes, before and after a
    // simulator conversion of it.
    auto bytes = [](const Builder& b) {
        return std::vector<uint8_t>(b->GetBufferPointer(), b->GetBufferPointer() + b->GetSize());
    };
    Builder first = convert(everyKind());
    // The simulator run sits between two normal runs, so any state it left behind would make the
    // first and last runs differ.
    Builder simulator = convert(everyKind(), true);
    Builder again = convert(everyKind());
    ASSERT_TRUE(first && simulator && again);
    EXPECT_EQ(bytes(first), bytes(again));
    // The simulator form must differ, for example because the project path keeps ".csd" there.
    EXPECT_NE(bytes(first), bytes(simulator));
}

TEST_F(FlatBuffersSerializeTest, ConvertedDocumentsLoadThroughTheNodeReaders) {
    Builder b = convert(everyKind());
    ASSERT_TRUE(b);
    test::LogCapture log;
    // Built through the loader above, not through the node loader.
    Node* scene = load(*b);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getTag(), 1);
    EXPECT_EQ(scene->getContentSize(), Size(100, 50));

    auto* group = scene->getChildByTag(2);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->getChildByTag(21), nullptr);

    auto* hero = dynamic_cast<Sprite*>(scene->getChildByTag(3));
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(hero->getTexture(), nullptr);
    EXPECT_EQ(hero->getTexture()->getPixelsWide(), 6);
    EXPECT_TRUE(hero->isFlippedY());

    EXPECT_NE(dynamic_cast<ParticleSystemQuad*>(scene->getChildByTag(5)), nullptr);
    EXPECT_NE(dynamic_cast<TMXTiledMap*>(scene->getChildByTag(6)), nullptr);
    // The project node is built from its properties alone. The audio node is expected even though
    // bang.wav is never written.
    EXPECT_NE(scene->getChildByTag(7), nullptr);
    EXPECT_NE(scene->getChildByTag(8), nullptr);
    // No reader: skipped with a log line, its siblings still load.
    EXPECT_EQ(scene->getChildByTag(9), nullptr);
    EXPECT_TRUE(log.contains("options of Mystery refused"));
}

TEST_F(FlatBuffersSerializeTest, TimelineFramesOfEveryKind) {
    using Check = std::function<void(const flatbuffers::Frame*)>;
    struct Case {
        const char* frameType;
        Xml frame;
        Check check;
    };
    // Each case is one frame element under a timeline of the given frame type, and its check reads
    // back the single converted frame.
    const std::vector<Case> cases = {
        {"VisibleFrame", Xml("BoolFrame").attr("FrameIndex", "3").attr("Value", "True").attr("Tween", "True"),
         [](const flatbuffers::Frame* f) {
             ASSERT_NE(f->visibleFrame(), nullptr);
             EXPECT_EQ(f->visibleFrame()->frameIndex(), 3);
             EXPECT_TRUE(f->visibleFrame()->value());
             // The visibility frame reads "Tween" as an integer: "True" is 0.
             EXPECT_FALSE(f->visibleFrame()->tween());
         }},
        {"VisibleFrame", Xml("BoolFrame").attr("Value", "true"),
         [](const flatbuffers::Frame* f) {
             // Lowercase "true" is not read as set. The absent Tween attribute comes out true.
             EXPECT_FALSE(f->visibleFrame()->value());
             EXPECT_TRUE(f->visibleFrame()->tween());
         }},
        {"VisibleFrame", Xml("BoolFrame").attr("Tween", "1"),
         [](const flatbuffers::Frame* f) { EXPECT_TRUE(f->visibleFrame()->tween()); }},
        {"ZOrderFrame", Xml("IntFrame").attr("FrameIndex", "1").attr("Value", "-4").attr("Tween", "True"),
         [](const flatbuffers::Frame* f) {
             ASSERT_NE(f->zOrderFrame(), nullptr);
             EXPECT_EQ(f->zOrderFrame()->value(), -4);
             EXPECT_TRUE(f->zOrderFrame()->tween());
         }},
        {"ZOrderFrame", Xml("IntFrame").attr("Tween", "False"),
         [](const flatbuffers::Frame* f) { EXPECT_FALSE(f->zOrderFrame()->tween()); }},
        {"PositionFrame", Xml("PointFrame").attr("FrameIndex", "2").attr("X", "1.5").attr("Y", "-2"),
         [](const flatbuffers::Frame* f) {
             ASSERT_NE(f->positionFrame(), nullptr);
             EXPECT_FLOAT_EQ(f->positionFrame()->position()->x(), 1.5f);
             EXPECT_FLOAT_EQ(f->positionFrame()->position()->y(), -2);
             // No Tween attribute was given, yet the point frame comes back tweened.
             EXPECT_TRUE(f->positionFrame()->tween());
         }},
        {"ScaleFrame", Xml("PointFrame").attr("X", "2"),
         [](const flatbuffers::Frame* f) {
             ASSERT_NE(f->scaleFrame(), nullptr);
             EXPECT_EQ(f->scaleFrame()->position()->x(), 2);
             // Y was not given and reads 0.
             EXPECT_EQ(f->scaleFrame()->position()->y(), 0);
         }},
        {"RotationSkewFrame", Xml("PointFrame").attr("X", "30").attr("Y", "40"),
         [](const flatbuffers::Frame* f) { EXPECT_EQ(f->rotationSkewFrame()->position()->y(), 40); }},
        {"AnchorPointFrame", Xml("PointFrame").attr("X", "0.5"),
         [](const flatbuffers::Frame* f) { EXPECT_EQ(f->anchorPointFrame()->position()->x(), 0.5f); }},
        {"EventFrame", Xml("StringFrame").attr("FrameIndex", "9").attr("Value", "boom"),
         [](const flatbuffers::Frame* f) {
             ASSERT_NE(f->eventFrame(), nullptr);
             EXPECT_EQ(f->eventFrame()->value()->str(), "boom");
             EXPECT_EQ(f->eventFrame()->frameIndex(), 9);
         }},
        {"EventFrame", Xml("StringFrame"),
         [](const flatbuffers::Frame* f) {
             // A frame with no Value still gets a string field, the empty string.
             ASSERT_NE(f->eventFrame()->value(), nullptr);
             EXPECT_EQ(f->eventFrame()->value()->str(), "");
         }},
        {"ColorFrame",
         Xml("ColorFrame").attr("Alpha", "128").child(Xml("Color").attr("R", "1").attr("G", "2")).child(
             Xml("Color").attr("R", "300").attr("B", "4")),
         [](const flatbuffers::Frame* f) {
             ASSERT_NE(f->colorFrame(), nullptr);
             const flatbuffers::Color* c = f->colorFrame()->color();
             EXPECT_EQ(c->a(), 128);
             // Both Color children are read in turn. R comes from the second one: 300 is kept in
             // eight bits as 300 − 256 = 44. G is taken from the first child only, B from the
             // second only, and alpha from the frame's own "Alpha" attribute.
             EXPECT_EQ(c->r(), 44);
             EXPECT_EQ(c->g(), 2);
             EXPECT_EQ(c->b(), 4);
         }},
        // A colour frame without "Alpha" is transparent.
        {"ColorFrame", Xml("ColorFrame").child(Xml("Color").attr("R", "255").attr("G", "255").attr("B", "255")),
         [](const flatbuffers::Frame* f) { EXPECT_EQ(f->colorFrame()->color()->a(), 0); }},
        {"TextureFrame", Xml("TextureFrame").child(kilnstudio::test::fileData("Normal", "a.png")),
         [](const flatbuffers::Frame* f) {
             ASSERT_NE(f->textureFrame(), nullptr);
             EXPECT_EQ(f->textureFrame()->textureFile()->path()->str(), "a.png");
             EXPECT_EQ(f->textureFrame()->textureFile()->resourceType(), 0);
         }},
    };
    for (const Case& c : cases) {
        // Labels any failure with the frame type and the frame element's XML.
        SCOPED_TRACE(c.frameType + std::string(" ") + c.frame.str());
        Xml animation("Animation");
        animation.attr("Duration", "10");
        animation.child(Xml("Timeline").attr("ActionTag", "5").attr("FrameType", c.frameType).child(c.frame));
        // The object tree is an empty ObjectData; only the animation matters here.
        Builder b = convert(kilnstudio::test::csdDocument(Xml("ObjectData"), &animation));
        ASSERT_TRUE(b);
        const flatbuffers::CSParseBinary* root = verifiedRoot(*b);
        ASSERT_NE(root, nullptr);
        ASSERT_NE(root->action(), nullptr);
        ASSERT_EQ(root->action()->timelines()->size(), 1u);
        const flatbuffers::TimeLine* timeline = root->action()->timelines()->Get(0);
        EXPECT_EQ(timeline->actionTag(), 5);
        EXPECT_EQ(timeline->frameType()->str(), c.frameType);
        ASSERT_EQ(timeline->frames()->size(), 1u);
        c.check(timeline->frames()->Get(0));
    }
}

TEST_F(FlatBuffersSerializeTest, AnimationFieldsAndUnknownFrameKinds) {
    Xml animation("Animation");
    animation.attr("Duration", "42");
    // The "RotationFrame" timeline ends up with no frames. The ZOrderFrame timeline, which has no
    // ActionTag, keeps both of its frames even though "F" is not a frame element name, so the
    // timeline's frame type alone decides how frames are read.
    animation.child(Xml("Timeline").attr("ActionTag", "1").attr("FrameType", "RotationFrame").child(Xml("F")));
    animation.child(Xml("Timeline").attr("FrameType", "ZOrderFrame").child(Xml("F")).child(Xml("F")));
    Builder b = convert(kilnstudio::test::csdDocument(Xml("ObjectData"), &animation));
    ASSERT_TRUE(b);
    const flatbuffers::CSParseBinary* root = verifiedRoot(*b);
    ASSERT_NE(root, nullptr);
    const flatbuffers::NodeAction* action = root->action();
    EXPECT_EQ(action->duration(), 42);
    // No "Speed": the field is not stored and reads 0.
    EXPECT_FALSE(reinterpret_cast<const flatbuffers::Table*>(action)->GetOptionalFieldOffset(
        flatbuffers::NodeAction::VT_SPEED));
    EXPECT_EQ(action->speed(), 0);
    EXPECT_EQ(action->timelines()->Get(0)->frames()->size(), 0u);
    EXPECT_EQ(action->timelines()->Get(1)->frames()->size(), 2u);
}

TEST_F(FlatBuffersSerializeTest, SimulatorModeHoldsForItsConversionOnly) {
    // Returns the document's sheet list followed by the sprite's resource type, the texture
    // frame's resource type and the project node's file name. One vector then captures the whole
    // effect of a mode.
    auto texturesOf = [](const std::string& type, bool simulator) {
        Xml animation("Animation");
        animation.child(Xml("Timeline").attr("FrameType", "TextureFrame").child(
            Xml("TextureFrame").child(kilnstudio::test::fileData(type, "f.png", "frames.plist"))));
        Xml root("ObjectData");
        Xml sprite = kilnstudio::test::object("SpriteObjectData", "s");
        sprite.child(kilnstudio::test::fileData(type, "s.png", "sprites.plist"));
        Xml project = kilnstudio::test::object("ProjectNodeObjectData", "p");
        project.child(kilnstudio::test::fileData("Normal", "nested/part.csd"));
        withChildren(root, {sprite, project});
        Builder b = convert(kilnstudio::test::csdDocument(root, &animation), simulator);
        // Even when `simulator` is true, the mode is off again once the conversion returns.
        EXPECT_FALSE(FlatBuffersSerialize::isSimulatorMode());
        const flatbuffers::CSParseBinary* r = verifiedRoot(*b);
        auto* spriteOptions = reinterpret_cast<const flatbuffers::SpriteOptions*>(
            r->nodeTree()->children()->Get(0)->options()->data());
        auto* projectOptions = reinterpret_cast<const flatbuffers::ProjectNodeOptions*>(
            r->nodeTree()->children()->Get(1)->options()->data());
        auto* frame = r->action()->timelines()->Get(0)->frames()->Get(0)->textureFrame();
        std::vector<std::string> out = strings(r->textures());
        out.push_back(std::to_string(spriteOptions->fileNameData()->resourceType()));
        out.push_back(std::to_string(frame->textureFile()->resourceType()));
        out.push_back(projectOptions->fileName()->str());
        return out;
    };
    // Outside simulator mode a marked sub-image is a sheet frame whose sheet
    // the document lists; in simulator mode it is an image of its own and a
    // project node keeps its editor path.
    EXPECT_EQ(texturesOf("MarkedSubImage", false),
              (std::vector<std::string>{"frames.plist", "sprites.plist", "1", "1", "nested/part.csb"}));
    // In simulator mode no sheet is listed, both entries have type 0, and ".csd" is kept. Compare
    // the line above, where both sheets are listed (the animation's sheet first) and both types
    // are 1.
    EXPECT_EQ(texturesOf("MarkedSubImage", true), (std::vector<std::string>{"0", "0", "nested/part.csd"}));
    // The next conversion outside simulator mode is not affected, and lists
    // only its own sheets.
    EXPECT_EQ(texturesOf("MarkedSubImage", false),
              (std::vector<std::string>{"frames.plist", "sprites.plist", "1", "1", "nested/part.csb"}));
    // A "Normal" entry lists no sheet and has type 0 in both places.
    EXPECT_EQ(texturesOf("Normal", false), (std::vector<std::string>{"0", "0", "nested/part.csb"}));
}

TEST_F(FlatBuffersSerializeTest, ContentSearchAndRefusedDocuments) {
    struct Case {
        const char* what;
        std::string xml;
        bool converts;
        const char* logged;
    };
    // Going by these expectations, the search for Content starts at the root's first child. It
    // enters an element's first child when there is one, moves to the next sibling when there is
    // none, and never climbs back up. So in the third case it reaches B, finds no sibling, and
    // never sees the Content beside A. A Content element with attributes is passed over.
    const Case cases[] = {
        {"editor layout", kilnstudio::test::csdDocument(Xml("ObjectData").attr("Tag", "3")), true, nullptr},
        {"a Content with attributes is passed over",
         "<F><Content ctype=\"x\"><ObjectData Tag=\"7\" /></Content></F>", false,
         "FlatBuffersSerialize: editor XML has no Content element"},
        {"the search runs into children and on to siblings",
         "<F><A><B /></A><Content><ObjectData Tag=\"3\" /></Content></F>", false,
         "FlatBuffersSerialize: editor XML has no Content element"},
        {"first child, then its first child", "<F><A><Content><ObjectData Tag=\"3\" /></Content></A></F>", true,
         nullptr},
        {"sibling after a childless element", "<F><A /><Content><ObjectData Tag=\"3\" /></Content></F>", true,
         nullptr},
        {"no content", "<F><A /></F>", false, "has no Content element"},
        {"not XML", "<F><Content></F>", false, "FlatBuffersSerialize: editor XML does not parse"},
        {"empty", "", false, "does not parse"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::LogCapture log;
        Builder b = convert(c.xml);
        EXPECT_EQ(static_cast<bool>(b), c.converts);
        if (b) {
            const flatbuffers::CSParseBinary* root = verifiedRoot(*b);
            ASSERT_NE(root, nullptr);
            ASSERT_NE(root->nodeTree(), nullptr);
            // Each accepted case puts tag 3 on its object data, read back here from the root's
            // widget options.
            EXPECT_EQ(reinterpret_cast<const flatbuffers::WidgetOptions*>(root->nodeTree()->options()->data())->tag(),
                      3);
        }
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.contains(c.logged));
        }
    }
    // A document without an object tree or animation has neither field.
    Builder empty = convert("<F><Content /></F>");
    ASSERT_TRUE(empty);
    EXPECT_EQ(verifiedRoot(*empty)->nodeTree(), nullptr);
    EXPECT_EQ(verifiedRoot(*empty)->action(), nullptr);
    EXPECT_EQ(verifiedRoot(*empty)->textures()->size(), 0u);
}

// A file converts as its text does in the entry's mode: the project node
// names a ".csd" only for the simulator.
TEST_F(FlatBuffersSerializeTest, FileEntriesConvertAsTheirTextInTheirMode) {
    Xml root("ObjectData");
    Xml project = kilnstudio::test::object("ProjectNodeObjectData", "p");
    project.child(kilnstudio::test::fileData("Normal", "nested/part.csd"));
    withChildren(root, {project});
    const std::string text = kilnstudio::test::csdDocument(root);
    test::writeText(folder.file("doc.csd"), text);
    auto bytes = [](const flatbuffers::FlatBufferBuilder& b) {
        return std::vector<uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
    };
    FlatBuffersSerialize* serializer = FlatBuffersSerialize::getInstance();
    // Converting the file must give the same bytes as converting its text directly in the matching
    // mode.
    Builder plain = serializer->createFlatBuffersWithXMLFile(folder.file("doc.csd"));
    // The simulator form returns a builder the serializer keeps hold of; deleteFlatBufferBuilder
    // releases it at the end of the test.
    flatbuffers::FlatBufferBuilder* simulator = serializer->createFlatBuffersWithXMLFileForSimulator(folder.file("doc.csd"));
    ASSERT_TRUE(plain);
    ASSERT_NE(simulator, nullptr);
    EXPECT_EQ(bytes(*plain), bytes(*convert(text, false)));
    EXPECT_EQ(bytes(*simulator), bytes(*convert(text, true)));
    EXPECT_NE(bytes(*plain), bytes(*simulator));
    serializer->deleteFlatBufferBuilder();
}

TEST_F(FlatBuffersSerializeTest, SimulatorBuffersAreReleasedInnermostFirst) {
    FlatBuffersSerialize* serializer = FlatBuffersSerialize::getInstance();
    test::writeText(folder.file("outer.csd"), kilnstudio::test::csdDocument(Xml("ObjectData").attr("Tag", "1")));
    test::writeText(folder.file("inner.csd"), kilnstudio::test::csdDocument(Xml("ObjectData").attr("Tag", "2")));
    // Counts the builders already held, so the final check is relative to this number.
    size_t held = serializer->heldBuilderCount();
    flatbuffers::FlatBufferBuilder* outer = serializer->createFlatBuffersWithXMLFileForSimulator(folder.file("outer.csd"));
    ASSERT_NE(outer, nullptr);
    EXPECT_FALSE(FlatBuffersSerialize::isSimulatorMode());
    // A second simulator conversion while the first is still held, as when a nested document is
    // converted during the outer document's load.
    flatbuffers::FlatBufferBuilder* inner = serializer->createFlatBuffersWithXMLFileForSimulator(folder.file("inner.csd"));
    ASSERT_NE(inner, nullptr);
    // This first release drops the inner builder, the one made last.
    serializer->deleteFlatBufferBuilder();
    // The outer buffer is intact while its own load goes on.
    const flatbuffers::CSParseBinary* root = verifiedRoot(*outer);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(reinterpret_cast<const flatbuffers::WidgetOptions*>(root->nodeTree()->options()->data())->tag(), 1);
    serializer->deleteFlatBufferBuilder();
    // After the second release the count is back where it started.
    EXPECT_EQ(serializer->heldBuilderCount(), held);

    test::LogCapture log;
    // A missing file gives null in both forms, each form logs the line once, and nothing is left
    // held.
    EXPECT_EQ(serializer->createFlatBuffersWithXMLFileForSimulator(folder.file("missing.csd")), nullptr);
    EXPECT_EQ(serializer->createFlatBuffersWithXMLFile(folder.file("missing.csd")), nullptr);
    EXPECT_EQ(log.count("FlatBuffersSerialize: no editor file"), 2);
    EXPECT_EQ(serializer->heldBuilderCount(), held);
}

TEST_F(FlatBuffersSerializeTest, DeeplyNestedDocumentsAreRefused) {
    // The XML parser's depth limit bounds the converter's recursion: 60 node
    // levels are 120 element levels, past what it takes.
    Xml leaf = kilnstudio::test::object("", "leaf");
    // Each pass wraps the current subtree in one more node, 60 times in all.
    for (int i = 0; i < 60; ++i) {
        Xml parent = kilnstudio::test::object("", "n");
        withChildren(parent, {leaf});
        leaf = parent;
    }
    Xml root("ObjectData");
    withChildren(root, {leaf});
    test::LogCapture log;
    EXPECT_FALSE(convert(kilnstudio::test::csdDocument(root)));
    EXPECT_TRUE(log.contains("does not parse"));
}

TEST_F(FlatBuffersSerializeTest, CorruptBuffersAreRefusedOrReadSafely) {
    Builder b = convert(everyKind());
    ASSERT_TRUE(b);
    const std::vector<uint8_t> good(b->GetBufferPointer(), b->GetBufferPointer() + b->GetSize());
    int refused = 0;
    // Buffers the verifier refuses are counted. Accepted ones are built through the loader above,
    // which lets a reader see an options table only after verifyOptions accepts it.
    auto walk = [&](std::vector<uint8_t> bytes) {
        if (!kilnstudio::verifyNodeFileBuffer(bytes.data(), bytes.size())) {
            ++refused;
            return;
        }
        const flatbuffers::CSParseBinary* root = flatbuffers::GetCSParseBinary(bytes.data());
        if (root->nodeTree() != nullptr) {
            buildTree(root->nodeTree(), bytes.data(), bytes.size());
        }
    };
    test::LogCapture log;
    // Every strict prefix of the good buffer, from zero bytes up to one byte short of the full
    // length.
    for (size_t length = 0; length < good.size(); ++length) {
        walk(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(length)));
    }
    // Then each byte of the full buffer is changed in turn by XOR with a fixed mask.
    for (size_t i = 0; i < good.size(); ++i) {
        std::vector<uint8_t> flipped = good;
        flipped[i] ^= 0xA5;
        walk(flipped);
    }
    // At least one damaged buffer must be refused. The two verifier log lines together must number
    // exactly the refusals.
    EXPECT_GT(refused, 0);
    EXPECT_EQ(log.count("node file: the buffer failed verification") +
                  log.count("node file: the buffer is empty or too short"),
              refused);
}
