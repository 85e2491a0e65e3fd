// Random play of the scene stack against a model of it: each frame makes a few
// of the five stack calls, plain or through any transition, from where games
// make them: a per-frame callback, a scene's update, an action's callback on a
// scene's node, a scene's event handler (a double press of "back", a timer's
// push during a fade, a pause screen's "Settings", a splash scene's replace on
// its enterTransitionFinish). Some calls leave the stack as it was (a dialog
// opened and closed at once), most often in the frame a transition hands
// over. After every frame the scenes' lives must agree with the stack the
// calls left.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "actions/CallFunc.h"
#include "actions/DelayTime.h"
#include "actions/RepeatForever.h"
#include "actions/Sequence.h"
#include "core/Scheduler.h"
#include "director/Director.h"
#include "director/TransitionCrossFade.h"
#include "director/TransitionFade.h"
#include "director/TransitionFadeTiles.h"
#include "director/TransitionFlip.h"
#include "director/TransitionJumpZoom.h"
#include "director/TransitionMoveIn.h"
#include "director/TransitionPageTurn.h"
#include "director/TransitionProgress.h"
#include "director/TransitionRotoZoom.h"
#include "director/TransitionScene.h"
#include "director/TransitionShrinkGrow.h"
#include "director/TransitionSlideIn.h"
#include "director/TransitionSplitCols.h"
#include "director/TransitionTurnOffTiles.h"
#include "scene/Scene.h"
#include "support/DirectorTestEnv.h"

namespace kiln {
namespace {

using Make = std::function<TransitionScene*(float, Scene*)>;

const std::vector<Make>& transitionKinds() {
    static const std::vector<Make> kinds = {
        [](float t, Scene* s) { return TransitionFade::create(t, s); },
        [](float t, Scene* s) { return TransitionCrossFade::create(t, s); },
        [](float t, Scene* s) { return TransitionFadeTR::create(t, s); },
        [](float t, Scene* s) { return TransitionFadeBL::create(t, s); },
        [](float t, Scene* s) { return TransitionFadeUp::create(t, s); },
        [](float t, Scene* s) { return TransitionFadeDown::create(t, s); },
        [](float t, Scene* s) { return TransitionJumpZoom::create(t, s); },
        [](float t, Scene* s) { return TransitionMoveInL::create(t, s); },
        [](float t, Scene* s) { return TransitionMoveInR::create(t, s); },
        [](float t, Scene* s) { return TransitionMoveInT::create(t, s); },
        [](float t, Scene* s) { return TransitionMoveInB::create(t, s); },
        [](float t, Scene* s) { return TransitionPageTurn::create(t, s, false); },
        [](float t, Scene* s) { return TransitionPageTurn::create(t, s, true); },
        [](float t, Scene* s) { return TransitionProgressRadialCCW::create(t, s); },
        [](float t, Scene* s) { return TransitionProgressRadialCW::create(t, s); },
        [](float t, Scene* s) { return TransitionProgressHorizontal::create(t, s); },
        [](float t, Scene* s) { return TransitionProgressVertical::create(t, s); },
        [](float t, Scene* s) { return TransitionProgressInOut::create(t, s); },
        [](float t, Scene* s) { return TransitionProgressOutIn::create(t, s); },
        [](float t, Scene* s) { return TransitionRotoZoom::create(t, s); },
        [](float t, Scene* s) { return TransitionFlipX::create(t, s); },
        [](float t, Scene* s) { return TransitionFlipY::create(t, s); },
        [](float t, Scene* s) { return TransitionFlipAngular::create(t, s); },
        [](float t, Scene* s) { return TransitionZoomFlipX::create(t, s); },
        [](float t, Scene* s) { return TransitionZoomFlipY::create(t, s); },
        [](float t, Scene* s) { return TransitionZoomFlipAngular::create(t, s); },
        [](float t, Scene* s) { return TransitionShrinkGrow::create(t, s); },
        [](float t, Scene* s) { return TransitionSlideInL::create(t, s); },
        [](float t, Scene* s) { return TransitionSlideInR::create(t, s); },
        [](float t, Scene* s) { return TransitionSlideInT::create(t, s); },
        [](float t, Scene* s) { return TransitionSlideInB::create(t, s); },
        [](float t, Scene* s) { return TransitionSplitCols::create(t, s); },
        [](float t, Scene* s) { return TransitionSplitRows::create(t, s); },
        [](float t, Scene* s) { return TransitionTurnOffTiles::create(t, s); },
    };
    return kinds;
}

// What the model knows of one scene. Scenes report into it; it outlives them.
struct Record {
    Scene* scene = nullptr;  // valid while not freed
    bool entered = false;
    bool cleaned = false;
    bool freed = false;
    int ticks = 0;
};

struct Model {
    std::vector<std::unique_ptr<Record>> records;
    std::vector<int> stack;  // the scenes the calls left, by record, root first
    std::vector<std::string> faults;
    std::vector<std::string> calls;  // what was asked, for the failure's message
    int frame = 0;
    // Where scenes make calls: their update, their node's action, their events.
    std::function<void(int id, const std::string& where)> act;

