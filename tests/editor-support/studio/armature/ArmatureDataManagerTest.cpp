/*
 * Exercises the armature registry: loading armature files synchronously and asynchronously,
 * remembering each load by path, removing a file's records as a unit, and pulling in the sprite
 * sheets a file lists. Every test resets the process-wide registry before and after, and writes
 * small one-bone JSON files into a temporary folder through writeArmature. The asynchronous
 * fixture hands a ProgressTarget to each request; a worker decodes the files, and the scheduler
 * completes one request per frame on the main thread. Each report is recorded with its value and
 * thread.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/SpriteFixtures.h"
#include "director/Director.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/DataReaderHelper.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/SpriteFrameCacheHelper.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "editor-support/studio/support/ArmatureFixtures.h"

namespace kiln {
namespace {

using namespace kilnstudio;

// Registry tests draw nothing, but sheets need textures: a GL director.
class ArmatureDataManagerTest : public ::testing::Test {
protected:
    // The manager and loader are singletons, so resetting on both sides keeps one test's records,
    // listed paths and pending loads out of the next.
    void SetUp() override { test::resetArmatureRegistry(); }
    void TearDown() override { test::resetArmatureRegistry(); }

    ArmatureDataManager* manager() { return ArmatureDataManager::getInstance(); }

    // An armature file named `file` defining the armature `name`, listing `sheets`.
    std::string writeArmature(const std::string& file, const std::string& name,
                              const std::vector<std::string>& sheets = {}) {
        // The texture is named after the armature, so "alpha" registers "alpha_texture", which the
        // relative-data check in the first test expects.
        test::ArmatureSpec spec;
        spec.name = name;
        spec.bones = {test::BoneSpec{"body"}};
        spec.textures = {test::TextureSpec{name + "_texture"}};
        spec.sheets = sheets;
        const std::string path = folder.file(file);
        test::writeText(path, test::armatureJson(spec));
        return path;
    }

    // Supplies the GL director whose scheduler the asynchronous tests step frame by frame.
    test::SpriteSceneEnv sceneEnv;
    test::TempFolder folder;
};

TEST_F(ArmatureDataManagerTest, ALoadIsRememberedAndRemovedAsAUnit) {
    const std::string path = writeArmature("a.json", "alpha");
    manager()->addArmatureFileInfo(path);
    ArmatureData* first = manager()->getArmatureData("alpha");
    ASSERT_NE(first, nullptr);
    // Loaded once: the second request finds the path listed.
    manager()->addArmatureFileInfo(path);
    EXPECT_EQ(manager()->getArmatureData("alpha"), first);
    // getRelativeData returns false for a path that is not listed, and otherwise fills in the
    // names that file registered.
    RelativeData relative;
    ASSERT_TRUE(manager()->getRelativeData(path, relative));
    EXPECT_EQ(relative.armatureNames, std::vector<std::string>{"alpha"});
    EXPECT_EQ(relative.textureNames, std::vector<std::string>{"alpha_texture"});

    // Removal drops the armature, animation and texture records the file registered, and forgets
    // the path.
    manager()->removeArmatureFileInfo(path);
    EXPECT_EQ(manager()->getArmatureData("alpha"), nullptr);
    EXPECT_EQ(manager()->getAnimationData("alpha"), nullptr);
    EXPECT_EQ(manager()->getTextureData("alpha_texture"), nullptr);
    EXPECT_FALSE(manager()->getRelativeData(path, relative));

    // Removed, the path loads again.
    manager()->addArmatureFileInfo(path);
    EXPECT_NE(manager()->getArmatureData("alpha"), nullptr);

    // A file never loaded leaves nothing behind.
    manager()->removeArmatureFileInfo(folder.file("never.json"));
    EXPECT_FALSE(manager()->getRelativeData(folder.file("never.json"), relative));
    EXPECT_NE(manager()->getArmatureData("alpha"), nullptr);
}

TEST_F(ArmatureDataManagerTest, RemovingAFileRemovesNamesALaterFileRegisteredToo) {
    const std::string early = writeArmature("early.json", "shared");
    const std::string late = writeArmature("late.json", "shared");
    manager()->addArmatureFileInfo(early);
    ArmatureData* fromEarly = manager()->getArmatureData("shared");
    // Held so the early record outlives its replacement and its count can still be read.
    fromEarly->retain();
    manager()->addArmatureFileInfo(late);
    ArmatureData* fromLate = manager()->getArmatureData("shared");
    EXPECT_NE(fromLate, fromEarly);
    // The replaced record was released by the registry: only our reference is left.
    EXPECT_EQ(fromEarly->getReferenceCount(), 1u);
    fromEarly->release();

    // Removal goes by the names the file registered, so "shared" goes even though the late file's
    // record replaced it.
    manager()->removeArmatureFileInfo(early);
    EXPECT_EQ(manager()->getArmatureData("shared"), nullptr);
}

TEST_F(ArmatureDataManagerTest, ListedSheetsLoadOnlyWithAutomaticLoading) {
    test::writeSheet(folder.file("hero_sheet.plist"), folder.file("hero_sheet.png"),
                     {{"body.png", 255, 0, 0}, {"arm.png", 0, 255, 0}});
    test::writeSheet(folder.file("extra.plist"), folder.file("extra.png"), {{"hat.png", 0, 0, 255}});
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();

    // With an explicit sheet the file's own list is not loaded.
    const std::string withList = writeArmature("listed.json", "listed", {"hero_sheet.png"});
    // The three-argument form loads the given image and plist, and leaves automatic loading off,
    // as the next check shows.
    manager()->addArmatureFileInfo(folder.file("extra.png"), folder.file("extra.plist"), withList);
    EXPECT_FALSE(manager()->isAutoLoadSpriteFile());
    EXPECT_NE(cache->getSpriteFrameByName("hat.png"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("body.png"), nullptr);

    // The one-argument form loads the listed sheet: the stem with ".plist" and ".png".
    const std::string other = writeArmature("other.json", "other", {"hero_sheet.jpg"});
    // The listed "hero_sheet.jpg" resolves by stem to hero_sheet.plist and hero_sheet.png, so the
    // file extension written in the list does not matter.
    manager()->addArmatureFileInfo(other);
    EXPECT_TRUE(manager()->isAutoLoadSpriteFile());
    SpriteFrame* body = cache->getSpriteFrameByName("body.png");
    ASSERT_NE(body, nullptr);
    RelativeData relative;
    ASSERT_TRUE(manager()->getRelativeData(other, relative));
    EXPECT_EQ(relative.spriteSheets, std::vector<std::string>{folder.file("hero_sheet.plist")});

    // The helper holds one reference per sheet: removing the file gives it
    // back, with the cache's.
    body->retain();
    const unsigned int held = body->getReferenceCount();
    // Retaining the same plist a second time leaves the count unchanged: the helper holds at most
    // one reference per sheet.
    SpriteFrameCacheHelper::getInstance()->retainSpriteFrames(folder.file("hero_sheet.plist"));
    EXPECT_EQ(body->getReferenceCount(), held);
    manager()->removeArmatureFileInfo(other);
    EXPECT_EQ(cache->getSpriteFrameByName("body.png"), nullptr);
    // Two fewer: the helper's reference and the cache's, leaving only the counts taken before plus
    // our own.
    EXPECT_EQ(body->getReferenceCount(), held - 2);
    body->release();
}

TEST_F(ArmatureDataManagerTest, PurgingTheSheetHelperReleasesItsFrames) {
    test::writeSheet(folder.file("s.plist"), folder.file("s.png"), {{"one.png", 9, 9, 9}});
    manager()->addSpriteFrameFromFile(folder.file("s.plist"), folder.file("s.png"));
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName("one.png");
    ASSERT_NE(frame, nullptr);
    // Keeps the frame alive through the purge; the purge should give back exactly the helper's one
    // reference.
    frame->retain();
    const unsigned int withHelper = frame->getReferenceCount();
    SpriteFrameCacheHelper::purge();
    EXPECT_EQ(frame->getReferenceCount(), withHelper - 1);
    frame->release();
}

TEST_F(ArmatureDataManagerTest, UnknownExtensionsAndEmptyFilesAddNothing) {
    test::LogCapture logs;
    const std::string odd = folder.file("hero.txt");
    test::writeText(odd, test::armatureJson(test::heroArmature()));
    // This is valid JSON, but it is rejected because of its .txt extension.
    manager()->addArmatureFileInfo(odd);
    manager()->addArmatureFileInfo(folder.file("missing.json"));
    const std::string empty = folder.file("empty.csb");
    test::writeText(empty, "");
    manager()->addArmatureFileInfo(empty);
    // None of the three inputs registers anything: an unknown extension, a missing file and an
    // empty .csb.
    EXPECT_TRUE(manager()->getArmatureDatas().empty());
}

// Asynchronous loads: decoded on the worker, completed one per frame.
class ProgressTarget : public Ref {
public:
    void progress(float value) {
        values.push_back(value);
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<float> values;
    std::vector<std::thread::id> threads;
};

class ArmatureAsyncLoadTest : public ArmatureDataManagerTest {
protected:
    void SetUp() override {
        ArmatureDataManagerTest::SetUp();
        // The director's first frame has no time to run the scheduler with.
        sceneEnv.env().step();
    }
    // Polls up to 2000 times at 2 ms (about four seconds). The closing exact comparison also fails
    // if more files were decoded than expected.
    void waitForDecoded(size_t count) {
        for (int i = 0; i < 2000 && DataReaderHelper::getInstance()->getFinishedCount() < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(DataReaderHelper::getInstance()->getFinishedCount(), count);
    }
    // A new timer starts on the frame after it was scheduled: frames until
    // the next report (at most a few).
    void stepUntilReport() {
        const size_t before = target.values.size();
        // Stops at the first new report and gives up after three frames. The assert then demands
        // exactly one report.
        for (int i = 0; i < 3 && target.values.size() == before; ++i) {
            sceneEnv.env().step();
        }
        ASSERT_EQ(target.values.size(), before + 1);
    }
    void request(const std::string& path) {
        manager()->addArmatureFileInfoAsync(path, &target, KILN_SCHEDULE_SELECTOR(ProgressTarget::progress));
    }
    ProgressTarget target;
};

TEST_F(ArmatureAsyncLoadTest, ThreeRequestsCompleteOnThreeFramesOnTheMainThread) {
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        paths.push_back(writeArmature("f" + std::to_string(i) + ".json", "a" + std::to_string(i)));
        request(paths.back());
    }
    // The one reference the target starts with, plus one for each of the three pending requests.
    EXPECT_EQ(target.getReferenceCount(), 4u);  // one per pending request
    waitForDecoded(3);
    // Decoded files are in the registry before they are completed.
    EXPECT_NE(manager()->getArmatureData("a2"), nullptr);
    EXPECT_TRUE(target.values.empty());

    Scheduler* scheduler = sceneEnv.env().director()->getScheduler();
    // Progress is completed requests over the batch size: 1/3, 2/3, then 1.
    const std::vector<float> expected = {1.0f / 3, 2.0f / 3, 1.0f};
    stepUntilReport();
    for (size_t frame = 0; frame < 3; ++frame) {
        if (frame > 0) {
            // One completion on each following frame.
            sceneEnv.env().step();
        }
        ASSERT_EQ(target.values.size(), frame + 1);
        EXPECT_FLOAT_EQ(target.values[frame], expected[frame]);
        EXPECT_EQ(target.threads[frame], std::this_thread::get_id());
    }
    // Once the last request completes, the completion callback is unscheduled.
    EXPECT_FALSE(scheduler->isScheduled(KILN_SCHEDULE_SELECTOR(DataReaderHelper::addDataAsyncCallBack),
                                        DataReaderHelper::getInstance()));
    // Every pending reference has been released.
    EXPECT_EQ(target.getReferenceCount(), 1u);

    // Already loaded, nothing pending: 1.0 at once, nothing queued.
    request(paths[0]);
    // The report is synchronous: the value count grows at once, with no frame stepped.
    ASSERT_EQ(target.values.size(), 4u);
    EXPECT_FLOAT_EQ(target.values.back(), 1.0f);
    EXPECT_EQ(target.getReferenceCount(), 1u);
}

TEST_F(ArmatureAsyncLoadTest, AListedFileReportsTheBatchProgressAtOnce) {
    const std::string synchronous = writeArmature("sync.json", "sync");
    manager()->addArmatureFileInfo(synchronous);
    for (int i = 0; i < 3; ++i) {
        request(writeArmature("b" + std::to_string(i) + ".json", "b" + std::to_string(i)));
    }
    waitForDecoded(3);
    // Consumes the first completion, which reports 1/3.
    stepUntilReport();
    // Three in the batch, one done: (3 - 2) / 3.
    request(synchronous);
    ASSERT_EQ(target.values.size(), 2u);
    EXPECT_FLOAT_EQ(target.values[1], 1.0f / 3);
    // The two remaining requests complete on these two frames. The last one reports 1.0.
    sceneEnv.env().step();
    sceneEnv.env().step();
    EXPECT_FLOAT_EQ(target.values.back(), 1.0f);
}

TEST_F(ArmatureAsyncLoadTest, PurgeWithLoadsPendingJoinsTheWorkerAndLetsGoOfTargets) {
    for (int i = 0; i < 4; ++i) {
        request(writeArmature("p" + std::to_string(i) + ".json", "p" + std::to_string(i)));
    }
    // Four pending requests plus the target's own reference.
    EXPECT_EQ(target.getReferenceCount(), 5u);
    // Resetting with loads pending joins the worker and releases every target.
    test::resetArmatureRegistry();
    EXPECT_EQ(target.getReferenceCount(), 1u);
    // The completion step is gone with the loader: frames run on.
    sceneEnv.env().step();
    sceneEnv.env().step();
    EXPECT_TRUE(target.values.empty());

    // A fresh loader and worker serve the next request.
    request(writeArmature("again.json", "again"));
    waitForDecoded(1);
    stepUntilReport();
    EXPECT_FLOAT_EQ(target.values[0], 1.0f);
    EXPECT_NE(manager()->getArmatureData("again"), nullptr);
}

TEST_F(ArmatureAsyncLoadTest, ListedSheetsAreAddedByTheCompletionStep) {
    test::writeSheet(folder.file("sheet.plist"), folder.file("sheet.png"), {{"leg.png", 1, 2, 3}});
    test::writeSheet(folder.file("given.plist"), folder.file("given.png"), {{"hand.png", 1, 2, 3}});
    // "sheet.png" is listed, so the completion step adds sheet.plist to the cache.
    request(writeArmature("listed.json", "listed", {"sheet.png"}));
    manager()->addArmatureFileInfoAsync(folder.file("given.png"), folder.file("given.plist"),
                                        writeArmature("given.json", "given", {"sheet.png"}), &target,
                                        KILN_SCHEDULE_SELECTOR(ProgressTarget::progress));
    // The explicit sheet is added at once; the listed one by the completion.
    EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("hand.png"), nullptr);
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("leg.png"), nullptr);
    waitForDecoded(2);
    // The first completion adds the listed sheet.
    stepUntilReport();
    EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("leg.png"), nullptr);
    sceneEnv.env().step();
    // Both requests have now reported, one per frame.
    EXPECT_EQ(target.values.size(), 2u);
}

TEST_F(ArmatureAsyncLoadTest, RecordsReplacedByTheWorkerAreReleasedOnTheMainThread) {
    const std::string first = writeArmature("r1.json", "same");
    manager()->addArmatureFileInfo(first);
    ArmatureData* old = manager()->getArmatureData("same");
    old->retain();
    request(writeArmature("r2.json", "same"));
    waitForDecoded(1);
    // Replaced in the registry, but still held for the main thread.
    EXPECT_NE(manager()->getArmatureData("same"), old);
    // Two references: ours, and the one kept until the main thread completes the request.
    EXPECT_EQ(old->getReferenceCount(), 2u);
    stepUntilReport();
    // The completion step released the replaced record on the main thread.
    EXPECT_EQ(old->getReferenceCount(), 1u);
    old->release();
}

TEST_F(ArmatureAsyncLoadTest, RemovedPathsLoadAgain) {
    DataReaderHelper* helper = DataReaderHelper::getInstance();
    const std::string path = writeArmature("x.json", "x");
    helper->addDataFromFile(path);
    manager()->removeArmatureData("x");
    // The path is still listed, so this call reloads nothing and "x" stays absent.
    helper->addDataFromFile(path);
    EXPECT_EQ(manager()->getArmatureData("x"), nullptr);
    // Removing a path that was never listed has no effect; removing the listed one lets the next
    // call load it again.
    helper->removeConfigFile(folder.file("not-listed.json"));
    helper->removeConfigFile(path);
    helper->addDataFromFile(path);
    EXPECT_NE(manager()->getArmatureData("x"), nullptr);
}

} // namespace
} // namespace kiln
