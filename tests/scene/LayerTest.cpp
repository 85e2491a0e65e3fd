/*
 * Exercises the base layer's input wiring: it creates, rebuilds and drops touch, keyboard and
 * accelerometer listeners as their switches and modes change, and it forwards input to an
 * installed script engine. A recording engine subclass stores each input event it is sent, with
 * its kind, action code and target object. Tests then compare a layer's "kind/code" summary with
 * what each script type should get. Touches are injected through the GL view's handle methods,
 * keys through the event dispatcher and accelerometer samples through the motion sensor. The
 * fixture uninstalls the engine after every test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Acceleration.h"
#include "core/AutoreleasePool.h"
#include "core/EventKeyboard.h"
#include "core/EventListenerAcceleration.h"
#include "core/EventListenerKeyboard.h"
#include "core/EventListenerTouchAllAtOnce.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/ScriptEngineManager.h"
#include "director/Director.h"
#include "director/GLViewImpl.h"
#include "platform/AccelerometerDispatcher.h"
#include "platform/MotionSensor.h"
#include "scene/EventDispatcher.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "support/DirectorTestEnv.h"
#include "support/RecordingScriptEngine.h"

namespace kiln {
namespace {

// Keeps what the layer sends for touches, keys and the accelerometer.
struct InputScriptEngine : test::RecordingScriptEngine {
    // One record per input event, in arrival order.
    struct Sent {
        int kind;
        int code;
        void* object;
        size_t touches;  // touches in a kind-5 event
        double ax;       // acceleration of a kind-7 event
    };
    // Records only the four input kinds and then defers to the base engine. The base engine's
    // return value is what the sender receives, which is how sendEventResult acts as the script's
    // answer.
    int sendEvent(ScriptEvent* evt) override {
        switch (evt->type) {
        case kTouchEvent: {
            auto* d = static_cast<TouchScriptData*>(evt->data);
            // A single-touch event always counts as one touch.
            sent.push_back({evt->type, d->actionType, d->nativeObject, 1, 0});
            break;
        }
        case kTouchesEvent: {
            auto* d = static_cast<TouchesScriptData*>(evt->data);
            // The touches field is read as a pointer to a vector of touches, and only its size is
            // kept.
            auto* touches = static_cast<const std::vector<Touch*>*>(d->touches);
            sent.push_back({evt->type, d->actionType, d->nativeObject, touches->size(), 0});
            break;
        }
        case kKeypadEvent: {
            auto* d = static_cast<KeypadScriptData*>(evt->data);
            sent.push_back({evt->type, d->actionType, d->nativeObject, 0, 0});
            break;
        }
        case kAccelerometerEvent: {
            auto* d = static_cast<ObjectScriptData*>(evt->data);
            auto* a = static_cast<Acceleration*>(d->value);
            // Accelerometer events have no action code, so 0 is stored; ax keeps |x| + |y|, which
            // is 0.5 for the sample (0.5, 0, -1).
            sent.push_back({evt->type, 0, d->nativeObject, 0, std::fabs(a->x) + std::fabs(a->y)});
            break;
        }
        default:
            break;
        }
        return RecordingScriptEngine::sendEvent(evt);
    }
    // "kind/code" of every input event sent to the layer.
    std::vector<std::string> summary(void* layer) const {
        std::vector<std::string> out;
        for (const Sent& s : sent) {
            if (s.object == layer) {
                out.push_back(std::to_string(s.kind) + "/" + std::to_string(s.code));
            }
        }
        return out;
    }
    std::vector<Sent> sent;
};

struct LayerTest : ::testing::Test {
    void TearDown() override { ScriptEngineManager::getInstance()->setScriptEngine(nullptr); }

    // Each call installs a new engine with the given script type.
    InputScriptEngine* installEngine(int scriptType) {
        auto* engine = new InputScriptEngine();
        engine->scriptType = scriptType;
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }
    // Runs a scene holding the layer.
    void run(Layer* layer) {
        Scene* scene = Scene::create();
        scene->addChild(layer);
        env.director()->runWithScene(scene);
        // Steps once so that the scene is running before any input is injected.
        env.step();
    }
    // Sends one touch with the given id through a GLView phase method chosen by member pointer;
    // the point defaults to (100,100).
    void touch(void (GLView::*phase)(int, intptr_t[], float[], float[]), intptr_t id, float x = 100,
               float y = 100) {
        float xs[] = {x};
        float ys[] = {y};
        intptr_t ids[] = {id};
        (env.glView()->*phase)(1, ids, xs, ys);
    }

    test::DirectorTestEnv env;
};

TEST_F(LayerTest, ANewLayerCoversTheWindow) {
    // A fresh layer fills the 960×640 window and ignores its anchor, so its box starts at the
    // origin. Touches are off, in all-at-once mode with swallowing on, and ccTouchBegan with null
    // arguments answers false.
    Layer* layer = Layer::create();
    EXPECT_EQ(layer->getContentSize(), Size(960, 640));
    EXPECT_EQ(layer->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(layer->getBoundingBox(), Rect(0, 0, 960, 640));
    EXPECT_EQ(layer->getDescription(), "<Layer | Tag = -1>");
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_EQ(layer->getTouchMode(), Touch::DispatchMode::ALL_AT_ONCE);
    EXPECT_TRUE(layer->isSwallowsTouches());
    EXPECT_FALSE(layer->ccTouchBegan(nullptr, nullptr));
}

TEST_F(LayerTest, TheTouchListenerFollowsTheSwitchesAndTheMode) {
    Layer* layer = Layer::create();
    EXPECT_EQ(layer->getTouchListener(), nullptr);

    // The mode alone creates no listener.
    layer->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);  // stored only
    EXPECT_EQ(layer->getTouchListener(), nullptr);
    layer->setTouchEnabled(true);
    EventListener* first = layer->getTouchListener();
    auto* oneByOne = dynamic_cast<EventListenerTouchOneByOne*>(first);
    ASSERT_NE(oneByOne, nullptr);
    EXPECT_TRUE(oneByOne->isSwallowTouches());
    // Enabling again keeps the same listener instead of adding a second one.
    layer->setTouchEnabled(true);  // no second listener
    EXPECT_EQ(layer->getTouchListener(), first);

    // While touches are enabled, changing the swallow flag replaces the listener.
    layer->setSwallowsTouches(false);  // rebuilt with the new flag
    oneByOne = dynamic_cast<EventListenerTouchOneByOne*>(layer->getTouchListener());
    ASSERT_NE(oneByOne, nullptr);
    EXPECT_FALSE(oneByOne->isSwallowTouches());

    // Changing the mode while enabled replaces the listener with one of the other type.
    layer->setTouchMode(Touch::DispatchMode::ALL_AT_ONCE);
    EXPECT_NE(dynamic_cast<EventListenerTouchAllAtOnce*>(layer->getTouchListener()), nullptr);

    layer->setTouchEnabled(false);
    EXPECT_EQ(layer->getTouchListener(), nullptr);
    EXPECT_FALSE(layer->isTouchEnabled());
}

TEST_F(LayerTest, OneByOneTouchesAreClaimedByTheScriptsAnswer) {
    struct Case {
        int scriptType;
        int answer;
        bool claimed;
        std::vector<std::string> sent;  // "kind/code"
    };
    // Lua with answer 1 gets began, moved and ended as codes 0, 1 and 2. With answer 0 the touch
    // is unclaimed, so only began is sent. Without Lua nothing is sent, yet the touch is claimed.
    const Case cases[] = {
        {kScriptTypeLua, 1, true, {"4/0", "4/1", "4/2"}},
        {kScriptTypeLua, 0, false, {"4/0"}},            // unclaimed: no later phases
        {kScriptTypeNone, 0, true, {}},                 // without scripts every touch is claimed
        {kScriptTypeJavascript, 0, true, {}},           // only Lua hears touches
    };
    // Incremented per case, so each case presses a new touch id.
    intptr_t id = 1;
    for (const Case& c : cases) {
        // Traces script type × 10 + answer, which tells the cases apart.
        SCOPED_TRACE(c.scriptType * 10 + c.answer);
        InputScriptEngine* engine = installEngine(c.scriptType);
        engine->sendEventResult = c.answer;
        Layer* layer = Layer::create();
        layer->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
        layer->setTouchEnabled(true);
        run(layer);
        auto* listener = static_cast<EventListenerTouchOneByOne*>(layer->getTouchListener());

        touch(&GLView::handleTouchesBegin, id);
        EXPECT_EQ(listener->getClaimedTouches().size(), c.claimed ? 1u : 0u);
        touch(&GLView::handleTouchesMove, id, 120, 130);
        touch(&GLView::handleTouchesEnd, id, 120, 130);
        // In every case, ending the touch leaves no claimed touches.
        EXPECT_TRUE(listener->getClaimedTouches().empty());
        EXPECT_EQ(engine->summary(layer), c.sent);
        ++id;
    }
}

// In all-at-once mode, each phase reaches Lua as one kind-5 event carrying both touches; begin,
// move and cancel give codes 0, 1 and 3.
TEST_F(LayerTest, AllAtOnceTouchesReachLuaAsOneEventPerPhase) {
    InputScriptEngine* engine = installEngine(kScriptTypeLua);
    Layer* layer = Layer::create();
    layer->setTouchEnabled(true);
    run(layer);

    float xs[] = {10, 20};
    float ys[] = {30, 40};
    intptr_t ids[] = {7, 8};
    env.glView()->handleTouchesBegin(2, ids, xs, ys);
    env.glView()->handleTouchesMove(2, ids, xs, ys);
    env.glView()->handleTouchesCancel(2, ids, xs, ys);
    EXPECT_EQ(engine->summary(layer), (std::vector<std::string>{"5/0", "5/1", "5/3"}));
    for (const auto& s : engine->sent) {
        EXPECT_EQ(s.touches, 2u);
    }

    // Disabled, the layer hears nothing more.
    layer->setTouchEnabled(false);
    // Cleared so that only events after disabling are counted.
    engine->sent.clear();
    env.glView()->handleTouchesBegin(2, ids, xs, ys);
    env.glView()->handleTouchesEnd(2, ids, xs, ys);
    EXPECT_TRUE(engine->summary(layer).empty());
}

// A key release reaches both Lua and JavaScript as one kind-6 event; a press sends nothing, and
// without a script engine nothing is sent.
TEST_F(LayerTest, KeyReleasesGoToAnyScriptEngineAndPressesToNone) {
    struct Case {
        int scriptType;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {kScriptTypeLua, {"6/7"}},
        {kScriptTypeJavascript, {"6/7"}},
        {kScriptTypeNone, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scriptType);
        InputScriptEngine* engine = installEngine(c.scriptType);
        Layer* layer = Layer::create();
        // Enabling the keypad also enables the keyboard and creates its listener.
        layer->setKeypadEnabled(true);
        EXPECT_TRUE(layer->isKeyboardEnabled());
        EXPECT_TRUE(layer->isKeypadEnabled());
        ASSERT_NE(layer->getKeyboardListener(), nullptr);
        run(layer);

        EventKeyboard pressed(EventKeyboard::KeyCode::KEY_BACK, true);
        EventKeyboard released(EventKeyboard::KeyCode::KEY_BACK, false);
        env.director()->getEventDispatcher()->dispatchEvent(&pressed);
        env.director()->getEventDispatcher()->dispatchEvent(&released);
        EXPECT_EQ(engine->summary(layer), c.sent);

        // Disabling drops the listener, so a later release is not forwarded.
        layer->setKeyboardEnabled(false);
        EXPECT_EQ(layer->getKeyboardListener(), nullptr);
        engine->sent.clear();
        env.director()->getEventDispatcher()->dispatchEvent(&released);
        EXPECT_TRUE(engine->summary(layer).empty());
    }
}

TEST_F(LayerTest, AccelerometerReadingsReachTheScriptAndTheDeviceSwitchFollows) {
    InputScriptEngine* engine = installEngine(kScriptTypeLua);
    MotionSensor* sensor = AccelerometerDispatcher::sharedAccelerometerDispather()->getMotionSensor();
    Layer* layer = Layer::create();

    layer->setAccelerometerInterval(0.5);  // ignored: not enabled, not running
    layer->setAccelerometerEnabled(true);
    // Enabling turns the device sensor on even before the layer runs.
    EXPECT_TRUE(sensor->isAccelerometerActive());
    ASSERT_NE(layer->getAccelerationListener(), nullptr);
    double interval = sensor->getAccelerometerUpdateInterval();
    layer->setAccelerometerInterval(0.5);  // still not running
    // The interval only reaches the sensor once the layer is running.
    EXPECT_EQ(sensor->getAccelerometerUpdateInterval(), interval);

    run(layer);
    layer->setAccelerometerInterval(0.25);
    EXPECT_DOUBLE_EQ(sensor->getAccelerometerUpdateInterval(), 0.25);

    // Worked: |0.5| + |0.0| = 0.5 is what the record's ax should hold.
    sensor->feedSample(0.5, 0.0, -1.0);
    sensor->update(0.25f);
    ASSERT_EQ(engine->summary(layer), std::vector<std::string>{"7/0"});
    EXPECT_NEAR(engine->sent.back().ax, 0.5, 1e-6);

    // Disabling turns the sensor off and drops the listener.
    layer->setAccelerometerEnabled(false);
    EXPECT_FALSE(sensor->isAccelerometerActive());
    EXPECT_EQ(layer->getAccelerationListener(), nullptr);
}

TEST_F(LayerTest, ListenersLeaveWithTheLayer) {
    InputScriptEngine* engine = installEngine(kScriptTypeLua);
    Layer* layer = Layer::create();
    layer->setTouchEnabled(true);
    layer->setKeyboardEnabled(true);
    run(layer);
    EventKeyboard released(EventKeyboard::KeyCode::KEY_BACK, false);
    // One key release plus a began and ended touch with id 42.
    auto deliverKeyAndTouch = [&]() {
        env.director()->getEventDispatcher()->dispatchEvent(&released);
        touch(&GLView::handleTouchesBegin, 42);
        touch(&GLView::handleTouchesEnd, 42);
    };

    // While the layer runs, the key and the touch reach its script.
    deliverKeyAndTouch();
    const std::vector<std::string> running = engine->summary(layer);
    // Three events: the key release, then the touch's begin and end phases sent as all-at-once
    // events.
    ASSERT_EQ(running.size(), 3u);
    EXPECT_EQ(running[0], "6/" + std::to_string(static_cast<int>(EventKeyboard::KeyCode::KEY_BACK)));

    // Once the layer has left and died, nothing is delivered for it.
    layer->removeFromParent();
    // Clearing the pool lets the removed layer be destroyed; after that, the next delivery must
    // send nothing for it.
    PoolManager::getInstance()->getCurrentPool()->clear();
    engine->sent.clear();
    deliverKeyAndTouch();
    EXPECT_TRUE(engine->sent.empty());
}

} // namespace
} // namespace kiln