    void heard(int id, const std::string& where) {
        if (act) {
            act(id, where);
        }
    }
    void note(const std::string& call) { calls.push_back("frame " + std::to_string(frame) + ": " + call); }

    bool inStack(int id) const {
        for (int s : stack) {
            if (s == id) {
                return true;
            }
        }
        return false;
    }
    void fault(int id, const std::string& what) {
        if (faults.size() < 12) {
            faults.push_back("frame " + std::to_string(frame) + ", scene " + std::to_string(id) + ": " + what);
        }
    }
};

class ModelScene : public Scene {
public:
    static ModelScene* make(Model* model) {
        auto* scene = new ModelScene();
        scene->_model = model;
        scene->_id = static_cast<int>(model->records.size());
        model->records.push_back(std::make_unique<Record>());
        model->records.back()->scene = scene;
        scene->init();
        scene->scheduleUpdate();
        // A node whose action calls back every frame, as a game's button does.
        Node* node = Node::create();
        scene->addChild(node);
        node->runAction(RepeatForever::create(Sequence::createWithTwoActions(
            DelayTime::create(0), CallFunc::create([model, id = scene->_id]() { model->heard(id, "action"); }))));
        scene->autorelease();
        return scene;
    }
    int id() const { return _id; }

    void update(float dt) override {
        if (record().cleaned) {
            _model->fault(_id, "ticks after its cleanup");
        }
        ++record().ticks;
        Scene::update(dt);
        _model->heard(_id, "update");
    }
    void onEnter() override {
        Record& r = record();
        if (r.cleaned) {
            _model->fault(_id, "entered after its cleanup");
        } else if (r.entered) {
            _model->fault(_id, "entered twice");
        }
        r.entered = true;
        Scene::onEnter();
        _model->heard(_id, "enter");
    }
    void onEnterTransitionDidFinish() override {
        if (record().cleaned) {
            _model->fault(_id, "heard enterTransitionFinish after its cleanup");
        }
        Scene::onEnterTransitionDidFinish();
        _model->heard(_id, "enterTransitionFinish");
    }
    void onExitTransitionDidStart() override {
        if (record().cleaned) {
            _model->fault(_id, "heard exitTransitionStart after its cleanup");
        }
        Scene::onExitTransitionDidStart();
        _model->heard(_id, "exitTransitionStart");
    }
    void onExit() override {
        Record& r = record();
        if (r.cleaned) {
            _model->fault(_id, "exited after its cleanup");
        } else if (!r.entered) {
            _model->fault(_id, "exited without an enter");
        }
        r.entered = false;
        Scene::onExit();
        _model->heard(_id, "exit");
    }
    void cleanup() override {
        Record& r = record();
        if (r.cleaned) {
            _model->fault(_id, "cleaned up twice");
        } else if (_model->inStack(_id)) {
            _model->fault(_id, "cleaned up while on the stack");
        } else if (r.entered) {
            _model->fault(_id, "cleaned up while entered");
        }
        r.cleaned = true;
        Scene::cleanup();
        _model->heard(_id, "cleanup");
    }
    ~ModelScene() override {
        record().freed = true;
        record().scene = nullptr;
    }

private:
    Record& record() const { return *_model->records[static_cast<size_t>(_id)]; }
    Model* _model = nullptr;
    int _id = 0;
};

struct Outcome {
    std::vector<std::string> faults;
    std::vector<std::string> calls;
    // Calls that left the stack as it was, made in a transition's last frame.
    int keptAtHandOver = 0;
};

const char* const kEvents[] = {"enter", "exit", "enterTransitionFinish", "exitTransitionStart", "cleanup"};

// Where the calls of one frame come from, chosen before the frame.
struct Plan {
    std::string source;  // "timer", "update" or "action"; empty: no calls
    bool keep = false;   // calls that leave the stack as it was
    int count = 0;       // else, how many calls
    std::string event;   // a scene event that also makes calls, or empty
};

// One seeded sequence of `frames` frames.
Outcome playSequence(uint32_t seed, int frames, bool withTransitions) {
    Model model;
    int keptAtHandOver = 0;
    {
        test::DirectorTestEnv env;
        Director* director = env.director();
        Scheduler* scheduler = director->getScheduler();
        std::mt19937 rng(seed);
        auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };

        ModelScene* root = ModelScene::make(&model);
        director->runWithScene(root);
        model.stack.push_back(root->id());

        // The running transition whose hand-over is due at its next tick.
        auto handOverDue = [&]() {
            auto* transition = dynamic_cast<TransitionScene*>(director->getRunningScene());
            return transition &&
                   scheduler->isScheduled(KILN_SCHEDULE_SELECTOR(TransitionScene::setNewScene), transition);
        };

        bool playing = true;
        auto sceneFor = [&](ModelScene* scene, const char* call) -> Scene* {
            std::string what = std::string(call) + " " + std::to_string(scene->id());
            Scene* chosen = scene;
            if (withTransitions && below(2) == 1) {
                const auto& kinds = transitionKinds();
                const int kind = below(static_cast<int>(kinds.size()));
                const float duration = 0.05f + 0.05f * static_cast<float>(below(5));
                if (Scene* transition = kinds[static_cast<size_t>(kind)](duration, scene)) {
                    chosen = transition;
                    what += " through transition kind " + std::to_string(kind);
                }
            }
            model.note(what);
            return chosen;
        };
        auto push = [&]() {
            ModelScene* scene = ModelScene::make(&model);
            director->pushScene(sceneFor(scene, "push"));
            model.stack.push_back(scene->id());
        };
        auto popToLevel = [&](int level) {
            model.note("popToSceneStackLevel " + std::to_string(level));
            director->popToSceneStackLevel(level);
            if (level < static_cast<int>(model.stack.size())) {
                model.stack.resize(static_cast<size_t>(level));
            }
        };
        // Calls that leave the stack as it was: a push and a pop, or two
        // pushes and a pop back to the level.
        auto keepStack = [&]() {
            if (handOverDue()) {
                ++keptAtHandOver;
            }
            const int level = static_cast<int>(model.stack.size());
            push();
            if (below(2) == 0) {
                model.note("pop");
                director->popScene();
                model.stack.pop_back();
            } else {
                push();
                popToLevel(level);
            }
        };
        auto randomCalls = [&](int count) {
            for (int i = 0; i < count; ++i) {
                const int size = static_cast<int>(model.stack.size());
                switch (below(5)) {
                case 0:
                    push();
                    break;
                case 1:
                    // Never past the root: that ends the director.
                    if (size > 1) {
                        model.note("pop");
                        director->popScene();
                        model.stack.pop_back();
                    }
                    break;
                case 2: {
                    ModelScene* scene = ModelScene::make(&model);
                    director->replaceScene(sceneFor(scene, "replace"));
                    model.stack.back() = scene->id();
                    break;
                }
                case 3:
                    model.note("popToRootScene");
                    director->popToRootScene();
                    model.stack.resize(1);
                    break;
                default:
                    // Now and then a level at or past the top: nothing happens.
                    popToLevel(1 + below(size + 1));
                    break;
                }
            }
        };

        Plan plan;
        auto planFrame = [&]() {
            plan = Plan{};
            const bool due = handOverDue();
            const bool transitionRuns = dynamic_cast<TransitionScene*>(director->getRunningScene()) != nullptr;
            // A transition mostly runs undisturbed, so that many reach their end.
            if (due || !transitionRuns || below(3) == 0) {
                static const char* const sources[] = {"timer", "update", "action"};
                plan.source = sources[below(3)];
                plan.keep = due ? below(4) != 0 : below(6) == 0;
                plan.count = due ? 1 : below(4);
            }
            if (below(3) == 0) {
                plan.event = kEvents[below(5)];
            }
        };
        auto callsFrom = [&](const std::string& where, bool keep, int count) {
            if (!keep && count == 0) {
                return;
            }
            model.note("from " + where + ":");
            if (keep) {
                keepStack();
            } else {
                randomCalls(count);
            }
        };
        model.act = [&](int id, const std::string& where) {
            if (!playing) {
                return;
            }
            if (where == plan.source) {
                plan.source.clear();
                callsFrom(where + " of scene " + std::to_string(id), plan.keep, plan.count);
            } else if (where == plan.event) {
                // Once a frame: a handler that calls on every event switches for ever.
                plan.event.clear();
                callsFrom(where + " of scene " + std::to_string(id), below(3) == 0, 1 + below(2));
            }
        };
        auto timer = [&](float) {
            if (playing && plan.source == "timer") {
                plan.source.clear();
                callsFrom("a per-frame callback", plan.keep, plan.count);
            }
        };
        int key = 0;
        scheduler->schedulePerFrame(timer, &key, 0, false);

        int lastRunning = -1;
        int lastTicks = 0;
        // The running transition, by the scene it brings in, and for how long.
        int transitionIn = -1;
        int transitionFrames = 0;
        auto check = [&]() {
            Scene* running = director->getRunningScene();
            if (auto* transition = dynamic_cast<TransitionScene*>(running)) {
                lastRunning = -1;
                auto* in = dynamic_cast<ModelScene*>(transition->getInScene());
                const int inId = in ? in->id() : -1;
                transitionFrames = inId == transitionIn ? transitionFrames + 1 : 1;
                transitionIn = inId;
                // The longest runs 0.25 s, 8 frames.
                if (transitionFrames > 20) {
                    model.fault(inId, "a transition to it still runs after 20 frames");
                }
                return;
            }
            transitionIn = -1;
            const int top = model.stack.back();
            const Record& topRecord = *model.records[static_cast<size_t>(top)];
            if (running != topRecord.scene) {
                model.fault(top, "the stack's top does not run");
            } else if (!topRecord.entered || topRecord.cleaned) {
                model.fault(top, "the running top is not entered, or was cleaned up");
            } else if (lastRunning == top && topRecord.ticks <= lastTicks) {
                model.fault(top, "the running top did not tick");
            }
            for (size_t i = 0; i + 1 < model.stack.size(); ++i) {
                const Record& r = *model.records[static_cast<size_t>(model.stack[i])];
                if (r.entered || r.cleaned) {
                    model.fault(model.stack[i], "below the top, still entered or cleaned up");
                }
            }
            for (size_t id = 0; id < model.records.size(); ++id) {
                const Record& r = *model.records[id];
                if (model.inStack(static_cast<int>(id))) {
                    continue;
                }
                if (!r.cleaned || r.entered) {
                    model.fault(static_cast<int>(id), "left the stack without exit and cleanup");
                } else if (!r.freed) {
                    model.fault(static_cast<int>(id), "left the stack and is still alive");
                }
            }
            lastRunning = top;
            lastTicks = topRecord.ticks;
        };

        for (model.frame = 1; model.frame <= frames && model.faults.empty(); ++model.frame) {
            planFrame();
            env.step(1.0f / 30);
            check();
        }
        // Quiet frames: every transition ends, and the stack's top runs.
        playing = false;
        for (int quiet = 0; quiet < 40 && model.faults.empty(); ++quiet, ++model.frame) {
            env.step(1.0f / 30);
            check();
        }
        if (model.faults.empty() && dynamic_cast<TransitionScene*>(director->getRunningScene())) {
            model.fault(-1, "a transition still runs after 40 quiet frames");
        }
        scheduler->unscheduleUpdate(&key);
        model.act = nullptr;
        // The director's end cleans up the running scene, on the stack or not.
        model.stack.clear();
    }
    for (size_t id = 0; id < model.records.size(); ++id) {
        if (!model.records[id]->freed) {
            model.fault(static_cast<int>(id), "still alive after the director's end");
        }
    }
    return {model.faults, model.calls, keptAtHandOver};
}

std::string describe(uint32_t seed, const Outcome& outcome) {
    std::string text = "seed " + std::to_string(seed) + ", the calls:";
    for (const std::string& call : outcome.calls) {
        text += "\n  " + call;
    }
    text += "\nthe faults:";
    for (const std::string& fault : outcome.faults) {
        text += "\n  " + fault;
    }
    return text;
}

int sequences(int byDefault) {
    const char* value = std::getenv("KILN_SCENE_MODEL_RUNS");
    return value ? std::atoi(value) : byDefault;
}

TEST(SceneStackModelTest, RandomStackCallsKeepEveryScenesLifeInStepWithTheStack) {
    const int runs = sequences(200);
    int keptAtHandOver = 0;
    for (int run = 0; run < runs; ++run) {
        const uint32_t seed = 1000u + static_cast<uint32_t>(run);
        const Outcome outcome = playSequence(seed, 60, run % 4 != 0);
        ASSERT_TRUE(outcome.faults.empty()) << describe(seed, outcome);
        keptAtHandOver += outcome.keptAtHandOver;
    }
    // The runs reach the frames where a hand-over meets calls that leave the
    // stack as it was.
    EXPECT_GE(keptAtHandOver, runs / 4);
}

}  // namespace
}  // namespace kiln
