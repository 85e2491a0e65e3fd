/*
 * Tests for the node-kind readers, which turn editor XML into flatbuffer option tables and build
 * or update nodes from those tables. The fixture registers the readers and writes an image, a
 * particle plist, a tileset and a TMX map into a temporary folder. Most tests call writeOptions
 * with a reader and an XML string, check the fields of the finished table, and then pass the table
 * to createNodeWithFlatBuffers or setPropsWithFlatBuffers. ReaderContext::ConversionScope switches
 * simulator mode on for a conversion and collects the sprite-sheet entries it registers into a
 * texture list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tinyxml2.h>

#include "CSParseBinary_generated.h"
#include "NodeReaderOptions_generated.h"
#include "core/ObjectFactory.h"
#include "director/Director.h"
#include "editor-support/studio-files/node/ComAudioReader.h"
#include "editor-support/studio-files/node/NodeReader.h"
#include "editor-support/studio-files/node/NodeReaderRegistry.h"
#include "editor-support/studio-files/node/ProjectNodeReader.h"
#include "editor-support/studio-files/node/SimpleNodeReaders.h"
#include "editor-support/studio-files/node/SpriteReader.h"
#include "editor-support/studio-files/readers/ReaderContext.h"
#include "editor-support/studio-files/support/CsdWriter.h"
#include "particles/ParticleSystemQuad.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "support/LogCapture.h"
#include "support/SpriteFixtures.h"
#include "tilemaps/TMXFixtures.h"
#include "tilemaps/TMXTiledMap.h"

using namespace kiln;
using kilnstudio::ReaderContext;
using kilnstudio::test::OptionsBuffer;
using kilnstudio::test::writeOptions;

namespace {

// Builds the particle plist that SetUp saves as fire.plist: ten particles, duration -1, and blend
// values given as integers. Its texture is dot.png, which SetUp writes into the same folder, so
// loading the plist can find the image.
std::string particlePlist() {
    using namespace test::plist;
    return test::plistDocument(key("maxParticles") + integer(10) + key("duration") + real(-1) +
                               key("emitterType") + integer(0) + key("particleLifespan") + real(1) +
                               key("startParticleSize") + real(4) + key("finishParticleSize") + real(4) +
                               key("startColorAlpha") + real(1) + key("finishColorAlpha") + real(1) +
                               key("blendFuncSource") + integer(1) + key("blendFuncDestination") + integer(771) +
                               key("textureFileName") + str("dot.png"));
}

class NodeKindReadersTest : public ::testing::Test {
protected:
    // Reader registration runs before every test, because the first test checks the factory
    // lookups. hero.png is 6 by 4, and sprite tests check that width. level.tmx is a 2 by 2
    // orthogonal map with 8-pixel tiles taken from one tileset image.
    void SetUp() override {
        kilnstudio::registerNodeReaders();
        test::writePng(folder.file("hero.png"), 6, 4);
        test::writePng(folder.file("dot.png"), 2, 2);
        test::writeText(folder.file("fire.plist"), particlePlist());
        test::writeTilesetImage(folder.file("tiles.png"), 2, 1, 8);
        test::writeText(folder.file("level.tmx"),
                        test::mapXml("orthogonal", 2, 2, 8, 8,
                                     test::tilesetXml(1, "tiles.png", 8) + test::layerXml("ground", 2, 2, {1, 2, 2, 1})));
    }

    // Returns the full path inside the temporary folder. Tests that load a node need it; tests
    // that only convert XML use bare names.
    std::string file(const std::string& name) const { return folder.file(name); }

    test::SpriteSceneEnv sceneEnv;
    test::TempFolder folder;
};

} // namespace

// Each name creates the same singleton that the reader's getInstance returns, so the factory hands
// out shared readers rather than new ones.
TEST_F(NodeKindReadersTest, RegistrationNamesTheFourFactoryReaders) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    EXPECT_EQ(factory->createObject("SingleNodeReader"), kilnstudio::SingleNodeReader::getInstance());
    EXPECT_EQ(factory->createObject("SpriteReader"), kilnstudio::SpriteReader::getInstance());
    EXPECT_EQ(factory->createObject("ParticleReader"), kilnstudio::ParticleReader::getInstance());
    EXPECT_EQ(factory->createObject("GameMapReader"), kilnstudio::GameMapReader::getInstance());
    // The project node and audio readers are reached directly.
    EXPECT_FALSE(factory->isRegistered("ProjectNodeReader"));
    EXPECT_FALSE(factory->isRegistered("ComAudioReader"));
}

TEST_F(NodeKindReadersTest, SpriteResourceTypesAndSheetRegistration) {
    // expectedType is the resource type stored in the table. addsSheet tells whether the
    // conversion adds an entry to the texture list.
    struct Case {
        const char* type;  // nullptr: no Type attribute
        bool simulator;
        int expectedType;
        bool addsSheet;
    };
    // Normal, Default and a missing Type store 0. PlistSubImage stores 1 and adds the sheet in
    // both modes. MarkedSubImage acts like PlistSubImage only outside simulator mode; inside it,
    // it stores 0 and adds nothing.
    const Case cases[] = {
        {"Normal", false, 0, false},        {"Default", false, 0, false},
        {"MarkedSubImage", false, 1, true}, {"MarkedSubImage", true, 0, false},
        {"PlistSubImage", false, 1, true},  {"PlistSubImage", true, 1, true},
        {nullptr, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type ? c.type : "(none)") + (c.simulator ? " simulator" : ""));
        kilnstudio::test::Xml element("Sprite");
        kilnstudio::test::Xml data("FileData");
        if (c.type != nullptr) {
            data.attr("Type", c.type);
        }
        data.attr("Path", "hero.png").attr("Plist", "sheet.plist");
        element.child(data);

        ReaderContext::TextureList textures;
        OptionsBuffer buffer;
        {
            // The scope sits in its own block, so it ends before the assertions run; the check
            // after the loop shows that simulator mode is off again.
            ReaderContext::ConversionScope scope(c.simulator, &textures);
            buffer = writeOptions(kilnstudio::SpriteReader::getInstance(), element.str());
        }
        ASSERT_TRUE(buffer.verify<flatbuffers::SpriteOptions>());
        const auto* resource = buffer.as<flatbuffers::SpriteOptions>()->fileNameData();
        EXPECT_EQ(resource->resourceType(), c.expectedType);
        EXPECT_EQ(resource->path()->str(), "hero.png");
        EXPECT_EQ(resource->plistFile()->str(), "sheet.plist");
        ASSERT_EQ(textures.size(), c.addsSheet ? 1u : 0u);
        if (c.addsSheet) {
            // The texture list holds offsets into the buffer's builder, so each entry is resolved
            // against that builder while the builder is still alive.
            auto* sheet = flatbuffers::GetTemporaryPointer(*buffer.builder, textures[0]);
            EXPECT_EQ(sheet->str(), "sheet.plist");
        }
    }
    // Outside a conversion the simulator mode is off.
    EXPECT_FALSE(ReaderContext::isSimulatorMode());
}

// Two FileData children go through the same reader pass. The first is PlistSubImage with no Plist,
// so it registers an empty name. The second has no Type but still registers "s.plist". The table
// keeps the last path.
TEST_F(NodeKindReadersTest, SpriteSheetEntriesAreAddedEvenWithoutAPlist) {
    ReaderContext::TextureList textures;
    ReaderContext::ConversionScope scope(false, &textures);
    OptionsBuffer buffer = writeOptions(kilnstudio::SpriteReader::getInstance(),
                                        "<S><FileData Type=\"PlistSubImage\" Path=\"a.png\" />"
                                        "<FileData Path=\"b.png\" Plist=\"s.plist\" /></S>");
    // The second FileData keeps the first one's type and registers again.
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(flatbuffers::GetTemporaryPointer(*buffer.builder, textures[0])->str(), "");
    EXPECT_EQ(flatbuffers::GetTemporaryPointer(*buffer.builder, textures[1])->str(), "s.plist");
    EXPECT_EQ(buffer.as<flatbuffers::SpriteOptions>()->fileNameData()->path()->str(), "b.png");
}

TEST_F(NodeKindReadersTest, SpritesLoadTheirImageAndFlips) {
    auto* reader = kilnstudio::SpriteReader::getInstance();
    // A file of its own, flipped by the node attributes.
    OptionsBuffer own = writeOptions(
        reader, "<S FlipX=\"True\" Name=\"s\"><FileData Type=\"Normal\" Path=\"" + file("hero.png") + "\" /></S>");
    // createNodeWithFlatBuffers returns a Node, so a cast is needed to check sprite state. The
    // texture width of 6 shows that the file itself was loaded.
    auto* sprite = dynamic_cast<Sprite*>(reader->createNodeWithFlatBuffers(own.table()));
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getTexture()->getPixelsWide(), 6);
    EXPECT_TRUE(sprite->isFlippedX());
    EXPECT_FALSE(sprite->isFlippedY());
    EXPECT_EQ(sprite->getName(), "s");

    // A false flip leaves the sprite's own flip.
    OptionsBuffer unflipped = writeOptions(reader, "<S><FileData Type=\"Normal\" Path=\"" + file("hero.png") + "\" /></S>");
    Sprite* flipped = Sprite::create();
    flipped->setFlippedY(true);
    // The XML has no FlipY attribute, so applying the properties must leave the flip already set
    // on the sprite.
    reader->setPropsWithFlatBuffers(flipped, unflipped.table());
    EXPECT_TRUE(flipped->isFlippedY());

    // The plain node reader applies no flips.
    Sprite* plain = Sprite::create();
    // The nested nodeOptions table is a typed flatbuffer table, so it is cast to the generic Table
    // that the base reader takes. Only generic node properties are applied, so FlipX stays off.
    kilnstudio::NodeReader::getInstance()->setPropsWithFlatBuffers(
        plain, reinterpret_cast<const flatbuffers::Table*>(own.as<flatbuffers::SpriteOptions>()->nodeOptions()));
    EXPECT_FALSE(plain->isFlippedX());

    // A sheet frame: the frame named by the path.
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(file("hero.png"));
    // Registers a 3 by 2 frame of the 6 by 4 image under the name "hero_walk". A PlistSubImage
    // path names a frame in the cache, and the resulting 3 by 2 rect shows that the frame was used
    // instead of the whole file.
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(1, 1, 3, 2)),
                                                    "hero_walk");
    OptionsBuffer framed = writeOptions(reader, "<S><FileData Type=\"PlistSubImage\" Path=\"hero_walk\" /></S>");
    auto* fromFrame = dynamic_cast<Sprite*>(reader->createNodeWithFlatBuffers(framed.table()));
    ASSERT_NE(fromFrame, nullptr);
    EXPECT_EQ(fromFrame->getTextureRect().size, Size(3, 2));

    // An empty path gives a sprite without an image that still has its properties.
    OptionsBuffer empty = writeOptions(reader, "<S Tag=\"5\" />");
    // With no FileData the reader still builds a Sprite, and node properties such as Tag 5 still
    // apply.
    auto* bare = dynamic_cast<Sprite*>(reader->createNodeWithFlatBuffers(empty.table()));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getTag(), 5);
}

TEST_F(NodeKindReadersTest, ParticlesAndMapsLoadFromTheirFile) {
    struct Case {
        const char* what;
        kilnstudio::NodeReaderProtocol* reader;
        std::string xml;
        bool loads;
        const char* logged;
    };
    auto* particles = kilnstudio::ParticleReader::getInstance();
    auto* maps = kilnstudio::GameMapReader::getInstance();
    // Successful cases carry Tag 3 so the loaded node can be told apart. Failing cases give the
    // log text expected from the reader.
    const Case cases[] = {
        {"particle file", particles, "<P Tag=\"3\"><FileData Type=\"Normal\" Path=\"" + file("fire.plist") + "\" /></P>",
         true, nullptr},
        // The type is dropped: a sheet type still loads from the path.
        {"particle with a sheet type", particles,
         "<P Tag=\"3\"><FileData Type=\"PlistSubImage\" Path=\"" + file("fire.plist") + "\" /></P>", true, nullptr},
        {"particle without a file", particles, "<P />", false, "ParticleReader: empty file name"},
        {"particle file missing", particles, "<P><FileData Path=\"" + file("none.plist") + "\" /></P>", false,
         "ParticleReader: cannot load"},
        {"map file", maps, "<M Tag=\"3\"><FileData Type=\"Normal\" Path=\"" + file("level.tmx") + "\" /></M>", true,
         nullptr},
        {"map without a file", maps, "<M />", false, "GameMapReader: empty file name"},
        {"map file missing", maps, "<M><FileData Path=\"" + file("none.tmx") + "\" /></M>", false,
         "GameMapReader: cannot load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OptionsBuffer buffer = writeOptions(c.reader, c.xml);
        // Every case stores resource type 0, including the PlistSubImage one, because the readers
        // drop the type. Both particle and map buffers are read here through the particle options
        // type.
        EXPECT_EQ(buffer.as<flatbuffers::ParticleSystemOptions>()->fileNameData()->resourceType(), 0);
        // The capture is created before the node is built, so messages logged while loading are
        // caught.
        test::LogCapture log;
        Node* node = c.reader->createNodeWithFlatBuffers(buffer.table());
        EXPECT_EQ(node != nullptr, c.loads);
        if (node != nullptr) {
            EXPECT_EQ(node->getTag(), 3);
            // A loaded node must be the concrete type for its reader: a quad particle system for
            // particles, a tiled map for maps.
            EXPECT_TRUE(c.reader == particles ? dynamic_cast<ParticleSystemQuad*>(node) != nullptr
                                              : dynamic_cast<TMXTiledMap*>(node) != nullptr);
        }
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.contains(c.logged));
        }
    }
}

TEST_F(NodeKindReadersTest, SheetFrameReferencesNameNoParticleFile) {
    // A table written by hand with type 1 (the converter never writes one).
    tinyxml2::XMLDocument element;
    // Options are built by hand here because the converter always stores type 0 for particles.
    element.Parse("<N />");
    flatbuffers::FlatBufferBuilder b;
    auto nodeOptions = kilnstudio::NodeReader::getInstance()->createOptionsWithFlatBuffers(element.RootElement(), &b);
    // The arguments are the path, an empty plist name and resource type 1.
    auto resource = flatbuffers::CreateResourceData(b, b.CreateString(file("fire.plist")), b.CreateString(""), 1);
    // The offset of the node options is re-wrapped as a WidgetOptions offset because the particle
    // options builder takes that type.
    b.Finish(flatbuffers::CreateParticleSystemOptions(
        b, flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o), resource));
    test::LogCapture log;
    // A sheet-frame reference gives no node, even though the path points to a particle file that
    // loads in the other test, and the refusal is logged.
    EXPECT_EQ(kilnstudio::ParticleReader::getInstance()->createNodeWithFlatBuffers(
                  flatbuffers::GetRoot<flatbuffers::Table>(b.GetBufferPointer())),
              nullptr);
    EXPECT_TRUE(log.contains("resource type 1"));
}

TEST_F(NodeKindReadersTest, SingleNodesAreNodesWithTheirProperties) {
    auto* reader = kilnstudio::SingleNodeReader::getInstance();
    // A single node table holds only node properties, here Tag 8 and position (1, 2).
    OptionsBuffer buffer = writeOptions(reader, "<G Tag=\"8\"><Position X=\"1\" Y=\"2\" /></G>");
    ASSERT_TRUE(buffer.verify<flatbuffers::SingleNodeOptions>());
    Node* node = reader->createNodeWithFlatBuffers(buffer.table());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getTag(), 8);
    EXPECT_EQ(node->getPosition(), Vec2(1, 2));
}

TEST_F(NodeKindReadersTest, ProjectNodePathsAreCutAtTheLastDot) {
    struct Case {
        const char* path;
        const char* expected;
    };
    // The path is cut at its last dot and ".csb" is added. With no dot, the whole path is kept, so
    // "door" becomes "door.csb" and "" becomes ".csb". In "ui.v2/door" the last dot is inside the
    // folder name, so everything after "ui" is lost.
    const Case cases[] = {
        {"scenes/door.csd", "scenes/door.csb"},
        {"door", "door.csb"},
        {"a.b.csd", "a.b.csb"},
        // Only the folder holds a dot: the file name part is lost.
        {"ui.v2/door", "ui.csb"},
        {"", ".csb"},
    };
    auto* reader = kilnstudio::ProjectNodeReader::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        OptionsBuffer buffer = writeOptions(
            reader, "<P Tag=\"4\"><FileData Type=\"Normal\" Path=\"" + std::string(c.path) + "\" /></P>");
        ASSERT_TRUE(buffer.verify<flatbuffers::ProjectNodeOptions>());
        EXPECT_EQ(buffer.as<flatbuffers::ProjectNodeOptions>()->fileName()->str(), c.expected);
        // The static fileNameOf reads the same stored name straight from a generic table.
        EXPECT_EQ(kilnstudio::ProjectNodeReader::fileNameOf(buffer.table())->str(), c.expected);
        // The project node reader builds no node itself, but setPropsWithFlatBuffers still applies
        // Tag 4 to a node passed in.
        EXPECT_EQ(reader->createNodeWithFlatBuffers(buffer.table()), nullptr);
        Node* loaded = Node::create();
        reader->setPropsWithFlatBuffers(loaded, buffer.table());
        EXPECT_EQ(loaded->getTag(), 4);
    }
}

TEST_F(NodeKindReadersTest, AudioOptionsFromEditorXml) {
    struct Case {
        const char* volume;
        int stored;
    };
    // Volume is stored as an integer cut toward zero: 3.9 gives 3 and -2.5 gives -2. 1e20 is
    // capped at the int maximum, and text that is not a number gives 0.
    const Case cases[] = {{"0.5", 0}, {"0.8", 0}, {"3.9", 3}, {"-2.5", -2}, {"1e20", 2147483647}, {"loud", 0}};
    auto* reader = kilnstudio::ComAudioReader::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        OptionsBuffer buffer = writeOptions(reader, "<A Name=\"bang\" Loop=\"True\" Volume=\"" + std::string(c.volume) +
                                                        "\"><FileData Type=\"PlistSubImage\" Path=\"bang.wav\" "
                                                        "Plist=\"x\" /></A>");
        ASSERT_TRUE(buffer.verify<flatbuffers::ComAudioOptions>());
        const auto* o = buffer.as<flatbuffers::ComAudioOptions>();
        EXPECT_EQ(o->volume(), c.stored);
        EXPECT_EQ(o->name()->str(), "bang");
        EXPECT_TRUE(o->loop());
        // Enabled reads as false because the field is not written to the table at all, as the
        // check on the vtable offset confirms.
        EXPECT_FALSE(o->enabled());
        EXPECT_FALSE(reinterpret_cast<const flatbuffers::Table*>(o)->GetOptionalFieldOffset(
            flatbuffers::ComAudioOptions::VT_ENABLED));
        // The audio reader stores resource type 0 even for a PlistSubImage FileData, and the Name
        // attribute is stored both on the component and in the nested node options.
        EXPECT_EQ(o->fileNameData()->resourceType(), 0);
        EXPECT_EQ(o->fileNameData()->path()->str(), "bang.wav");
        EXPECT_EQ(o->nodeOptions()->name()->str(), "bang");
        // The audio reader builds no node from its table.
        EXPECT_EQ(reader->createNodeWithFlatBuffers(buffer.table()), nullptr);
    }
}
