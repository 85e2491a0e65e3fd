#include <gtest/gtest.h>

#include <string>

#include "core/AutoreleasePool.h"
#include "core/Scheduler.h"
#include "director/Director.h"
#include "scene/LayerColor.h"
#include "scene/LayerMultiplex.h"
#include "scene/Scene.h"
#include "support/DirectorTestEnv.h"
#include "support/GLTestContext.h"

namespace kiln {
namespace {

// A colour layer that counts its cleanups and reports its destruction.
class TrackedLayer : public LayerColor {
public:
    static TrackedLayer* create(const Color4B& color, bool* destroyed = nullptr) {
        auto* layer = new TrackedLayer();
        layer->initWithColor(color);
        layer->_destroyed = destroyed;
        layer->autorelease();
        return layer;
    }
    ~TrackedLayer() override {
        if (_destroyed) {
            *_destroyed = true;
        }
    }
    void cleanup() override {
        ++cleanups;
        LayerColor::cleanup();
    }
    int cleanups = 0;

private:
    bool* _destroyed = nullptr;
};

struct LayerMultiplexTest : ::testing::Test {
    void SetUp() override {
        env.director()->setProjection(Director::Projection::_2D);
        red = TrackedLayer::create(Color4B(255, 0, 0, 255), &redDestroyed);
        green = TrackedLayer::create(Color4B(0, 255, 0, 255));
        blue = TrackedLayer::create(Color4B(0, 0, 255, 255));
        Vector<Layer*> layers;
        layers.pushBack(red);
        layers.pushBack(green);
        layers.pushBack(blue);
        multiplex = LayerMultiplex::createWithArray(layers);
        Scene* scene = Scene::create();
        scene->addChild(multiplex);
        env.director()->runWithScene(scene);
    }
    // The colour on screen after a frame.
    test::Pixel frame() {
        env.step();
        return test::readPixel(480, 320);
    }

    test::DirectorTestEnv env;
    bool redDestroyed = false;
    TrackedLayer* red = nullptr;
    TrackedLayer* green = nullptr;
    TrackedLayer* blue = nullptr;
    LayerMultiplex* multiplex = nullptr;
};

TEST_F(LayerMultiplexTest, ShowsOneLayerAtATime) {
    EXPECT_EQ(multiplex->getContentSize(), Size(960, 640));
    EXPECT_EQ(multiplex->getLayerCount(), 3);
    ASSERT_EQ(multiplex->getChildrenCount(), 1);
    EXPECT_EQ(multiplex->getChildren().at(0), red);
    EXPECT_EQ(multiplex->getDescription(), "<LayerMultiplex | Tag = -1, Layers = 1");
    EXPECT_TRUE(test::pixelNear(frame(), {255, 0, 0, 255}));

    // The hidden layer is cleaned up: its callbacks stop.
    int ticks = 0;
    red->schedule([&ticks](float) { ++ticks; }, 0, "tick");
    frame();
    frame();
    const int ticksWhileShown = ticks;
    EXPECT_GT(ticksWhileShown, 0);
    multiplex->switchTo(2);
    EXPECT_EQ(multiplex->getEnabledLayer(), 2u);
    EXPECT_EQ(red->cleanups, 1);
    EXPECT_EQ(red->getParent(), nullptr);
    EXPECT_FALSE(red->isScheduled("tick"));
    EXPECT_TRUE(test::pixelNear(frame(), {0, 0, 255, 255}));
    frame();
    EXPECT_EQ(ticks, ticksWhileShown);

    // It stays in the list and can be shown again.
    multiplex->switchTo(0);
    EXPECT_TRUE(test::pixelNear(frame(), {255, 0, 0, 255}));
    EXPECT_EQ(blue->getParent(), nullptr);

    // Indices outside the list change nothing; a null layer is not added.
    multiplex->switchTo(3);
    multiplex->switchTo(-1);
    multiplex->switchToAndReleaseMe(7);
    multiplex->addLayer(nullptr);
    EXPECT_EQ(multiplex->getEnabledLayer(), 0u);
    EXPECT_EQ(multiplex->getLayerCount(), 3);
    EXPECT_EQ(red->getParent(), multiplex);

    // An added layer waits until it is switched to.
    TrackedLayer* white = TrackedLayer::create(Color4B(255, 255, 255, 255));
    multiplex->addLayer(white);
    EXPECT_EQ(white->getParent(), nullptr);
    multiplex->switchTo(3);
    EXPECT_TRUE(test::pixelNear(frame(), {255, 255, 255, 255}));
}

TEST_F(LayerMultiplexTest, SwitchToAndReleaseMeEmptiesTheSlotForGood) {
    PoolManager::getInstance()->getCurrentPool()->clear();  // only the multiplex holds red now
    multiplex->switchToAndReleaseMe(1);
    EXPECT_TRUE(redDestroyed);
    EXPECT_EQ(multiplex->getLayerAt(0), nullptr);
    EXPECT_EQ(multiplex->getLayerCount(), 3) << "later indices keep their meaning";
    EXPECT_TRUE(test::pixelNear(frame(), {0, 255, 0, 255}));

    // The empty slot shows nothing and is neither cleaned up nor released again.
    multiplex->switchTo(0);
    EXPECT_EQ(multiplex->getChildrenCount(), 0);
    EXPECT_TRUE(test::pixelNear(frame(), {0, 0, 0, 255}));
    multiplex->switchToAndReleaseMe(2);
    EXPECT_TRUE(test::pixelNear(frame(), {0, 0, 255, 255}));
}

TEST_F(LayerMultiplexTest, DestructionCleansUpEveryLayer) {
    green->retain();
    blue->retain();
    multiplex->removeFromParent();  // the layers' cleanups so far: red's, with the removal
    int redBefore = red->cleanups;
    red->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();  // the multiplex dies
    EXPECT_EQ(red->cleanups, redBefore + 1);
    EXPECT_EQ(green->cleanups, 1);
    EXPECT_EQ(blue->cleanups, 1);
    EXPECT_EQ(green->getReferenceCount(), 1u);
    red->release();
    green->release();
    blue->release();
}

} // namespace
} // namespace kiln
