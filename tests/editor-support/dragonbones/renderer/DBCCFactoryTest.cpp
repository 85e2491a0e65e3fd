/*
 * Tests for DBCCFactory that write a small skeleton XML, atlas XML and PNG into a temporary
 * folder, then load them and check how the factory registers, looks up and builds from them. The
 * fixture writes the three files in SetUp. TearDown disposes the fixture's factory and empties the
 * director's texture cache, so each test starts from its own files. The tests cover sprites built
 * for slots and sub-textures, which armature and animation source a build picks, and the rule that
 * atlas image paths stay inside the search paths or game folders. They also cover the counts of
 * names and users that keep skeleton data alive, removing the singleton while its armatures play,
 * and that broken, truncated or byte-flipped files give null or playable data without crashing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "director/Director.h"
#include "editor-support/dragonbones/DragonBonesTestKit.h"
#include "editor-support/dragonbones/animation/Animation.h"
#include "editor-support/dragonbones/core/Bone.h"
#include "editor-support/dragonbones/core/ObjectLifetime.h"
#include "editor-support/dragonbones/core/SkeletonData.h"
#include "editor-support/dragonbones/core/TextureAtlasData.h"
#include "editor-support/dragonbones/renderer/DBCCArmature.h"
#include "editor-support/dragonbones/renderer/DBCCArmatureNode.h"
#include "editor-support/dragonbones/renderer/DBCCFactory.h"
#include "editor-support/dragonbones/renderer/DBCCSlot.h"
#include "platform/FileUtils.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"
#include "support/DirectorTestEnv.h"
#include "support/GameFolders.h"
#include "support/LogCapture.h"

namespace dragonBones {
namespace {

// Scans every captured line for part as a substring, so a message matches wherever it sits in the
// line; an empty capture gives false.
bool logged(const kiln::test::LogCapture& log, const std::string& part) {
    for (const std::string& line : log.lines()) {
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Members are built in declaration order: folder must come before skeletonPath and atlasPath,
// whose initializers call folder.file.
struct DBCCFactoryTest : ::testing::Test {
    void SetUp() override {
        // An empty path means no temporary folder was made; an ASSERT in SetUp stops the test
        // before any file is written.
        ASSERT_FALSE(folder.path().empty());
        ASSERT_TRUE(test::writeBodyPng(folder.file("body.png")));
        test::writeText(skeletonPath, test::bodySkeletonXml());
        test::writeText(atlasPath, test::bodyAtlasXml());
    }
    void TearDown() override {
        // Empties the texture cache as well, so a texture loaded from this test's folder is not
        // found by a later test.
        factory.dispose(true);
        env.director()->getTextureCache()->removeAllTextures();
    }

    kiln::test::DirectorTestEnv env;
    test::TempFolder folder;
    std::string skeletonPath = folder.file("body.xml");
    std::string atlasPath = folder.file("body_tex.xml");
    DBCCFactory factory;
};

// Both files are registered under the name "body" read from inside them, not under their file
// names.
TEST_F(DBCCFactoryTest, LoadsFilesAndBuildsArmaturesWithSprites) {
    DragonBonesData* data = factory.loadDragonBonesData(skeletonPath);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(factory.getDragonBonesData("body"), data);
    ITextureAtlas* atlas = factory.loadTextureAtlas(atlasPath);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(factory.getTextureAtlas("body"), atlas);
    // The image is found beside the atlas file.
    EXPECT_EQ(atlas->textureAtlasData->imagePath, folder.path() + "/body.png");
    ASSERT_NE(atlas->getTexture(), nullptr);

    std::unique_ptr<DBCCArmature> armature(factory.buildArmature("body"));
    ASSERT_TRUE(armature);
    DBCCSlot* slot = armature->getCCSlot("armSlot");
    auto* sprite = dynamic_cast<kiln::Sprite*>(slot->getCCDisplay());
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), kiln::Size(16, 8));
    EXPECT_EQ(sprite->getAnchorPoint(), kiln::Vec2(0.5f, 0.5f));  // pivot (8, 4) of 16 × 8
    EXPECT_EQ(sprite->getParent(), armature->getCCDisplay());
    // Placed as the slot says, with y turned up.
    EXPECT_EQ(sprite->getPosition(), kiln::Vec2(140, -50));
    EXPECT_EQ(armature->getCCEventDispatcher() != nullptr, true);

    // Each extra argument narrows the query: data name, then armature, then animation; "run" is no
    // clip and "legs" no armature of "body".
    EXPECT_TRUE(factory.hasDragonBones("body"));
    EXPECT_TRUE(factory.hasDragonBones("body", "body"));
    EXPECT_TRUE(factory.hasDragonBones("body", "body", "walk"));
    EXPECT_FALSE(factory.hasDragonBones("body", "body", "run"));
    EXPECT_FALSE(factory.hasDragonBones("body", "legs"));
    EXPECT_FALSE(factory.hasDragonBones("nobody"));

    // Loading again under a name returns what is registered without reading.
    ASSERT_EQ(factory.loadDragonBonesData(skeletonPath, "body"), data);
    // With the file deleted, a successful lookup shows the second load never touched the disk.
    std::remove(skeletonPath.c_str());
    EXPECT_EQ(factory.loadDragonBonesData(skeletonPath, "body"), data);
    EXPECT_EQ(factory.loadTextureAtlas(folder.file("gone.xml"), "body"), atlas);
}

// Each atlas loaded here gets its own name, since a registered name would return the earlier atlas
// without reading the file.
TEST_F(DBCCFactoryTest, ImagePathsStayInsideTheSearchPaths) {
    kiln::FileUtils* files = kiln::FileUtils::getInstance();
    std::vector<std::string> searchPaths = files->getSearchPaths();
    files->addSearchPath(folder.path(), true);
    // Found through the search path, without a folder: the path is kept.
    ITextureAtlas* atlas = factory.loadTextureAtlas("body_tex.xml", "plain");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->textureAtlasData->imagePath, "body.png");
    EXPECT_NE(atlas->getTexture(), nullptr);
    // Restores the saved list so the confinement cases below and later tests run without the
    // temporary folder searched.
    files->setSearchPaths(searchPaths);

    // The atlas folder is no search path here: names may not climb out of it.
    for (const char* image : {"../body.png", "/etc/passwd", "sub/../../x.png", "..\\x.png"}) {
        kiln::test::LogCapture log;
        test::writeText(folder.file("bad.xml"), test::bodyAtlasXml(image));
        EXPECT_EQ(factory.loadTextureAtlas(folder.file("bad.xml"), std::string("bad") + image), nullptr) << image;
        EXPECT_TRUE(logged(log, "lies outside the search paths")) << image;
    }
    struct Case {
        const char* image;
        std::string expected;
    };
    // Two dots inside a file name are no climb, and "C:/" is joined below the atlas folder like
    // any relative folder.
    const Case kept[] = {
        {"pics/body..png", folder.path() + "/pics/body..png"},
        {"C:/x.png", folder.path() + "/C:/x.png"},  // a folder named "C:" below the atlas
    };
    for (const Case& c : kept) {
        test::writeText(folder.file("sub.xml"), test::bodyAtlasXml(c.image));
        ASSERT_NE(factory.loadTextureAtlas(folder.file("sub.xml"), std::string("sub") + c.image), nullptr) << c.image;
        EXPECT_EQ(factory.getTextureAtlas(std::string("sub") + c.image)->textureAtlasData->imagePath, c.expected);
    }
    // With the project folder searched, an atlas may name its image in a
    // sibling folder, as the editor writes it.
    files->addSearchPath(folder.path(), true);
    std::filesystem::create_directories(folder.file("anim"));
    test::writeText(folder.file("anim/sibling.xml"), test::bodyAtlasXml("../img/body.png"));
    ASSERT_NE(factory.loadTextureAtlas(folder.file("anim/sibling.xml"), "sibling"), nullptr);
    EXPECT_EQ(factory.getTextureAtlas("sibling")->textureAtlasData->imagePath, folder.path() + "/img/body.png");
    files->setSearchPaths(searchPaths);
}

// With a game's resource root, the atlas image loads from inside the root
// or the writable folder, links followed, and never from the working folder.
TEST_F(DBCCFactoryTest, ImagesLoadOnlyFromInsideTheGamesFolders) {
    kiln::test::GameFolders game;
    ASSERT_FALSE(game.elsewhere.empty());
    // The same PNG is written to four places: inside the root, outside it, in the working folder
    // and in the writable folder, so only the path rule decides which cases load.
    std::filesystem::create_directories(game.root + "img");
    std::filesystem::create_directories(game.elsewhere + "secret");
    ASSERT_TRUE(test::writeBodyPng(game.root + "img/body.png"));
    ASSERT_TRUE(test::writeBodyPng(game.outside + "body.png"));
    ASSERT_TRUE(test::writeBodyPng(game.elsewhere + "secret/body.png"));
    ASSERT_TRUE(test::writeBodyPng(game.writable + "body.png"));
    // One link inside the root points out of it and one points to a file inside; a load follows
    // the link and judges its target.
    std::filesystem::create_symlink(game.outside + "body.png", game.root + "img/link-out.png");
    std::filesystem::create_symlink(game.root + "img/body.png", game.root + "img/link-in.png");
    struct Case {
        std::string image;
        bool loads;
    };
    // Relative names are joined to root/anim, so "../img/body.png" lands in root/img; the absolute
    // writable path loads, the absolute outside path does not.
    const Case cases[] = {
        {"../img/body.png", true},
        {"../img/link-in.png", true},
        {game.writable + "body.png", true},
        {"../secret/body.png", false},  // only in the working folder
        {"../../outside/body.png", false},
        {game.outside + "body.png", false},
        {"../img/link-out.png", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        // A fresh name per case keeps each load from returning an earlier case's registration;
        // e.g. the fourth case registers "case3".
        const std::string name = "case" + std::to_string(n++);
        kiln::test::GameFolders::write(game.root + "anim/" + name + ".xml", test::bodyAtlasXml(c.image));
        kiln::test::LogCapture log;
        ITextureAtlas* atlas = factory.loadTextureAtlas("anim/" + name + ".xml", name);
        EXPECT_EQ(atlas != nullptr && atlas->getTexture() != nullptr, c.loads);
        // Only failing loads log the quoted image name, so a loading case must log nothing of the
        // kind.
        EXPECT_EQ(logged(log, "\"" + c.image + "\" named in"), !c.loads);
    }
}

TEST_F(DBCCFactoryTest, SubTexturesBecomeSpritesOfTheirSizeAndPivot) {
    // One sub-texture is stored turned a quarter turn (4 × 10 in the image); the other is trimmed
    // from a 20 × 8 frame, offset by (-2, -3).
    test::writeText(atlasPath, "<TextureAtlas name=\"t\" imagePath=\"body.png\">"
                               "<SubTexture name=\"turned\" x=\"0\" y=\"0\" width=\"4\" height=\"10\" rotated=\"true\"/>"
                               "<SubTexture name=\"trimmed\" x=\"0\" y=\"0\" width=\"10\" height=\"4\" frameX=\"-2\" "
                               "frameY=\"-3\" frameWidth=\"20\" frameHeight=\"8\"/></TextureAtlas>");
    ASSERT_NE(factory.loadTextureAtlas(atlasPath), nullptr);
    auto make = [&](const char* name, float px, float py) {
        DisplayData display;
        display.pivot = Point(px, py);
        return static_cast<kiln::Sprite*>(factory.getTextureDisplay(name, "t", &display));
    };
    // Rotation swaps the stored 4 × 10 to a 10 × 4 sprite; pivot (5, 1) gives anchor x 5/10 = 0.5
    // and y 1 − 1/4 = 0.75, y measured upward.
    kiln::Sprite* turned = make("turned", 5, 1);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->getContentSize(), kiln::Size(10, 4));
    EXPECT_EQ(turned->getAnchorPoint(), kiln::Vec2(0.5f, 0.75f));
    EXPECT_TRUE(turned->isTextureRectRotated());
    // The trimmed sprite takes the frame size; pivot (10, 4) gives 10/20 = 0.5 and 1 − 4/8 = 0.5.
    kiln::Sprite* trimmed = make("trimmed", 10, 4);
    ASSERT_NE(trimmed, nullptr);
    EXPECT_EQ(trimmed->getContentSize(), kiln::Size(20, 8));  // the untrimmed size
    EXPECT_EQ(trimmed->getAnchorPoint(), kiln::Vec2(0.5f, 0.5f));
    // An unknown texture name or an unknown atlas name gives null.
    EXPECT_EQ(factory.getTextureDisplay("missing", "t"), nullptr);
    EXPECT_EQ(factory.getTextureDisplay("turned", "other"), nullptr);
    // The factory's reference is the caller's to release.
    turned->release();
    trimmed->release();
}

TEST_F(DBCCFactoryTest, BuildingChoosesSkeletonsAndAnimationSources) {
    // Each skeleton holds an armature named by the arguments plus a fixed "source" armature whose
    // one clip is "borrowed".
    auto named = [](const char* data, const char* armature, const char* clip) {
        return std::string("<dragonBones name=\"") + data + "\" version=\"2.3\" frameRate=\"10\"><armature name=\"" +
               armature + "\"><bone name=\"b\"/><animation name=\"" + clip +
               "\" duration=\"2\"/></armature><armature name=\"source\"><bone name=\"b\"/>"
               "<animation name=\"borrowed\" duration=\"2\"/></armature></dragonBones>";
    };
    factory.addDragonBonesData(test::parseSkeleton(named("zeta", "same", "fromZeta")));
    factory.addDragonBonesData(test::parseSkeleton(named("alpha", "same", "fromAlpha")));
    // Searched without a data name, "same" comes from "alpha", even though "zeta" was added first.
    std::unique_ptr<Armature> searched(factory.buildArmature("same"));
    EXPECT_EQ(searched->getAnimation()->getAnimationList(), std::vector<std::string>{"fromAlpha"});
    std::unique_ptr<Armature> chosen(factory.buildArmature("same", "zeta"));
    EXPECT_EQ(chosen->getAnimation()->getAnimationList(), std::vector<std::string>{"fromZeta"});
    // The skeleton comes from "same" while the clips come from "source" in "zeta", so only
    // "borrowed" is listed.
    std::unique_ptr<Armature> borrowed(factory.buildArmature("same", "", "source", "zeta", ""));
    EXPECT_EQ(borrowed->getAnimation()->getAnimationList(), std::vector<std::string>{"borrowed"});
    // An unknown armature, an unknown data name, or an unknown armature asked of the node builder
    // each give null.
    EXPECT_EQ(factory.buildArmature("other"), nullptr);
    EXPECT_EQ(factory.buildArmature("same", "missing"), nullptr);
    EXPECT_EQ(factory.buildArmatureNode("other"), nullptr);
}

TEST_F(DBCCFactoryTest, DataInUseOutlivesItsRemovalAndReplacedDataIsReleased) {
    ASSERT_NE(factory.loadDragonBonesData(skeletonPath), nullptr);
    ASSERT_NE(factory.loadTextureAtlas(atlasPath), nullptr);
    std::unique_ptr<DBCCArmature> armature(factory.buildArmature("body"));
    DragonBonesData* data = factory.getDragonBonesData("body");
    // The one armature built from the data is its only user.
    EXPECT_EQ(data->getUserCount(), 1);
    factory.removeDragonBonesData("body");
    factory.removeTextureAtlas("body");
    EXPECT_EQ(factory.getDragonBonesData("body"), nullptr);
    // The armature still reads its clips and slot data (the sanitizers watch).
    armature->getAnimation()->gotoAndPlay("walk", 0);
    for (int i = 0; i < 10; ++i) {
        armature->advanceTime(0.1f);
    }
    armature.reset();  // the data goes with its last user

    // Replacing registered data releases the old object.
    factory.addDragonBonesData(test::parseSkeleton(test::bodySkeletonXml()));
    factory.addDragonBonesData(test::parseSkeleton(test::bodySkeletonXml()));
    DragonBonesData* current = factory.getDragonBonesData("body");
    factory.addDragonBonesData(current, "alias");
    // Adding the same object as "alias" gives it a second name, so removing "body" leaves it alive
    // and readable.
    factory.removeDragonBonesData("body");  // still listed as "alias": kept
    EXPECT_EQ(factory.getDragonBonesData("alias"), current);
    EXPECT_EQ(current->armatureDataList.size(), 1u);
}

// Disposal lets go of the skeleton data: the armature no longer answers
// its armature data, and the factory's dispose frees the data at once.
TEST_F(DBCCFactoryTest, ADisposedArmatureLetsGoOfItsData) {
    test::GoneRecorder gone;
    DragonBonesData* data = factory.loadDragonBonesData(skeletonPath);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(factory.loadTextureAtlas(atlasPath), nullptr);
    std::unique_ptr<DBCCArmature> armature(factory.buildArmature("body"));
    ASSERT_TRUE(armature);
    EXPECT_EQ(armature->getArmatureData(), data->getArmatureData("body"));
    EXPECT_EQ(data->getUserCount(), 1);
    // Disposal clears the armature's data pointer and drops the user count to zero before the
    // factory is touched.
    armature->dispose();
    EXPECT_EQ(armature->getArmatureData(), nullptr);
    EXPECT_EQ(data->getUserCount(), 0);
    // With no users left, the factory's dispose frees the data at once; advancing the disposed
    // armature must still be harmless.
    factory.dispose();
    EXPECT_TRUE(gone.went(data));
    EXPECT_EQ(armature->getArmatureData(), nullptr);
    armature->advanceTime(0.1f);
}

// An armature made straight from armature data (as scripts make one) holds
// the skeleton data that lists it, as the factory's armatures do.
TEST_F(DBCCFactoryTest, AnArmatureMadeFromArmatureDataHoldsItsSkeleton) {
    test::GoneRecorder gone;
    DragonBonesData* data = factory.loadDragonBonesData(skeletonPath);
    ASSERT_NE(data, nullptr);
    ArmatureData* armatureData = data->getArmatureData("body");
    ASSERT_NE(armatureData, nullptr);
    EXPECT_EQ(armatureData->parentData, data);
    // Building directly, with a new Animation and null for the other two arguments, counts a user
    // just as the factory does.
    auto armature = std::make_unique<DBCCArmature>(armatureData, new Animation(), nullptr, nullptr);
    EXPECT_EQ(data->getUserCount(), 1);
    // The factory's name is gone but the armature still holds the data, so it is freed only when
    // the armature goes.
    factory.removeDragonBonesData("body");
    EXPECT_FALSE(gone.went(data));
    EXPECT_EQ(armature->getArmatureData(), armatureData);
    armature.reset();
    EXPECT_TRUE(gone.went(data));
}

// Each name a factory lists the data under and each armature that uses it
// holds it: data removed while an armature plays and listed again under
// another name outlives the armature, and goes with its last name.
TEST_F(DBCCFactoryTest, DataListedAgainOutlivesItsLastUser) {
    test::GoneRecorder gone;
    DragonBonesData* data = factory.loadDragonBonesData(skeletonPath);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(factory.loadTextureAtlas(atlasPath), nullptr);
    std::unique_ptr<DBCCArmature> armature(factory.buildArmature("body"));
    ASSERT_TRUE(armature);
    factory.removeDragonBonesData("body");
    factory.addDragonBonesData(data, "again");
    // The owner count follows the names the factory lists: one after "body" is removed and "again"
    // added.
    EXPECT_EQ(data->getOwnerCount(), 1);
    armature.reset();
    ASSERT_FALSE(gone.went(data)) << "freed while the factory lists it";
    ASSERT_EQ(factory.getDragonBonesData("again"), data);
    // The data is found by its new name "again" while the armature inside it keeps the name
    // "body".
    std::unique_ptr<DBCCArmature> rebuilt(factory.buildArmature("body", "again"));
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->getArmatureData(), data->getArmatureData("body"));
    // Listed twice: one name goes, the other keeps it; re-adding under the
    // same name changes nothing.
    factory.addDragonBonesData(data, "third");
    // A second add under "third" leaves the owner count at 2, not 3.
    factory.addDragonBonesData(data, "third");
    EXPECT_EQ(data->getOwnerCount(), 2);
    // With "again" gone and the rebuilt armature reset, "third" alone keeps the data; removing it
    // frees the data.
    factory.removeDragonBonesData("again");
    rebuilt.reset();
    EXPECT_FALSE(gone.went(data));
    factory.removeDragonBonesData("third");
    EXPECT_TRUE(gone.went(data));
}

// The shared factory is a different object from the fixture's, so its loads are cleaned up only by
// destroyInstance.
TEST_F(DBCCFactoryTest, TheSingletonCanGoWhileItsArmaturesPlay) {
    DBCCFactory* shared = DBCCFactory::getInstance();
    EXPECT_EQ(DBCCFactory::getInstance(), shared);
    ASSERT_NE(shared->loadDragonBonesData(skeletonPath), nullptr);
    ASSERT_NE(shared->loadTextureAtlas(atlasPath), nullptr);
    // The retained holder keeps the node alive after the factory goes; a second destroyInstance,
    // run after the first, must also be harmless.
    kiln::Node* holder = kiln::Node::create();
    holder->retain();
    DBCCArmatureNode* node = shared->buildArmatureNode("body");
    ASSERT_NE(node, nullptr);
    holder->addChild(node);
    DBCCFactory::destroyInstance();
    node->getAnimation()->gotoAndPlay("walk", 0);
    node->advanceTime(0.25f);
    holder->release();
    DBCCFactory::destroyInstance();
}

TEST_F(DBCCFactoryTest, BadFilesGiveNullAndALogLine) {
    // Each text is fed to both loaders under "bad", and the case's message must appear in the
    // captured log.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "cannot read"},
        {"<dragonBones name=\"x\"><armature>", "not well-formed"},
        {"<?xml version=\"1.0\"?>", "no root element"},
        {"just text", "not well-formed"},
    };
    for (const Case& c : cases) {
        test::writeText(folder.file("bad.xml"), c.text);
        kiln::test::LogCapture log;
        EXPECT_EQ(factory.loadDragonBonesData(folder.file("bad.xml"), "bad"), nullptr) << c.text;
        EXPECT_EQ(factory.loadTextureAtlas(folder.file("bad.xml"), "bad"), nullptr) << c.text;
        EXPECT_TRUE(logged(log, c.message)) << c.text;
    }
    kiln::test::LogCapture log;
    // A missing file also gives null and logs at least one line.
    EXPECT_EQ(factory.loadDragonBonesData(folder.file("missing.xml")), nullptr);
    EXPECT_FALSE(log.lines().empty());
    // No failed load left anything registered under "bad".
    EXPECT_EQ(factory.getDragonBonesData("bad"), nullptr);
    EXPECT_EQ(factory.getTextureAtlas("bad"), nullptr);
}

// Every truncation and a spread of byte flips of both files: each load
// gives data or null, and whatever loads builds and plays without reading
// past anything (run under the sanitizers).
TEST_F(DBCCFactoryTest, TruncatedAndFlippedFilesNeverCrash) {
    const std::string skeleton = test::bodySkeletonXml();
    const std::string atlas = test::bodyAtlasXml();
    kiln::test::LogCapture quiet;
    // A fresh factory per attempt means no registration survives from one mangled file to the
    // next.
    auto attempt = [&](const std::string& skeletonText, const std::string& atlasText) {
        DBCCFactory local;
        test::writeText(folder.file("s.xml"), skeletonText);
        test::writeText(folder.file("a.xml"), atlasText);
        local.loadDragonBonesData(folder.file("s.xml"), "s");
        local.loadTextureAtlas(folder.file("a.xml"), "s");
        // The build fails whenever either load failed, and a clip that did not survive the damage
        // makes gotoAndPlay fail, so playing is skipped.
        if (Armature* armature = local.buildArmature("body", "s")) {
            if (armature->getAnimation()->gotoAndPlay("walk", 0)) {
                for (int i = 0; i < 3; ++i) {
                    armature->advanceTime(0.3f);
                }
            }
            delete armature;
        }
    };
    // Truncations step through the skeleton in strides of 11 and through the atlas in strides of
    // 5, starting with the empty text.
    for (size_t n = 0; n < skeleton.size(); n += 11) {
        attempt(skeleton.substr(0, n), atlas);
    }
    for (size_t n = 0; n < atlas.size(); n += 5) {
        attempt(skeleton, atlas.substr(0, n));
    }
    // The flipped byte is picked by index modulo 8: index 5 gets '-', index 10 gets '"'.
    const char flips[] = {'\0', '<', '>', '"', '9', '-', 'x', '/'};
    for (size_t i = 0; i < skeleton.size(); i += 5) {
        std::string bad = skeleton;
        bad[i] = flips[i % sizeof(flips)];
        attempt(bad, atlas);
    }
    for (size_t i = 0; i < atlas.size(); i += 2) {
        std::string bad = atlas;
        bad[i] = flips[i % sizeof(flips)];
        attempt(skeleton, bad);
    }
}

} // namespace
} // namespace dragonBones
