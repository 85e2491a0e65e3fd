/*
 * Checks the texture cache against TGA files written into a fresh temporary directory. Synchronous
 * loads share one texture per path. Asynchronous requests hand decoding to a loader thread,
 * awaited in real time through the decoded count. A scheduled callback then makes the textures and
 * answers on frames the tests step themselves, each frame also draining the autorelease pool.
 * Further tests cover unbinding requests, stopping and restarting the loader, dropping the cache,
 * removal, reload, in-memory images, debug info and release timing inside a script call.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Configuration.h"
#include "core/Geometry.h"
#include "core/ScriptCallScope.h"
#include "core/ScriptEngineManager.h"
#include "core/Scheduler.h"
#include "director/Director.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/TextureTestSupport.h"
#include "support/GLTestContext.h"
#include "support/RecordingScriptEngine.h"
#include "support/TrackedRef.h"

namespace kiln {
namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

// An uncompressed 32-bit TGA, rows top first; decoders take it without any
// library, so the fixtures are written by the test itself.
void writeTga(const std::string& path, int width, int height, Rgba colour) {
    // The header is 18 bytes. Type 2 is uncompressed true colour, bytes 12 to 15 hold width and
    // height low byte first, and 16 is 32 bits per pixel. 0x28 combines 8 alpha bits with the
    // top-left origin flag.
    std::vector<unsigned char> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = static_cast<unsigned char>(width & 0xFF);
    bytes[13] = static_cast<unsigned char>(width >> 8);
    bytes[14] = static_cast<unsigned char>(height & 0xFF);
    bytes[15] = static_cast<unsigned char>(height >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28;
    for (int i = 0; i < width * height; ++i) {
        // TGA stores each pixel as blue, green, red, alpha.
        bytes.push_back(colour.b);
        bytes.push_back(colour.g);
        bytes.push_back(colour.r);
        bytes.push_back(colour.a);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Waits for the loader thread (real time; game time is only ever stepped).
bool waitUntil(const std::function<bool()>& done) {
    // Returning false after 10 seconds lets the caller's ASSERT fail rather than hang on a stuck
    // loader.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::prepareClipSpaceDrawing());
        char pattern[] = "/tmp/kiln-texcache-XXXXXX";
        // mkdtemp fills in the X's in place, so pattern then holds the directory's real name.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        red = dir + "/red.tga";
        blue = dir + "/blue.tga";
        missing = dir + "/missing.tga";
        // The widths differ, 2 and 4, so a test can tell which file a texture came from.
        writeTga(red, 2, 2, {255, 0, 0, 255});
        writeTga(blue, 4, 2, {0, 0, 255, 255});
        scheduler = Director::getInstance()->getScheduler();
        cache = new TextureCache();
    }

    void TearDown() override {
        // The engine is removed first because one test installs one; the cache is released before
        // the pool is drained.
        ScriptEngineManager::getInstance()->removeScriptEngine();
        KILN_SAFE_RELEASE(cache);
        PoolManager::getInstance()->getCurrentPool()->clear();
        FileUtils::getInstance()->purgeCachedEntries();
        std::remove(red.c_str());
        std::remove(blue.c_str());
        // Every file is removed before the directory, which must be empty to go.
        std::remove((dir + "/big.tga").c_str());
        std::remove(dir.c_str());
    }

    // One frame: scheduler step and end-of-frame pool drain.
    void frame() {
        scheduler->update(1.0f / 60.0f);
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Steps frames until the predicate holds (at most a few frames).
    int framesUntil(const std::function<bool()>& done) {
        // Returns the 1-based frame on which the predicate held, or -1 after five frames, so
        // callers assert a result above 0.
        for (int i = 1; i <= 5; ++i) {
            frame();
            if (done()) {
                return i;
            }
        }
        return -1;
    }

    bool isCallbackScheduled() {
        // Checks for the cache's completion callback with the cache itself as target.
        return scheduler->isScheduled(KILN_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), cache);
    }

    std::string dir, red, blue, missing;
    Scheduler* scheduler = nullptr;
    TextureCache* cache = nullptr;
};

TEST_F(TextureCacheTest, SynchronousLoadsShareOneTexturePerFile) {
    // Neither a missing file nor an empty path adds an entry.
    EXPECT_EQ(cache->addImage(missing), nullptr);
    EXPECT_EQ(cache->addImage(""), nullptr);
    EXPECT_EQ(cache->getTextureCount(), 0u);

    Texture2D* first = cache->addImage(red);
    ASSERT_NE(first, nullptr);
    Texture2D* second = cache->addImage(red);
    EXPECT_EQ(first, second);
    PoolManager::getInstance()->getCurrentPool()->clear();
    // After the pool drains, the single remaining reference is the cache's own.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(first->getPixelsWide(), 2);
    EXPECT_EQ(cache->getTextureForKey(red), first);
    EXPECT_EQ(cache->getTextureCount(), 1u);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
}

TEST_F(TextureCacheTest, ImageAboveTheMaximumTextureSizeIsNotCached) {
    const int maxSize = Configuration::getInstance()->getMaxTextureSize();
    ASSERT_GT(maxSize, 0);
    // The TGA width field is 16 bits, so maxSize + 1 must fit in it.
    ASSERT_LT(maxSize, 65535);
    const std::string big = dir + "/big.tga";
    writeTga(big, maxSize + 1, 1, {1, 2, 3, 4});
    EXPECT_EQ(cache->addImage(big), nullptr);
    EXPECT_EQ(cache->getTextureCount(), 0u);
}

TEST_F(TextureCacheTest, AsyncRequestForACachedFileAnswersAtOnce) {
    Texture2D* texture = cache->addImage(red);
    ASSERT_NE(texture, nullptr);
    Texture2D* received = nullptr;
    // For a file already cached, the callback runs before addImageAsync returns, and no thread or
    // callback is started.
    cache->addImageAsync(red, [&](Texture2D* t) { received = t; });
    EXPECT_EQ(received, texture);
    EXPECT_EQ(cache->getPendingAsyncCount(), 0);
    EXPECT_FALSE(cache->hasLoaderThread());
    EXPECT_FALSE(isCallbackScheduled());
}

TEST_F(TextureCacheTest, TwoRequestsForOneFileCompleteInSuccessiveFramesWithOneTexture) {
    std::vector<std::pair<int, Texture2D*>> calls;
    int frameNumber = 0;
    cache->addImageAsync(red, [&](Texture2D* t) { calls.push_back({frameNumber, t}); });
    cache->addImageAsync(red, [&](Texture2D* t) { calls.push_back({frameNumber, t}); });
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(cache->getPendingAsyncCount(), 2);
    EXPECT_TRUE(cache->hasLoaderThread());
    EXPECT_TRUE(isCallbackScheduled());
    // Both requests are decoded before any frame runs, so the later frames only complete them.
    ASSERT_TRUE(waitUntil([&] { return cache->getDecodedCount() == 2; }));

    // frameNumber is set before each frame so each callback records the frame in which it ran.
    for (frameNumber = 1; frameNumber <= 5 && calls.size() < 2; ++frameNumber) {
        frame();
    }
    ASSERT_EQ(calls.size(), 2u);
    // The two answers come one frame apart, and both get the same texture held only by the cache.
    EXPECT_EQ(calls[1].first, calls[0].first + 1);
    ASSERT_NE(calls[0].second, nullptr);
    EXPECT_EQ(calls[0].second, calls[1].second);
    EXPECT_EQ(cache->getTextureForKey(red), calls[0].second);
    EXPECT_EQ(calls[0].second->getReferenceCount(), 1u);
    EXPECT_EQ(cache->getPendingAsyncCount(), 0);
    EXPECT_FALSE(isCallbackScheduled());
}

TEST_F(TextureCacheTest, UnreadableFileCompletesWithNullAndStopsTheCallback) {
    bool called = false;
    // A non-null starting value lets the test tell a null answer from no answer at all.
    Texture2D* received = reinterpret_cast<Texture2D*>(1);
    cache->addImageAsync(missing, [&](Texture2D* t) {
        called = true;
        received = t;
    });
    ASSERT_TRUE(waitUntil([&] { return cache->getDecodedCount() == 1; }));
    ASSERT_GT(framesUntil([&] { return called; }), 0);
    EXPECT_EQ(received, nullptr);
    EXPECT_EQ(cache->getTextureCount(), 0u);
    EXPECT_EQ(cache->getPendingAsyncCount(), 0);
    EXPECT_FALSE(isCallbackScheduled());
}

TEST_F(TextureCacheTest, FilesThatFailToLoadLeaveTheScriptEngineAloneWhileItGoes) {
    // A loading screen at a run's end: the loader drops the images of files
    // it cannot load while the main thread removes the script engine.
    std::atomic<int> offThreadCalls{0};
    auto* engine = new test::RecordingScriptEngine();
    // The engine counts calls made from threads other than the main one; none may happen while the
    // loader drops failed images.
    engine->offThreadCalls = &offThreadCalls;
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    int answers = 0;
    const auto load = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            cache->addImageAsync(dir + "/missing-" + std::to_string(i) + ".tga", [&](Texture2D* t) {
                EXPECT_EQ(t, nullptr);
                ++answers;
            });
        }
    };
    load(0, 4);
    // The first four are decoded before the engine goes; the other eight are queued and then race
    // its removal.
    ASSERT_TRUE(waitUntil([&] { return cache->getDecodedCount() == 4; }));
    load(4, 12);
    ScriptEngineManager::getInstance()->removeScriptEngine();
    ASSERT_TRUE(waitUntil([&] { return cache->getDecodedCount() == 12; }));
    EXPECT_EQ(offThreadCalls.load(), 0);
    // Forty frames bound the wait for all twelve answers.
    for (int i = 0; i < 40 && answers < 12; ++i) {
        frame();
    }
    EXPECT_EQ(answers, 12);
    EXPECT_EQ(cache->getPendingAsyncCount(), 0);
}

TEST_F(TextureCacheTest, UnbindingDecodedRequestsDropsOnlyTheirCallbacks) {
    int redCalls = 0;
    int blueCalls = 0;
    cache->addImageAsync(red, [&](Texture2D*) { ++redCalls; });
    cache->addImageAsync(blue, [&](Texture2D*) { ++blueCalls; });
    ASSERT_TRUE(waitUntil([&] { return cache->getDecodedCount() == 2; }));
    // Unbinding after decoding drops only red's callback; red's texture is still made and cached.
    cache->unbindImageAsync(red);
    ASSERT_GT(framesUntil([&] { return cache->getPendingAsyncCount() == 0; }), 0);
    EXPECT_EQ(redCalls, 0);
    EXPECT_EQ(blueCalls, 1);
    // The texture is made and cached all the same.
    EXPECT_NE(cache->getTextureForKey(red), nullptr);

    cache->removeAllTextures();
    cache->addImageAsync(red, [&](Texture2D*) { ++redCalls; });
    cache->addImageAsync(blue, [&](Texture2D*) { ++blueCalls; });
    ASSERT_TRUE(waitUntil([&] { return cache->getDecodedCount() == 2; }));
    // This drops both callbacks, so blueCalls stays at 1 from before, yet both textures are
    // cached.
    cache->unbindAllImageAsync();
    ASSERT_GT(framesUntil([&] { return cache->getPendingAsyncCount() == 0; }), 0);
    EXPECT_EQ(redCalls, 0);
    EXPECT_EQ(blueCalls, 1);
    EXPECT_EQ(cache->getTextureCount(), 2u);
}

TEST_F(TextureCacheTest, LoaderRestartsAfterWaitForQuit) {
    cache->waitForQuit();  // no loader yet: only the flag
    EXPECT_FALSE(cache->hasLoaderThread());

    Texture2D* received = nullptr;
    cache->addImageAsync(red, [&](Texture2D* t) { received = t; });
    ASSERT_TRUE(waitUntil([&] { return cache->getDecodedCount() == 1; }));
    // The decoded request outlives the loader: the frames below still complete it.
    cache->waitForQuit();
    EXPECT_FALSE(cache->hasLoaderThread());
    // Work decoded before the loader stopped is still completed.
    ASSERT_GT(framesUntil([&] { return received != nullptr; }), 0);

    received = nullptr;
    // A new request starts a fresh loader; a width of 4 shows the answer is blue.
    cache->addImageAsync(blue, [&](Texture2D* t) { received = t; });
    EXPECT_TRUE(cache->hasLoaderThread());
    ASSERT_TRUE(waitUntil([&] { return cache->getDecodedCount() == 1; }));
    ASSERT_GT(framesUntil([&] { return received != nullptr; }), 0);
    EXPECT_EQ(received->getPixelsWide(), 4);
}

TEST_F(TextureCacheTest, CacheDroppedWithPendingRequestsLeavesNoCallbackBehind) {
    bool called = false;
    cache->addImageAsync(red, [&](Texture2D*) { called = true; });
    ASSERT_TRUE(waitUntil([&] { return cache->getDecodedCount() == 1; }));
    TextureCache* dropped = cache;
    // Clearing the member first keeps TearDown from releasing the cache a second time.
    cache = nullptr;
    dropped->release();
    // Releasing the cache must unschedule its callback, so later frames never answer the request.
    EXPECT_FALSE(scheduler->isScheduled(KILN_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack),
                                        dropped));
    frame();
    frame();
    EXPECT_FALSE(called);
}

TEST_F(TextureCacheTest, RemovalByUseByTextureAndByShortName) {
    Texture2D* kept = cache->addImage(red);
    Texture2D* unused = cache->addImage(blue);
    ASSERT_TRUE(kept && unused);
    // The extra reference keeps red in use, so only blue, held by the cache alone, is dropped.
    kept->retain();  // as a sprite would
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureForKey(red), kept);
    EXPECT_EQ(cache->getTextureForKey(blue), nullptr);

    // A null texture is ignored; removing kept leaves only the test's retain, a count of 1.
    cache->removeTexture(nullptr);
    cache->removeTexture(kept);
    EXPECT_EQ(cache->getTextureCount(), 0u);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();

    // A short name resolves through the search paths.
    FileUtils* files = FileUtils::getInstance();
    const std::vector<std::string> oldPaths = files->getSearchPaths();
    // The directory goes to the front of the search paths, and the paths are restored afterwards.
    files->addSearchPath(dir, true);
    ASSERT_NE(cache->addImage("blue.tga"), nullptr);
    EXPECT_NE(cache->getTextureForKey("blue.tga"), nullptr);
    cache->removeTextureForKey("blue.tga");
    EXPECT_EQ(cache->getTextureCount(), 0u);
    files->setSearchPaths(oldPaths);

    cache->addImage(red);
    cache->addImage(blue);
    cache->removeAllTextures();
    EXPECT_EQ(cache->getTextureCount(), 0u);
}

// Decoded images and textures never call a script, and no engine method holds
// one it does not own across a script call: loaded and dropped inside one
// script call (a level loader), they go at once rather than piling up until
// the frame's end. What may send events still waits, and so does a texture
// let go while draw commands that may bind it are queued, until the frame is
// drawn.
TEST_F(TextureCacheTest, ImagesAndTexturesDroppedInsideAScriptCallGoAtOnce) {
    std::vector<std::string> destroyed;
    Renderer* renderer = Director::getInstance()->getRenderer();
    CustomCommand queued;
    {
        // Inside the scope, the 20 textures and the image have no pending release: pending() stays
        // 0.
        ScriptCallScope handler;
        for (int i = 0; i < 20; ++i) {
            ASSERT_NE(cache->addImage(red), nullptr);
            cache->removeTextureForKey(red);
        }
        // Pixels kept by the cache's caller as an image: made, used, let go.
        auto* image = new Image();
        ASSERT_TRUE(image->initWithImageFile(blue));
        image->release();
        EXPECT_EQ(ScriptCallScope::pending(), 0u);

        (new testing::TrackedRef(&destroyed, "sender"))->release();
        queued.init(0);
        renderer->addCommand(&queued);
        ASSERT_NE(cache->addImage(blue), nullptr);
        cache->removeTextureForKey(blue);
        EXPECT_EQ(ScriptCallScope::pending(), 2u);
    }
    // Rendering the frame alone does not release them; drain() does, destroying the tracked
    // object.
    renderer->render();
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(ScriptCallScope::drain(), 2u);
    EXPECT_EQ(destroyed, std::vector<std::string>{"sender"});
    EXPECT_EQ(cache->getTextureCount(), 0u);
}

TEST_F(TextureCacheTest, ReloadReplacesThePixelsOfACachedTexture) {
    EXPECT_FALSE(cache->reloadTexture(""));
    EXPECT_FALSE(cache->reloadTexture(missing));
    Texture2D* texture = cache->addImage(red);
    ASSERT_NE(texture, nullptr);

    // The same path now holds green pixels, and the reload keeps the same texture object.
    writeTga(red, 2, 2, {0, 255, 0, 255});
    ASSERT_TRUE(cache->reloadTexture(red));
    EXPECT_EQ(cache->getTextureForKey(red), texture);
    // The rect covers all of clip space, so the surface centre shows the new colour.
    texture->drawInRect(Rect(-1.0f, -1.0f, 2.0f, 2.0f));
    EXPECT_TRUE(test::pixelNear(test::readPixel(480, 320), {0, 255, 0, 255}));

    // Not cached yet: a reload is a plain load.
    ASSERT_TRUE(cache->reloadTexture(blue));
    EXPECT_NE(cache->getTextureForKey(blue), nullptr);
}

TEST_F(TextureCacheTest, ImagesInMemoryAreCachedUnderTheirKey) {
    test::TestImage* image = new test::TestImage();
    image->setPixels(Texture2D::PixelFormat::RGBA8888, 1, 1, {1, 2, 3, 4}, false);
    Texture2D* texture = cache->addImage(image, "memory");
    ASSERT_NE(texture, nullptr);
    // The same key returns the same texture, held after the pool drains only by the cache.
    EXPECT_EQ(cache->addImage(image, "memory"), texture);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(texture->getReferenceCount(), 1u);

    // Cached even when the texture could not be made.
    image->setSize(Configuration::getInstance()->getMaxTextureSize() + 1, 1);
    Texture2D* empty = cache->addImage(image, "too big");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getName(), 0u);
    EXPECT_EQ(cache->getTextureForKey("too big"), empty);
    image->release();
}

TEST_F(TextureCacheTest, InfoListsEachTextureAndASummary) {
    EXPECT_EQ(cache->getCachedTextureInfo(),
              "TextureCache dumpDebugInfo: 0 textures, for 0 KB (0.00 MB)\n");

    // 64 × 32 pixels at 4 bytes each is 8192 bytes, 8 KB; 8 / 1024 MB is 0.0078, printed as 0.01.
    std::vector<unsigned char> pixels(64 * 32 * 4, 0);
    test::TestImage* image = new test::TestImage();
    image->setPixels(Texture2D::PixelFormat::RGBA8888, 64, 32, pixels, false);
    Texture2D* texture = cache->addImage(image, "wide");
    image->release();
    // Draining the pool leaves only the cache's reference, hence rc=1 in the line.
    PoolManager::getInstance()->getCurrentPool()->clear();
    const std::string expected = "\"wide\" rc=1 id=" + std::to_string(texture->getName()) +
                                 " 64 x 32 @ 32 bpp => 8 KB\n"
                                 "TextureCache dumpDebugInfo: 1 textures, for 8 KB (0.01 MB)\n";
    EXPECT_EQ(cache->getCachedTextureInfo(), expected);
}

} // namespace
} // namespace kiln
