// Random play of the scene stack against a model of it: each frame makes a few
// of the five stack calls, plain or through any transition (now and then one
// wrapped in another), and pops with a transition (a pop, then a replace with a
// transition to the new top, as games leave a scene), from where games make
// them: a per-frame callback, a scene's update, an action's callback on a
// scene's node, a script timer (after every update and timer of the frame), a
// scene's or a transition's event handler (a double press of "back", a timer's
// push during a fade, a pause screen's "Settings", a splash scene's replace on
// its enterTransitionFinish, a leave as soon as the entrance ends). Some calls
// leave the stack as it was (a dialog opened and closed at once, or opened by
// an update and closed by a script timer), most often in the frame a
// transition hands over. After every frame the scenes' lives must agree with
// the stack the calls left.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "actions/CallFunc.h"
#include "actions/DelayTime.h"
#include "actions/RepeatForever.h"
#include "actions/Sequence.h"
#include "core/Scheduler.h"
#include "core/ScriptEngineManager.h"
#include "director/Director.h"
#include "director/TransitionScene.h"
#include "scene/Scene.h"
#include "support/DirectorTestEnv.h"
#include "support/RecordingScriptEngine.h"
#include "TransitionKinds.h"

namespace kiln {
namespace {

// The kinds that end by themselves.
const std::vector<const test::TransitionKind*>& endingKinds() {
    static const std::vector<const test::TransitionKind*> kinds = [] {
        std::vector<const test::TransitionKind*> ending;
        for (const test::TransitionKind& kind : test::transitionKinds()) {
            if (kind.endsByItself) {
                ending.push_back(&kind);
            }
        }
        return ending;
    }();
    return kinds;
}

// What the model knows of one scene, or of a transition the calls made.
// Scenes report into it; it outlives them.
struct Record {
    Scene* scene = nullptr;  // valid while not freed (scenes only)
    bool transition = false;
    bool entered = false;
    bool cleaned = false;
    bool freed = false;
    int ticks = 0;
    // enterTransitionFinish heard since its enter or its exitTransitionStart
    // (a scene shown by a transition, then brought back by the next).
    int finishes = 0;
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
        r.finishes = 0;
        Scene::onEnter();
        _model->heard(_id, "enter");
    }
    void onEnterTransitionDidFinish() override {
        Record& r = record();
        if (r.cleaned) {
            _model->fault(_id, "heard enterTransitionFinish after its cleanup");
        } else if (!r.entered) {
            _model->fault(_id, "heard enterTransitionFinish while not entered");
        } else if (r.finishes > 0) {
            _model->fault(_id, "heard enterTransitionFinish twice since it entered or began to leave");
        }
        ++r.finishes;
        Scene::onEnterTransitionDidFinish();
        _model->heard(_id, "enterTransitionFinish");
    }
    void onExitTransitionDidStart() override {
        if (record().cleaned) {
            _model->fault(_id, "heard exitTransitionStart after its cleanup");
        }
        record().finishes = 0;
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

// By the node event codes: kNodeOnEnter, kNodeOnExit, and so on.
const char* const kEvents[] = {"enter", "exit", "enterTransitionFinish", "exitTransitionStart", "cleanup"};

// Where the calls of one frame come from, chosen before the frame.
struct Plan {
    std::string source;  // "timer", "update", "action" or "script timer"; empty: no calls
    bool keep = false;   // calls that leave the stack as it was
    bool keepLate = false;  // the calls back to the level wait for the script timer
    int count = 0;       // else, how many calls
    std::string event;   // a scene's or a transition's event that also makes calls, or empty
    std::function<void()> later;  // the calls back to the level, for the script timer
};

// One seeded sequence of `frames` frames.
Outcome playSequence(uint32_t seed, int frames, bool withTransitions) {
    Model model;
    int keptAtHandOver = 0;
    // Transitions the calls made, by address while they live; their cleanup
    // at the director's end counts too.
    std::unordered_map<const TransitionScene*, int> transitionIds;
    // The script host: a transition's node events reach the model as a game's
    // handler on the transition gets them (from inside the transition's own
    // enter, exit and cleanup), and script timers run after every update and
    // timer of the frame, as a game's scheduler callbacks do.
    auto* scripts = new test::RecordingScriptEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(scripts);
    std::function<void(TransitionScene* transition, int action)> transitionEvent;
    std::function<void()> scriptTimer;
    scripts->onEvent = [&](ScriptEvent* event) {
        if (event->type == kNodeEvent && transitionEvent) {
            auto* data = static_cast<ObjectScriptData*>(event->data);
            if (auto* transition = dynamic_cast<TransitionScene*>(static_cast<Node*>(data->nativeObject))) {
                transitionEvent(transition, *static_cast<int*>(data->value));
            }
        } else if (event->type == kScheduleEvent && scriptTimer) {
            scriptTimer();
        }
    };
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
        // A transition of any kind to `scene`, now and then wrapped in a
        // second one; null when none can be made to it.
        auto transitionTo = [&](Scene* scene, std::string& what) -> Scene* {
            Scene* chosen = nullptr;
            for (int wraps = 0; wraps < 2; ++wraps) {
                const auto& kinds = endingKinds();
                const int kind = below(static_cast<int>(kinds.size()));
                const float duration = 0.05f + 0.05f * static_cast<float>(below(5));
                TransitionScene* transition = kinds[static_cast<size_t>(kind)]->make(duration, chosen ? chosen : scene);
                if (!transition) {
                    break;
                }
                chosen = transition;
                transitionIds[transition] = static_cast<int>(model.records.size());
                model.records.push_back(std::make_unique<Record>());
                model.records.back()->transition = true;
                what += std::string(wraps ? " inside" : " through") + " a " + kinds[static_cast<size_t>(kind)]->name +
                        " (" + std::to_string(transitionIds[transition]) + ")";
                if (below(3) != 0) {
                    break;
                }
            }
            return chosen;
        };
        auto sceneFor = [&](ModelScene* scene, const char* call) -> Scene* {
            std::string what = std::string(call) + " " + std::to_string(scene->id());
            Scene* chosen = scene;
            if (withTransitions && below(2) == 1) {
                if (Scene* transition = transitionTo(scene, what)) {
                    chosen = transition;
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
        Plan plan;
        auto pop = [&]() {
            // Never past the root: that ends the director.
            if (model.stack.size() > 1) {
                model.note("pop");
                director->popScene();
                model.stack.pop_back();
            }
        };
        // A pop, then a replace with a transition to the new top.
        auto popWithTransition = [&]() {
            if (model.stack.size() < 2) {
                return;
            }
            pop();
            Scene* top = model.records[static_cast<size_t>(model.stack.back())]->scene;
            std::string what = "replace " + std::to_string(model.stack.back());
            if (Scene* transition = top ? transitionTo(top, what) : nullptr) {
                model.note(what);
                director->replaceScene(transition);
            }
        };
        // Calls that leave the stack as it was: a push and a pop, or two
        // pushes and a pop back to the level; the way back may wait for the
        // script timer later in the frame.
        auto keepStack = [&](bool late) {
            if (handOverDue()) {
                ++keptAtHandOver;
            }
            const int level = static_cast<int>(model.stack.size());
            push();
            const bool two = below(2) == 1;
            if (two) {
                push();
            }
            std::function<void()> back = [&, level, two]() {
                if (two) {
                    popToLevel(level);
                } else {
                    pop();
                }
            };
            if (late) {
                plan.later = back;
            } else {
                back();
            }
        };
        auto randomCalls = [&](int count) {
            for (int i = 0; i < count; ++i) {
                const int size = static_cast<int>(model.stack.size());
                switch (below(6)) {
                case 0:
                    push();
                    break;
                case 1:
                    pop();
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
                case 4:
                    popWithTransition();
                    break;
                default:
                    // Now and then a level at or past the top: nothing happens.
                    popToLevel(1 + below(size + 1));
                    break;
                }
            }
        };

        auto planFrame = [&]() {
            plan = Plan{};
            const bool due = handOverDue();
            const bool transitionRuns = dynamic_cast<TransitionScene*>(director->getRunningScene()) != nullptr;
            // A transition mostly runs undisturbed, so that many reach their end.
            if (due || !transitionRuns || below(3) == 0) {
                static const char* const sources[] = {"timer", "update", "action", "script timer"};
                plan.source = sources[below(4)];
                plan.keep = due ? below(4) != 0 : below(6) == 0;
                plan.keepLate = plan.keep && plan.source != "script timer" && below(3) == 0;
                plan.count = due ? 1 : below(4);
            }
            if (below(3) == 0) {
                plan.event = std::string(below(2) == 0 ? "transition " : "") + kEvents[below(5)];
            }
        };
        auto callsFrom = [&](const std::string& where, bool keep, bool late, int count) {
            if (!keep && count == 0) {
                return;
            }
            model.note("from " + where + ":");
            if (keep) {
                keepStack(late);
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
                callsFrom(where + " of scene " + std::to_string(id), plan.keep, plan.keepLate, plan.count);
            } else if (where == plan.event) {
                // Once a frame: a handler that calls on every event switches for ever.
                plan.event.clear();
                callsFrom(where + " of " + std::to_string(id), below(3) == 0, false, 1 + below(2));
            }
        };
        auto timer = [&](float) {
            if (playing && plan.source == "timer") {
                plan.source.clear();
                callsFrom("a per-frame callback", plan.keep, plan.keepLate, plan.count);
            }
        };
        int key = 0;
        scheduler->schedulePerFrame(timer, &key, 0, false);
        scriptTimer = [&]() {
            if (!playing) {
                return;
            }
            if (plan.later) {
                std::function<void()> later;
                later.swap(plan.later);
                model.note("from a script timer:");
                later();
            }
            if (plan.source == "script timer") {
                plan.source.clear();
                callsFrom("a script timer", plan.keep, false, plan.count);
            }
        };
        const unsigned int scriptEntry = scheduler->scheduleScriptFunc(1, 0, false);
        transitionEvent = [&](TransitionScene* transition, int action) {
            auto found = transitionIds.find(transition);
            if (found == transitionIds.end() || action < 0 || action > 4) {
                return;
            }
            const int id = found->second;
            Record& r = *model.records[static_cast<size_t>(id)];
            if (r.cleaned) {
                model.fault(id, std::string("transition heard ") + kEvents[action] + " after its cleanup");
            }
            if (action == 4) {
                r.cleaned = true;
            }
            model.heard(id, std::string("transition ") + kEvents[action]);
        };

        int lastRunning = -1;
        int lastTicks = 0;
        // The running transition, by the scene it brings in, and for how long.
        int transitionIn = -1;
        int transitionFrames = 0;
        auto check = [&]() {
            Scene* running = director->getRunningScene();
            if (auto* transition = dynamic_cast<TransitionScene*>(running)) {
                lastRunning = -1;
                // By the scene the innermost transition brings in.
                Scene* inner = transition->getInScene();
                while (auto* wrapped = dynamic_cast<TransitionScene*>(inner)) {
                    inner = wrapped->getInScene();
                }
                auto* in = dynamic_cast<ModelScene*>(inner);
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
            } else if (topRecord.finishes != 1) {
                model.fault(top, "the running top has not heard enterTransitionFinish once");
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
                if (r.transition || model.inStack(static_cast<int>(id))) {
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
        // Quiet frames: every transition ends, and the stack's top runs; once
        // it has ticked with no transition and no switch left, nothing more
        // happens.
        playing = false;
        for (int quiet = 0; quiet < 40 && model.faults.empty(); ++quiet, ++model.frame) {
            env.step(1.0f / 30);
            check();
            if (quiet >= 2 && lastRunning >= 0 && !director->getNextScene()) {
                break;
            }
        }
        if (model.faults.empty() && dynamic_cast<TransitionScene*>(director->getRunningScene())) {
            model.fault(-1, "a transition still runs after 40 quiet frames");
        }
        scheduler->unscheduleUpdate(&key);
        scheduler->unscheduleScriptEntry(scriptEntry);
        scriptTimer = nullptr;
        model.act = nullptr;
        // The director's end cleans up the running scene, on the stack or not.
        model.stack.clear();
    }
    ScriptEngineManager::getInstance()->removeScriptEngine();
    for (size_t id = 0; id < model.records.size(); ++id) {
        const Record& r = *model.records[id];
        if (r.transition ? !r.cleaned : !r.freed) {
            model.fault(static_cast<int>(id), r.transition ? "a transition never cleaned up"
                                                           : "still alive after the director's end");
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

// Seeds from 1000 on; KILN_SCENE_MODEL_FIRST_SEED and KILN_SCENE_MODEL_RUNS
// play another range (a seed plays the same sequence in any range).
constexpr uint32_t kFirstSeed = 1000;

uint32_t firstSeed() {
    const char* value = std::getenv("KILN_SCENE_MODEL_FIRST_SEED");
    return value ? static_cast<uint32_t>(std::strtoul(value, nullptr, 10)) : kFirstSeed;
}

int sequences(int byDefault) {
    const char* value = std::getenv("KILN_SCENE_MODEL_RUNS");
    return value ? std::atoi(value) : byDefault;
}

// One seed's sequence: every fourth one makes its calls without transitions.
Outcome playSeed(uint32_t seed) {
    return playSequence(seed, 60, (seed - kFirstSeed) % 4 != 0);
}

TEST(SceneStackModelTest, RandomStackCallsKeepEveryScenesLifeInStepWithTheStack) {
    const int runs = sequences(200);
    const uint32_t first = firstSeed();
    int keptAtHandOver = 0;
    for (int run = 0; run < runs; ++run) {
        const uint32_t seed = first + static_cast<uint32_t>(run);
        const Outcome outcome = playSeed(seed);
        ASSERT_TRUE(outcome.faults.empty()) << describe(seed, outcome);
        keptAtHandOver += outcome.keptAtHandOver;
    }
    // The runs reach the frames where a hand-over meets calls that leave the
    // stack as it was.
    EXPECT_GE(keptAtHandOver, runs / 4);
}

// Seeds past the default range whose sequences once went wrong, played on
// every run.
TEST(SceneStackModelTest, SequencesThatOnceWentWrongKeepEveryScenesLifeInStepWithTheStack) {
    // A running scene that began to leave, then came back as the top without
    // leaving, through a transition interrupted in the same switch.
    for (const uint32_t seed : {5471u, 5802u}) {
        const Outcome outcome = playSeed(seed);
        EXPECT_TRUE(outcome.faults.empty()) << describe(seed, outcome);
    }
}

}  // namespace
}  // namespace kiln
