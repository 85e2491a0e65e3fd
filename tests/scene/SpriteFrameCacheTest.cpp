/*
 * Tests the sprite frame cache, which reads property lists of named texture rectangles in formats
 * 0 to 3 and hands out frames by name or alias. The helpers build list bodies as text with
 * test::plist. metadata adds the format and texture name, frames wraps the entries, and frame0
 * writes a format 0 entry with zero offset and the rect's size as its original size. The fixture
 * writes a 64x64 sheet, loads it, and writes lists into a temporary folder. LevelUnloadTest then
 * checks purges made inside a ScriptCallScope, whose released objects wait for the frame's end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "core/ScriptCallScope.h"
#include "director/Director.h"
#include "director/SpriteCacheHooks.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/AnimationFrame.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "support/DirectorHooksGuard.h"
#include "support/SpriteFixtures.h"

namespace kiln {
namespace {

using namespace test::plist;

std::string metadata(int format, const std::string& textureFile) {
    std::string body = key("format") + integer(format);
    // With an empty name the key is left out. The cache then looks for the list's own name with
    // ".png".
    if (!textureFile.empty()) {
        body += key("textureFileName") + str(textureFile);
    }
    return key("metadata") + dict(body);
}

std::string frames(const std::string& body) { return key("frames") + dict(body); }

// A format 0 frame entry.
std::string frame0(const std::string& name, float x, float y, float w, float h) {
    // The original size is the width and height truncated to int, so the frame is untrimmed.
    return key(name) + dict(key("x") + real(x) + key("y") + real(y) + key("width") + real(w) +
                            key("height") + real(h) + key("offsetX") + real(0) + key("offsetY") +
                            real(0) + key("originalWidth") + integer(int(w)) +
                            key("originalHeight") + integer(int(h)));
}

class SpriteFrameCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::writePng(folder.file("sheet.png"), 64, 64));
        sheet = director->getTextureCache()->addImage(folder.file("sheet.png"));
        ASSERT_NE(sheet, nullptr);
    }

    // Returns the full path of the list, ready for addSpriteFramesWithFile.
    std::string writeList(const std::string& name, const std::string& body) {
        test::writeText(folder.file(name), test::plistDocument(body));
        return folder.file(name);
    }

    test::SpriteSceneEnv sceneEnv;
    Director* director = Director::getInstance();
    test::TempFolder folder;
    Texture2D* sheet = nullptr;
    // The shared cache instance. Rows that need an empty cache call removeSpriteFrames first.
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
};

TEST_F(SpriteFrameCacheTest, ListsOfEveryFormatLoad) {
    struct Case {
        const char* label;
        std::string body;
        const char* name;
        Rect rect;
        bool rotated;
        Vec2 offset;
        Size original;
    };
    // The format 0 row gives originalWidth -40 and expects 40, so the magnitude is kept. The
    // format 1 row expects `rotated` to be false although the list sets it. The format 3 row takes
    // its rect size from spriteSize {6,4}, not from the 99x99 in textureRect.
    const Case cases[] = {
        // No metadata: format 0, and the texture is the list's name with ".png".
        {"format 0", frames(key("f0.png") + dict(key("x") + real(2) + key("y") + real(4) +
                                                 key("width") + real(10) + key("height") + real(12) +
                                                 key("offsetX") + real(1.5) + key("offsetY") + real(-1) +
                                                 key("originalWidth") + integer(-40) +
                                                 key("originalHeight") + integer(16))),
         "f0.png", Rect(2, 4, 10, 12), false, Vec2(1.5f, -1), Size(40, 16)},
        {"format 1", metadata(1, "sheet.png") +
                         frames(key("f1.png") + dict(key("frame") + str("{{0,8},{16,8}}") +
                                                     key("rotated") + boolean(true) +  // ignored in format 1
                                                     key("offset") + str("{2,-3}") +
                                                     key("sourceSize") + str("{20,14}"))),
         "f1.png", Rect(0, 8, 16, 8), false, Vec2(2, -3), Size(20, 14)},
        {"format 2", metadata(2, "sheet.png") +
                         frames(key("f2.png") + dict(key("frame") + str("{{32,0},{20,10}}") +
                                                     key("rotated") + boolean(true) +
                                                     key("offset") + str("{0,1}") +
                                                     key("sourceSize") + str("{22,12}"))),
         "f2.png", Rect(32, 0, 20, 10), true, Vec2(0, 1), Size(22, 12)},
        {"format 3", metadata(3, "sheet.png") +
                         frames(key("f3.png") + dict(key("spriteSize") + str("{6,4}") +
                                                     key("spriteOffset") + str("{1,1}") +
                                                     key("spriteSourceSize") + str("{8,6}") +
                                                     key("textureRect") + str("{{40,40},{99,99}}") +
                                                     key("textureRotated") + boolean(true) +
                                                     key("aliases") + array(str("hero") + str("hero-1")))),
         "f3.png", Rect(40, 40, 6, 4), true, Vec2(1, 1), Size(8, 6)},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Names list0 to list3 keep each load distinct, because a list already loaded is skipped.
        const std::string name = "list" + std::to_string(index++);
        // A PNG named after the list serves the format 0 row, which has no metadata.
        ASSERT_TRUE(test::writePng(folder.file(name + ".png"), 64, 64));
        cache->addSpriteFramesWithFile(writeList(name + ".plist", c.body));
        SpriteFrame* frame = cache->getSpriteFrameByName(c.name);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->getRectInPixels().equals(c.rect));
        EXPECT_EQ(frame->isRotated(), c.rotated);
        EXPECT_TRUE(frame->getOffsetInPixels().equals(c.offset));
        EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(c.original));
        // Lists with metadata name their texture relative to their own folder.
        const std::string texturePath = c.body.find("textureFileName") != std::string::npos
                                            ? folder.file("sheet.png")
                                            : folder.file(name + ".png");
        // Textures are compared by pointer, that is by the texture cache's entry for the expected
        // path.
        EXPECT_EQ(frame->getTexture(), director->getTextureCache()->getTextureForKey(texturePath));
    }
    // Aliases find the same frame.
    EXPECT_EQ(cache->getSpriteFrameByName("hero"), cache->getSpriteFrameByName("f3.png"));
    EXPECT_EQ(cache->getSpriteFrameByName("hero-1"), cache->getSpriteFrameByName("f3.png"));
    // An unknown name gives null.
    EXPECT_EQ(cache->getSpriteFrameByName("nobody"), nullptr);
}

TEST_F(SpriteFrameCacheTest, LoadedListsAreSkippedUntilAFrameIsRemoved) {
    const std::string body = metadata(0, "sheet.png") +
                             frames(frame0("a.png", 0, 0, 8, 8) + frame0("b.png", 8, 0, 8, 8));
    const std::string list = writeList("ab.plist", body);
    cache->addSpriteFramesWithFile(list);
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded(list));
    EXPECT_EQ(cache->getSpriteFrameCount(), 2);

    // A list never replaces a cached frame, by file or by content.
    SpriteFrame* replacement = SpriteFrame::createWithTexture(sheet, Rect(0, 0, 1, 1));
    // Adding by hand replaces the frame loaded under that name.
    cache->addSpriteFrame(replacement, "a.png");
    // The file is marked loaded, so this call adds nothing.
    cache->addSpriteFramesWithFile(list);
    // Loading by content skips names already cached, so neither call brings the list's "a.png"
    // back.
    cache->addSpriteFramesWithFileContent(test::plistDocument(body), sheet);
    cache->addSpriteFramesWithFileContent(test::plistDocument(body), sheet);
    EXPECT_EQ(cache->getSpriteFrameCount(), 2);
    EXPECT_EQ(cache->getSpriteFrameByName("a.png"), replacement);

    // Removing one frame forgets the loaded lists: the next load restores it.
    cache->removeSpriteFrameByName("b.png");
    // Removing any single frame clears the loaded mark of every list, not just the list that held
    // the frame.
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded(list));
    EXPECT_EQ(cache->getSpriteFrameByName("b.png"), nullptr);
    // The reload fills only the missing name; "a.png" stays the replacement.
    cache->addSpriteFramesWithFile(list);
    EXPECT_NE(cache->getSpriteFrameByName("b.png"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("a.png"), replacement);

    // A list whose texture the caller names.
    const std::string other = writeList("other.plist", frames(frame0("c.png", 16, 16, 8, 8)));
    // The list has no metadata, so the texture path given by the caller is used.
    cache->addSpriteFramesWithFile(other, folder.file("sheet.png"));
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded(other));
    ASSERT_NE(cache->getSpriteFrameByName("c.png"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("c.png")->getTexture(), sheet);
}

TEST_F(SpriteFrameCacheTest, FramesAreRemovedByNameListTextureAndUse) {
    const std::string body =
        metadata(3, "sheet.png") +
                           frames(key("x.png") + dict(key("spriteSize") + str("{4,4}") + key("textureRect") +
                                                      str("{{0,0},{4,4}}") + key("aliases") + array(str("ex"))) +
                                  key("y.png") + dict(key("spriteSize") + str("{4,4}") + key("textureRect") +
                                                      str("{{4,0},{4,4}}")) +
                                  key("z.png") + dict(key("spriteSize") + str("{4,4}") + key("textureRect") +
                                                      str("{{8,0},{4,4}}")));
    const std::string list = writeList("three.plist", body);
    // Same path as the list's texture, so this returns the cached texture the frames use.
    Texture2D* other = director->getTextureCache()->addImage(folder.file("sheet.png"));
    struct Case {
        const char* label;
        std::function<void()> remove;
        std::vector<const char*> left;
    };
    AnimationFrame* held = nullptr;
    // Removing "ex" removes x.png. An empty name removes nothing. The unused purge keeps only
    // z.png, which an animation frame still retains. Removal by list, by content or by texture
    // takes all three.
    const Case cases[] = {
        {"by alias", [&] { cache->removeSpriteFrameByName("ex"); }, {"y.png", "z.png"}},
        {"by name", [&] { cache->removeSpriteFrameByName("y.png"); }, {"x.png", "z.png"}},
        {"an empty name", [&] { cache->removeSpriteFrameByName(""); }, {"x.png", "y.png", "z.png"}},
        {"unused, one held by a sprite's animation frame", [&] {
             held = AnimationFrame::create(cache->getSpriteFrameByName("z.png"), 1, ValueMap());
             held->retain();
             // Stepping drains the frame's autorelease pool. Afterwards the cache alone holds x
             // and y, while `held` keeps z.
             sceneEnv.env().step();  // the frame's pool lets go of the new frames
             cache->removeUnusedSpriteFrames();
         }, {"z.png"}},
        {"by list", [&] { cache->removeSpriteFramesFromFile(list); }, {}},
        {"by list content", [&] { cache->removeSpriteFramesFromFileContent(test::plistDocument(body)); }, {}},
        {"by texture", [&] { cache->removeSpriteFramesFromTexture(other); }, {}},
        {"everything", [&] { cache->removeSpriteFrames(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Clearing the cache also clears its loaded marks, so the reload below reads the list
        // again.
        cache->removeSpriteFrames();
        cache->addSpriteFramesWithFile(list);
        ASSERT_EQ(cache->getSpriteFrameCount(), 3);
        c.remove();
        EXPECT_EQ(cache->getSpriteFrameCount(), static_cast<ssize_t>(c.left.size()));
        for (const char* name : c.left) {
            EXPECT_NE(cache->getSpriteFrameByName(name), nullptr) << name;
        }
    }
    // Drops the hold taken in the unused-frames row.
    KILN_SAFE_RELEASE(held);
}

TEST_F(SpriteFrameCacheTest, UnknownFormatsAddNothing) {
    cache->addSpriteFrame(SpriteFrame::createWithTexture(sheet, Rect(0, 0, 2, 2)), "kept.png");
    test::LogCapture logs;
    cache->addSpriteFramesWithFile(writeList("four.plist", metadata(4, "sheet.png") +
                                                               frames(frame0("new.png", 0, 0, 4, 4))));
    // An unknown format leaves the cache as it was: the earlier frame stays and "new.png" is not
    // added.
    EXPECT_EQ(cache->getSpriteFrameCount(), 1);
    EXPECT_NE(cache->getSpriteFrameByName("kept.png"), nullptr);
    EXPECT_TRUE(logs.contains("format 4"));
}

TEST_F(SpriteFrameCacheTest, BadListsAddNothingAndSayWhy) {
    const std::string good = test::plistDocument(metadata(0, "sheet.png") + frames(frame0("ok.png", 0, 0, 8, 8)));
    struct Case {
        const char* label;
        std::string document;
        const char* logPart;
        bool badContent = true;  // false: only the list's own texture is at fault
    };
    // 60 + 8 = 68 passes the 64-pixel width. The rotated frame is stored 8 wide and 30 tall, so 40
    // + 30 = 70 passes the bottom. 1e40 does not fit in a float.
    const Case cases[] = {
        {"malformed xml", "<plist><dict><key>frames</key><dict>", "malformed"},
        {"truncated", good.substr(0, good.size() / 2), "malformed"},
        {"not a property list", "just some text", "malformed"},
        {"frames not a dictionary", test::plistDocument(metadata(0, "sheet.png") + key("frames") + str("x")),
         "frames"},
        {"missing texture", test::plistDocument(metadata(0, "nothing.png") + frames(frame0("ok.png", 0, 0, 8, 8))),
         "nothing.png", false},
        {"texture outside the resource folders",
         test::plistDocument(metadata(0, "../sheet.png") + frames(frame0("ok.png", 0, 0, 8, 8))),
         "lies outside the search paths", false},
        {"absolute texture name",
         test::plistDocument(metadata(0, "/etc/sheet.png") + frames(frame0("ok.png", 0, 0, 8, 8))),
         "lies outside the search paths", false},
        {"rect past the right edge", test::plistDocument(metadata(0, "sheet.png") + frames(frame0("ok.png", 60, 0, 8, 8))),
         "outside"},
        {"rotated rect past the bottom", test::plistDocument(
             metadata(2, "sheet.png") +
             frames(key("ok.png") + dict(key("frame") + str("{{0,40},{30,8}}") + key("rotated") + boolean(true)))),
         "outside"},
        {"negative size", test::plistDocument(metadata(0, "sheet.png") + frames(frame0("ok.png", 8, 8, -4, 4))),
         "outside"},
        // Sizes read with range checks: the plist integer 2147483648 reads as
        // INT_MIN, whose magnitude once overflowed an int.
        {"untrimmed width of 2^31", test::plistDocument(metadata(0, "sheet.png") +
             frames(key("ok.png") + dict(key("x") + real(0) + key("y") + real(0) + key("width") + real(4) +
                                         key("height") + real(4) + key("originalWidth") +
                                         "<integer>2147483648</integer>" + key("originalHeight") + integer(4)))),
         "out of range"},
        {"untrimmed size not finite", test::plistDocument(metadata(1, "sheet.png") +
             frames(key("ok.png") + dict(key("frame") + str("{{0,0},{4,4}}") + key("offset") + str("{0,0}") +
                                         key("sourceSize") + str("{1e40,4}")))),
         "out of range"},
        {"frame entry not a dictionary", test::plistDocument(metadata(0, "sheet.png") + frames(key("ok.png") + str("x"))),
         "not a dictionary"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        cache->removeSpriteFrames();
        // Lists are named bad0.plist, bad1.plist and so on, so no row reuses a loaded list.
        const std::string list = folder.file("bad" + std::to_string(index++) + ".plist");
        test::writeText(list, c.document);
        test::LogCapture logs;
        // Without metadata the texture would be bad<n>.png; give every list one.
        ASSERT_TRUE(test::writePng(list.substr(0, list.size() - 6) + ".png", 4, 4));
        cache->addSpriteFramesWithFile(list);
        EXPECT_EQ(cache->getSpriteFrameByName("ok.png"), nullptr);
        EXPECT_EQ(cache->getSpriteFrameCount(), 0);
        // On failure, the last log line (or "no log") is printed.
        EXPECT_TRUE(logs.contains(c.logPart)) << (logs.lines().empty() ? "no log" : logs.lines().back());

        // The same bytes handed over directly, with a texture that exists.
        cache->addSpriteFramesWithFileContent(c.document, sheet);
        // Only rows that fault the content load nothing here. Rows about the list's own texture
        // load ok.png once a real texture is given.
        EXPECT_EQ(cache->getSpriteFrameByName("ok.png") == nullptr, c.badContent);
    }
    {
        test::LogCapture logs;
        // With both files missing, nothing is added and the log names the texture.
        cache->addSpriteFramesWithFile(folder.file("absent.plist"), "also-absent.png");
        EXPECT_EQ(cache->getSpriteFrameCount(), 0);
        EXPECT_TRUE(logs.contains("also-absent.png"));
    }
}

// A level unloaded in one script call: its layer and its sprite frames go,
// then a purge. The removed sprites (and frames) wait for the frame's end, so
// at the purge they still hold the level's sheet; one purge must still be
// enough: by the next frame the sheet is gone, unless something really uses
// it still.
class LevelUnloadTest : public SpriteFrameCacheTest {
protected:
    void SetUp() override {
        SpriteFrameCacheTest::SetUp();
        SpriteCacheHooks::install();
        // A separate 32x32 sheet, so the level's texture can be checked apart from the fixture's
        // sheet.
        ASSERT_TRUE(test::writePng(folder.file("level.png"), 32, 32));
        list = writeList("level.plist", metadata(0, "level.png") +
                                            frames(frame0("l0.png", 0, 0, 8, 8) + frame0("l1.png", 8, 0, 8, 8)));
        scene = Scene::create();
        director->runWithScene(scene);
        // One step so that the scene is running before any level is loaded.
        sceneEnv.env().step();
    }

    // The level: its frames and a layer of sprites on them, in the scene.
    Layer* loadLevel() {
        // Loading the list caches level.png, and the two sprites below take their frames by name.
        cache->addSpriteFramesWithFile(list);
        Layer* level = Layer::create();
        level->addChild(Sprite::createWithSpriteFrameName("l0.png"));
        level->addChild(Sprite::createWithSpriteFrameName("l1.png"));
        scene->addChild(level);
        return level;
    }

    // Looks the sheet up by path in the texture cache; a purge removes that entry.
    bool sheetCached() const { return textures->getTextureForKey(folder.file("level.png")) != nullptr; }

    test::DirectorHooksGuard hooks;
    TextureCache* textures = director->getTextureCache();
    std::string list;
    Scene* scene = nullptr;
};

TEST_F(LevelUnloadTest, APurgeInsideAScriptCallTakesWhatTheCallLetGoByTheNextFrame) {
    struct Way {
        const char* label;
        std::function<void()> unload;  // after the level's layer is removed
    };
    const Way ways[] = {
        {"frames removed by their list", [&] {
             cache->removeSpriteFramesFromFile(list);
             textures->removeUnusedTextures();
         }},
        {"unused frames removed", [&] {
             cache->removeUnusedSpriteFrames();
             textures->removeUnusedTextures();
         }},
        {"cached data purged", [&] { director->purgeCachedData(); }},
    };
    struct User {
        const char* label;
        // Returns how to let the sheet go at the row's end (null: nothing uses it).
        std::function<std::function<void()>()> beforeCall, inCall;
        bool sheetStays;
    };
    // Each user either holds nothing, or holds the sheet through a sprite added before the call,
    // or through a sprite created and retained inside it. Every way and every user are combined,
    // giving 3 * 3 = 9 rows.
    const User users[] = {
        {"only objects waiting for the frame's end", nullptr, nullptr, false},
        {"a sprite still in the scene", [&]() -> std::function<void()> {
             Sprite* sprite = Sprite::createWithSpriteFrameName("l0.png");
             scene->addChild(sprite);
             return [sprite] { sprite->removeFromParent(); };
         }, nullptr, true},
        {"a sprite the call made and holds", nullptr, [&]() -> std::function<void()> {
             Sprite* sprite = Sprite::createWithSpriteFrameName("l1.png");
             sprite->retain();
             return [sprite] { sprite->release(); };
         }, true},
    };
    for (const Way& way : ways) {
        for (const User& user : users) {
            SCOPED_TRACE(std::string(way.label) + ", " + user.label);
            Layer* level = loadLevel();
            // The user's sprite joins the scene before the step, so it is in the tree well before
            // the call.
            std::function<void()> letGo = user.beforeCall ? user.beforeCall() : nullptr;
            // After this step the level's sprites have been drawn and the sheet is cached.
            sceneEnv.env().step();
            ASSERT_TRUE(sheetCached());
            {
                ScriptCallScope call;
                // Inside the scope, the removed layer and its sprites are not freed until the
                // frame ends, so they still hold the sheet when way.unload runs.
                level->removeFromParent();
                if (user.inCall) {
                    letGo = user.inCall();
                }
                way.unload();
            }
            // The frame's end lets go of what the call released. Only then may the in-call purge
            // take the sheet.
            sceneEnv.env().step();
            EXPECT_EQ(sheetCached(), user.sheetStays);
            if (!user.sheetStays) {
                EXPECT_EQ(cache->getSpriteFrameByName("l0.png"), nullptr);
                EXPECT_EQ(cache->getSpriteFrameByName("l1.png"), nullptr);
            }
            // Done once: nothing is left to repeat in the frames after.
            EXPECT_EQ(ScriptCallScope::afterDrainCount(), 0u);

            // Releases the user's hold, so the cleanup below can drop the sheet.
            if (letGo) {
                letGo();
            }
            // Each row must start with no frames and no sheet cached. The ASSERT stops the test if
            // something still holds the sheet.
            cache->removeSpriteFrames();
            textures->removeUnusedTextures();
            ASSERT_FALSE(sheetCached());
        }
    }
}

// The purge looked at again after the drain takes only what that purge kept:
// what the same call loads after it, or what an asynchronous load completes
// later in the frame, is the next level's and stays.
TEST_F(LevelUnloadTest, WhatIsLoadedAfterTheInCallPurgeStays) {
    ASSERT_TRUE(test::writePng(folder.file("next.png"), 16, 16));
    ASSERT_TRUE(test::writePng(folder.file("later.png"), 16, 16));
    const std::string nextList = writeList("next.plist", metadata(0, "next.png") + frames(frame0("n0.png", 0, 0, 8, 8)));
    Layer* level = loadLevel();
    Texture2D* completed = nullptr;
    // The callback stores the texture when the asynchronous load completes in a later frame.
    textures->addImageAsync(folder.file("later.png"), [&](Texture2D* texture) { completed = texture; });
    // The per-frame completion starts ticking the frame after it is scheduled.
    sceneEnv.env().step();
    ASSERT_EQ(completed, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits up to 10 seconds, checking every 1 ms, for the load to be decoded before the scripted
    // call.
    while (textures->getDecodedCount() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(textures->getDecodedCount(), 1u);
    {
        // The purge and the next level's load share one call, so the purge, looked at again after
        // the drain, must not take next.png.
        ScriptCallScope call;
        level->removeFromParent();
        director->purgeCachedData();
        cache->addSpriteFramesWithFile(nextList);
    }
    // This step drains the call and delivers the completed load. The purge then takes level.png
    // but neither later arrival.
    sceneEnv.env().step();
    ASSERT_NE(completed, nullptr);
    EXPECT_FALSE(sheetCached());
    EXPECT_NE(cache->getSpriteFrameByName("n0.png"), nullptr);
    EXPECT_NE(textures->getTextureForKey(folder.file("next.png")), nullptr);
    EXPECT_EQ(textures->getTextureForKey(folder.file("later.png")), completed);
}

} // namespace
} // namespace kiln
