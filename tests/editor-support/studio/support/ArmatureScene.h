#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArmatureFixtures.h"
#include "support/SpriteFixtures.h"
#include "director/Director.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "scene/Scene.h"

namespace kiln::test {

// A running scene drawn into the test framebuffer, with helpers that write
// armature files and sprite sheets and load them into the registry.
class ArmatureSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetArmatureRegistry();
        scene = Scene::create();
        director->runWithScene(scene);
        // The first frame has no time to advance the scheduler with.
        sceneEnv.env().step();
    }
    void TearDown() override { resetArmatureRegistry(); }

    void load(const ArmatureSpec& spec) {
        const std::string path = folder.file(spec.name + ".json");
        writeText(path, armatureJson(spec));
        kilnstudio::ArmatureDataManager::getInstance()->addArmatureFileInfo(path);
    }
    void loadSheet(const std::string& name, const std::vector<SheetFrame>& frames) {
        writeSheet(folder.file(name + ".plist"), folder.file(name + ".png"), frames);
        kilnstudio::ArmatureDataManager::getInstance()->addSpriteFrameFromFile(folder.file(name + ".plist"),
                                                                               folder.file(name + ".png"));
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            sceneEnv.env().step();
        }
    }
    bool isBackground(int x, int y) { return pixelNear(readPixel(x, y), readPixel(950, 630)); }

    SpriteSceneEnv sceneEnv;
    Director* director = Director::getInstance();
    TempFolder folder;
    Scene* scene = nullptr;
};
} // namespace kiln::test
