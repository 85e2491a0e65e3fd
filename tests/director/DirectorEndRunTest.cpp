#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CoreServices.h"
#include "core/ScriptCallScope.h"
#include "core/ScriptEngineManager.h"
#include "director/Application.h"
#include "director/Director.h"
#include "director/FrameDriver.h"
#include "director/GLViewImpl.h"
#include "director/RenderView.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"
#include "scene/Scene.h"
#include "support/DirectorTestEnv.h"
#include "support/RecordingScriptEngine.h"

namespace kiln {
namespace {

using Log = std::vector<std::string>;

Log* s_log = nullptr;

void noteWorkersStopped() {
    if (s_log) {
        s_log->push_back("workers stop");
    }
}

class ExitScene : public Scene {
public:
    static ExitScene* create(Log* log) {
        auto* scene = new ExitScene();
        scene->_log = log;
        scene->init();
        scene->autorelease();
        return scene;
    }
    void onExit() override {
        _log->push_back("scene exit");
        Scene::onExit();
    }

private:
    Log* _log = nullptr;
};

class SceneApplication : public Application {
public:
    explicit SceneApplication(Log* log) : _log(log) {}
    bool applicationDidFinishLaunching() override {
        Director::getInstance()->runWithScene(ExitScene::create(_log));
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

private:
    Log* _log;
};

// What the finalizers found as the script state closed.
struct Seen {
    bool directorStood = false;
    bool directorStoodAfterItsEnd = false;
    std::string writablePath;
    std::string lastSave;
};

// What a script state does as it closes: its finalizers use what the game
// set up, then end the director's view and the director, pop a scene and run
// the loop.
class ClosingScripts : public test::RecordingScriptEngine {
public:
    Log* log = nullptr;
    Seen* seen = nullptr;
    Director* director = nullptr;

    void endScripts() override {
        log->push_back("scripts close");
        seen->directorStood = Director::peekInstance() == director && director->getScheduler() &&
                              director->getOpenGLView() && director->getTextureCache();
        seen->writablePath = FileUtils::getInstance()->getWritablePath();
        seen->lastSave = UserDefault::getInstance()->getStringForKey("last-save");
        GLView* view = director->getOpenGLView();
        Director::endView(view);
        director->end();
        director->mainLoop();
        director->popScene();
        director->mainLoop();
        seen->directorStoodAfterItsEnd = Director::peekInstance() == director && director->getOpenGLView() == view;
    }
};

struct Ending {
    const char* name;
    // Ends the run as the host or the game does.
    std::function<void(Director*)> end;
};

// Every end of a run, the host's (the loop stops: frame limit, closed window,
// signal) and the game's (end, popping the last scene or a script's end of
// the director's view, carried out by the frame driver's next firing, also
// when a script ran the loop itself), takes the same steps in the same order:
// the scenes go, the scripts close with the files, the user defaults and the
// director standing, then the workers stop.
// A finalizer that ends the view or the director and runs its loop frees
// nothing under the end.
TEST(DirectorEndRunTest, EveryEndLetsTheScenesGoClosesTheScriptsThenStopsTheWorkers) {
    CoreServices::addWorkerStop(&noteWorkersStopped);
    const Ending endings[] = {
        {"the host stops the loop", [](Director* d) { d->endRun(); }},
        {"the game ends", [](Director* d) {
             d->end();
             FrameDriver::runLoop(5);
         }},
        {"a host of its own ends the director and drives the loop", [](Director* d) {
             d->end();
             d->mainLoop();
         }},
        {"the game pops its last scene", [](Director* d) {
             d->popScene();
             FrameDriver::runLoop(5);
         }},
        {"a script ends the director and runs its loop", [](Director* d) {
             {
                 ScriptCallScope script;
                 d->end();
                 d->mainLoop();
             }
             ASSERT_EQ(Director::peekInstance(), d) << "the loop a script ran ended nothing";
             ASSERT_EQ(std::count(s_log->begin(), s_log->end(), "scripts close"), 0);
             FrameDriver::runLoop(5);
         }},
        {"a script ends the director's view", [](Director* d) {
             {
                 ScriptCallScope script;
                 Director::endView(d->getOpenGLView());
             }
             ASSERT_EQ(Director::peekInstance(), d) << "the view's end ended nothing under the script";
             ASSERT_NE(FrameDriver::peekInstance(), nullptr);
             FrameDriver::runLoop(5);
         }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        char folder[] = "/tmp/kiln-end-run-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        const std::string writable = std::string(folder) + "/";
        Log log;
        Seen seen;
        int enginesGone = 0;
        {
            SceneApplication app(&log);
            test::DirectorTestEnv env;
            Director* director = env.director();
            FileUtils::getInstance()->setWritablePath(writable.c_str());
            UserDefault::getInstance()->setStringForKey("last-save", "during the run");
            FrameDriver::setFixedStep(1.0 / 60);
            app.run();
            auto* scripts = new ClosingScripts();
            scripts->log = &log;
            scripts->seen = &seen;
            scripts->director = director;
            scripts->destroyedCounter = &enginesGone;
            ScriptEngineManager::getInstance()->setScriptEngine(scripts);
            EXPECT_EQ(FrameDriver::runLoop(2), 2);
            s_log = &log;

            ending.end(director);

            s_log = nullptr;
            EXPECT_EQ(Director::peekInstance(), nullptr) << "the end purged the director";
            EXPECT_EQ(FrameDriver::peekInstance(), nullptr);
            EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), nullptr);
            ASSERT_EQ(enginesGone, 1);
            ASSERT_GE(log.size(), 3u) << ::testing::PrintToString(log);
            EXPECT_EQ(Log(log.begin(), log.begin() + 3), (Log{"scene exit", "scripts close", "workers stop"}))
                << ::testing::PrintToString(log);
            EXPECT_EQ(std::count(log.begin(), log.end(), "scripts close"), 1);
            EXPECT_EQ(std::count(log.begin(), log.end(), "scene exit"), 1);
        }
        EXPECT_TRUE(seen.directorStood);
        EXPECT_TRUE(seen.directorStoodAfterItsEnd) << "a finalizer's end and loop freed the director";
        EXPECT_EQ(seen.writablePath, writable);
        EXPECT_EQ(seen.lastSave, "during the run");
        std::filesystem::remove_all(folder);
    }
}

// A view no director holds is its owner's: a script's end of it (the script
// holds no reference) releases nothing and ends nothing, and the run goes on.
TEST(DirectorEndRunTest, AViewNoDirectorHoldsIsLeftToItsOwner) {
    test::DirectorTestEnv env;
    Director* director = env.director();
    FrameDriver::setFixedStep(1.0 / 60);
    FrameDriver::getInstance()->startMainLoop();
    RenderView::Config config;
    config.frame = Rect(0, 0, 64, 32);
    std::unique_ptr<RenderView> surface = RenderView::createNull(config);
    GLViewImpl* other = GLViewImpl::createWithEAGLView(surface.get());
    other->retain();
    const unsigned int references = other->getReferenceCount();

    Director::endView(other);

    EXPECT_EQ(other->getReferenceCount(), references);
    EXPECT_NE(FrameDriver::peekInstance(), nullptr);
    EXPECT_FALSE(director->isPurgeRequested());
    EXPECT_EQ(FrameDriver::runLoop(2), 2);
    EXPECT_EQ(Director::peekInstance(), director);
    other->release();
}

} // namespace
} // namespace kiln
