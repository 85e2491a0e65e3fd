#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/EventListenerTouchOneByOne.h"
#include "core/Touch.h"
#include "director/Director.h"
#include "director/GLViewImpl.h"
#include "scene/EventDispatcher.h"
#include "scene/Scene.h"
#include "support/DirectorTestEnv.h"
#include "support/RecordingScene.h"

namespace kiln::test {

// What the scene transition tests share: a director stepped with a fixed
// delta, a log the recording scenes write to, and the checks on hand-over.
class TransitionFixture : public ::testing::Test {
protected:
    // Runs a fresh scene A and answers it once it is the running scene.
    RecordingScene* runFreshScene() {
        RecordingScene* a = RecordingScene::create(&log, "A");
        if (director->getRunningScene()) {
            director->replaceScene(a);
        } else {
            director->runWithScene(a);
        }
        env.step(kDt);
        log.clear();
        return a;
    }
    // Steps until the director runs `scene`; answers the frames it took, or -1.
    int stepUntilRunning(Scene* scene, int limit = 60) {
        for (int frame = 1; frame <= limit; ++frame) {
            env.step(kDt);
            if (director->getRunningScene() == scene) {
                return frame;
            }
        }
        return -1;
    }
    // Whether a tap in the middle of the window reaches a touch listener.
    bool touchDelivered() {
        int began = 0;
        EventDispatcher* dispatcher = director->getEventDispatcher();
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [&began](Touch*, Event*) {
            ++began;
            return true;
        };
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
        intptr_t id = 7;
        float x = 480;
        float y = 320;
        env.glView()->handleTouchesBegin(1, &id, &x, &y);
        env.glView()->handleTouchesEnd(1, &id, &x, &y);
        dispatcher->removeEventListener(listener);
        return began > 0;
    }

    static constexpr float kDt = 0.1f;
    // Declared first so that it outlives the director's purge in env.
    std::vector<std::string> log;
    DirectorTestEnv env;
    Director* director = env.director();
};

}  // namespace kiln::test
