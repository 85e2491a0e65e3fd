#include "director/Director.h"

#include <algorithm>

#include "core/Log.h"
#include "director/TransitionNesting.h"
#include "director/TransitionScene.h"
#include "scene/Scene.h"

// The scene stack of the director. The stack retains its scenes and is the
// truth: the calls below only change it and ask for a switch. The switch, at
// the next frame (after the scheduler update, before drawing), compares the
// scene that runs with the stack's top and brings the scenes' lives in line:
// - the running scene, if it is still the one asked for, hears nothing;
// - a scene that stays on the stack but stops running hears exit only;
// - every scene that left the stack hears exit (if it was entered) and
//   cleanup, once, and is let go; nothing is heard after its cleanup;
// - the top hears enter once, through its transition if it has one.
// A transition on the stack stands for the scene it brings in: one that a
// later call covers gives its place to that scene; one that leaves takes
// that scene along. A running transition shows its out and in scenes, which
// wait for its end before they are let go (TransitionNesting.h says what a
// transition inside another shows).

namespace kiln {

namespace {

TransitionScene* asTransition(Scene* scene) { return dynamic_cast<TransitionScene*>(scene); }

bool holds(const std::vector<Scene*>& scenes, const Scene* scene) {
    return std::find(scenes.begin(), scenes.end(), scene) != scenes.end();
}

// Holds a scene (or nothing) for a scope: the scene's handlers may drop every
// other reference to it.
class Hold {
public:
    explicit Hold(Scene* scene) : _scene(scene) {
        if (_scene) {
            _scene->retain();
        }
    }
    ~Hold() {
        if (_scene) {
            _scene->release();
        }
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    Scene* _scene;
};

// A bound on switches made in one frame: a handler that asks for a new scene
// from every enter would otherwise switch for ever.
constexpr int kSwitchesPerFrame = 8;

}  // namespace

void Director::requestSwitch() {
    _switchPending = !_scenesStack.empty();
    _nextScene = _switchPending ? _scenesStack.back() : nullptr;
}

void Director::leaveStack(Scene* scene) {
    // Takes over the stack's reference.
    if (holds(_leavingScenes, scene)) {
        scene->release();
    } else {
        _leavingScenes.push_back(scene);
    }
}

void Director::runWithScene(Scene* scene) {
    if (!scene) {
        log("Director: runWithScene needs a scene");
        return;
    }
    scene->retain();
    _scenesStack.push_back(scene);
    requestSwitch();
    startAnimation();
}

void Director::pushScene(Scene* scene) {
    if (!scene) {
        log("Director: pushScene needs a scene");
        return;
    }
    scene->retain();
    _scenesStack.push_back(scene);
    requestSwitch();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        log("Director: replaceScene needs a scene");
        return;
    }
    // Nothing runs or waits to run. A handler in the first switch finds no
    // running scene and no switch pending, yet a stack: its replace replaces.
    if (_scenesStack.empty()) {
        runWithScene(scene);
        return;
    }
    if (_scenesStack.back() == scene) {
        return;
    }
    scene->retain();
    Scene* old = _scenesStack.back();
    _scenesStack.back() = scene;
    leaveStack(old);
    requestSwitch();
}

void Director::popScene() {
    if (_scenesStack.empty()) {
        return;
    }
    Scene* top = _scenesStack.back();
    _scenesStack.pop_back();
    leaveStack(top);
    requestSwitch();
    if (_scenesStack.empty()) {
        // Nothing to switch to: the purge lets the running scene and every
        // scene that left go.
        end();
    }
}

void Director::popToRootScene() {
    popToSceneStackLevel(1);
}

void Director::popToSceneStackLevel(int level) {
    if (level == 0) {
        end();
        return;
    }
    if (level < 0 || static_cast<size_t>(level) >= _scenesStack.size()) {
        return;
    }
    // Top first, the order in which they leave.
    while (_scenesStack.size() > static_cast<size_t>(level)) {
        Scene* top = _scenesStack.back();
        _scenesStack.pop_back();
        leaveStack(top);
    }
    requestSwitch();
}

bool Director::isSceneInStack(const Scene* scene) const {
    return scene && holds(_scenesStack, scene);
}

bool Director::isSendCleanupToScene() const {
    return _switchPending && _runningScene && !isSceneInStack(_runningScene);
}

bool Director::isSceneLeaving(const Scene* scene) const {
    return scene && holds(_leavingScenes, scene);
}

void Director::end() {
    _purgeDirectorInNextLoop = true;
}

void Director::endView(GLView* view) {
    if (s_SharedDirector && view && s_SharedDirector->_openGLView == view) {
        s_SharedDirector->end();
        return;
    }
    log("GLView end: not the director's view, so it is left to its owner");
}

void Director::standInForCoveredTransitions() {
    // Only the top may run as a transition: one below it never runs again,
    // and the scene it brings in takes its place.
    for (size_t i = 0; i + 1 < _scenesStack.size(); ++i) {
        while (Scene* in = nesting::broughtIn(_scenesStack[i])) {
            Scene* covered = _scenesStack[i];
            in->retain();
            _scenesStack[i] = in;
            leaveStack(covered);
        }
    }
}

void Director::letGo(std::vector<Scene*> work, const std::vector<Scene*>& shown, bool stackShows) {
    // Every scene in `work` is retained by it. Handlers run on the way, and
    // before it, and may change the stack: what they make leave waits for the
    // next switch, and so does what a transition they put on it shows.
    // Kept to the end, so that no other scene takes a freed one's address.
    std::vector<Scene*> done;
    for (size_t i = 0; i < work.size(); ++i) {
        Scene* scene = work[i];
        if (holds(done, scene) || isSceneInStack(scene) || isSceneLeaving(scene)) {
            // Let go once, back on the stack (pushed again): not leaving, or
            // made to leave again by a handler on the way (a transition's in
            // scene that stood in for it): the next round lets it go.
            scene->release();
            continue;
        }
        if (holds(shown, scene) || (stackShows && nesting::shownByStack(_scenesStack, scene))) {
            // Still shown: it waits for the transition's end. A handler on the
            // way may have put a transition that shows it on the stack (a pop,
            // then a replace with a transition to the new top): the scene that
            // transition brings in stays on the stack through it.
            leaveStack(scene);
            continue;
        }
        done.push_back(scene);
        // A transition takes along the scene it brings in and an out scene of
        // its own making. Any other out scene is the director's, which leaves
        // on its own: it may be gone already, let go by an earlier switch (a
        // transition made during a switch from the scene a leaving transition
        // brought in).
        if (TransitionScene* transition = asTransition(scene)) {
            Scene* out = transition->ownsOutScene() ? transition->getOutScene() : nullptr;
            for (Scene* part : {out, transition->getInScene()}) {
                if (part) {
                    part->retain();
                    work.push_back(part);
                }
            }
        }
        if (scene->isRunning()) {
            scene->onExitTransitionDidStart();
            scene->onExit();
        }
        scene->cleanup();
    }
    for (Scene* scene : done) {
        scene->release();
    }
}

void Director::letGoOfScenesAtPurge() {
    _switchPending = false;
    // No switch is pending: a transition ending here is interrupted, not
    // handing over, and lets both of its scenes exit.
    _nextScene = nullptr;
    std::vector<Scene*> work;
    work.swap(_leavingScenes);
    if (Scene* running = _runningScene) {
        _runningScene = nullptr;
        Hold keep(running);
        running->release();
        auto it = std::find(work.begin(), work.end(), running);
        if (it != work.end()) {
            work.erase(it);
            running->release();
        }
        if (running->isRunning()) {
            running->onExit();
        }
        running->cleanup();
        if (TransitionScene* transition = asTransition(running)) {
            for (Scene* part : {transition->getOutScene(), transition->getInScene()}) {
                if (part && part != running) {
                    part->retain();
                    work.push_back(part);
                }
            }
        }
    }
    letGo(std::move(work), {}, false);
}

void Director::setNextScene() {
    for (int round = 0; round < kSwitchesPerFrame && _switchPending; ++round) {
        _switchPending = false;
        standInForCoveredTransitions();
        if (_scenesStack.empty()) {
            _nextScene = nullptr;
            return;
        }
        Scene* target = _scenesStack.back();
        Scene* old = _runningScene;
        // Both stay alive through the handlers the switch calls.
        Hold keepTarget(target);
        Hold keepOld(old);
        _nextScene = target;

        const std::vector<Scene*> shown = nesting::shownBy(target);

        // A transition asked for that a handler took off the top before it was
        // entered left the scenes it shows as they were: the one that ran
        // before it still runs, and stops here unless the target shows it.
        if (old && old != target && !old->isRunning()) {
            for (Scene* scene : nesting::shownBy(old)) {
                if (scene != old && !holds(shown, scene) && scene->isRunning()) {
                    scene->onExitTransitionDidStart();
                    scene->onExit();
                }
            }
        }

        // The running scene stops running unless it is still the one asked
        // for or the transition asked for shows it.
        if (old && old != target && !holds(shown, old) && old->isRunning()) {
            old->onExitTransitionDidStart();
            old->onExit();
        }

        // The old running scene first, then the others in the order they left.
        std::vector<Scene*> work;
        work.swap(_leavingScenes);
        auto oldLeft = std::find(work.begin(), work.end(), old);
        if (old && oldLeft != work.end()) {
            work.erase(oldLeft);
            work.insert(work.begin(), old);
        }
        letGo(std::move(work), shown, true);

        if (_runningScene != target) {
            target->retain();
            if (_runningScene) {
                _runningScene->release();
            }
            _runningScene = target;
        }
        _nextScene = _switchPending && !_scenesStack.empty() ? _scenesStack.back() : nullptr;

        // A transition's hand-over brings its in scene already entered. A
        // target that a handler on the way took off the top is not entered:
        // the next round switches from it.
        if (!_scenesStack.empty() && _scenesStack.back() == target) {
            if (!target->isRunning()) {
                target->onEnter();
                target->onEnterTransitionDidFinish();
            } else if (nesting::entranceUnfinished(target)) {
                // Entered, or brought back after its exit began, by a
                // transition that never handed over to it.
                target->onEnterTransitionDidFinish();
            }
        }
    }
}

}  // namespace kiln
