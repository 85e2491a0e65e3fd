#include "director/TransitionScene.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/math/Mat4.h"
#include "scene/Action.h"
#include "director/Director.h"
#include "director/TransitionNesting.h"
#include "scene/EventDispatcher.h"

namespace kiln {

namespace {

void resetScene(Scene* scene, bool visible) {
    scene->setVisible(visible);
    scene->setPosition(0.0f, 0.0f);
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
    scene->setAdditionalTransform(static_cast<Mat4*>(nullptr));
}

}  // namespace

TransitionScene::TransitionScene() = default;

TransitionScene::~TransitionScene() {
    stopOwnActions();
    dropHeld(_inScene);
    dropHeld(_outScene);
}

TransitionScene* TransitionScene::create(float t, Scene* scene) {
    return createAutoreleased(
        new (std::nothrow) TransitionScene(),
        [&](TransitionScene* transition) { return transition->initWithDuration(t, scene); });
}

bool TransitionScene::initWithDuration(float t, Scene* scene) {
    if (!Scene::init()) {
        return false;
    }
    Director* director = Director::getInstance();
    if (!scene) {
        log("TransitionScene: no scene to transition to");
        return false;
    }
    // Over a running transition, from the scene at the end of its chain
    // (TransitionNesting.h has the rules of a transition inside another).
    Scene* out = nesting::endOfChain(director->getRunningScene());
    if (nesting::onChain(director->getRunningScene(), scene)) {
        log("TransitionScene: the incoming scene is already running");
        return false;
    }
    _duration = t;

    // Held as a parent holds a child: the loop check of every link sees the
    // transition above both of its scenes.
    if (!holdBelow(_inScene, scene, "TransitionScene")) {
        return false;
    }

    _outSceneIsOwn = !out;
    if (!out) {
        out = Scene::create();
        if (!out) {
            return false;
        }
    }
    if (!holdBelow(_outScene, out, "TransitionScene")) {
        return false;
    }

    sceneOrder();
    return true;
}

void TransitionScene::sceneOrder() { _isInSceneOnTop = true; }

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    if (!_inScene || !_outScene) {
        return;
    }
    if (_isInSceneOnTop) {
        _outScene->visit(renderer, transform, flags);
        _inScene->visit(renderer, transform, flags);
    } else {
        _inScene->visit(renderer, transform, flags);
        _outScene->visit(renderer, transform, flags);
    }
}

void TransitionScene::finish() {
    if (!_inScene || !_outScene) {
        return;
    }
    resetScene(_inScene, true);
    resetScene(_outScene, false);
    // Hand over outside the action that called us.
    schedule(KILN_SCHEDULE_SELECTOR(TransitionScene::setNewScene), 0.0f);
}

void TransitionScene::setNewScene(float) {
    Director* director = Director::getInstance();
    // Shown again, so that the scene is visible when it is run later.
    _outScene->setVisible(true);
    if (director->getRunningScene() != this) {
        // An inner transition waits; any other stops.
        if (!nesting::waitsForOuter(this, director->getRunningScene())) {
            unschedule(KILN_SCHEDULE_SELECTOR(TransitionScene::setNewScene));
        }
        return;
    }
    // Only the running transition hands over. A switch pending to another
    // scene (a push, a pop, a replace, another transition taking this one's
    // in scene as its out scene) overtakes it: its exit or cleanup stops the
    // wait. It keeps waiting meanwhile, as calls later in the frame may leave
    // it on top again. Calls that already did so (a push and a pop from an
    // update or an action before this tick) leave a switch pending to this
    // very transition, which hands over at that switch.
    Scene* next = director->getNextScene();
    if (next && next != this) {
        return;
    }
    unschedule(KILN_SCHEDULE_SELECTOR(TransitionScene::setNewScene));
    director->replaceScene(_inScene);
}

void TransitionScene::hideOutShowIn() {
    if (!_inScene || !_outScene) {
        return;
    }
    _inScene->setVisible(true);
    _outScene->setVisible(false);
}

void TransitionScene::runOwnAction(Node* target, Action* action) {
    if (!target || !action) {
        return;
    }
    target->retain();
    action->retain();
    _ownActions.push_back({target, action});
    target->runAction(action);
}

void TransitionScene::stopOwnActions() {
    // Taken first: a stop may run handlers that end up here again.
    std::vector<OwnAction> actions;
    actions.swap(_ownActions);
    for (const OwnAction& own : actions) {
        if (own.action->getTarget() == own.target) {
            own.target->stopAction(own.action);
        }
        own.action->release();
        own.target->release();
    }
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    if (_eventDispatcher) {
        _eventDispatcher->setEnabled(false);
    }
    Director* director = Director::peekInstance();
    if (_outScene && !_outScene->isRunning()) {
        // A scene that no longer runs (this transition was made earlier, or
        // there was no running scene): its actions would wait for ever, so it
        // runs for the transition if the director still holds it, and gives
        // way to an empty scene if not.
        const bool held =
            director && (director->isSceneInStack(_outScene) || director->isSceneLeaving(_outScene));
        if (!held && !_outSceneIsOwn) {
            Scene* empty = Scene::create();
            if (empty) {
                holdBelow(_outScene, empty, "TransitionScene");
                _outSceneIsOwn = true;
                sceneOrder();
            }
        }
        _outScene->onEnter();
    }
    if (_outScene && !nesting::outSceneTold(this, director ? director->getRunningScene() : nullptr)) {
        _outScene->onExitTransitionDidStart();
    }
    if (_inScene && !_inScene->isRunning()) {
        _inScene->onEnter();
    }
}

void TransitionScene::onExit() {
    // The switch to the in scene is the hand-over (the finish, or a replace
    // with that scene); any other switch interrupts the transition, and both
    // of its scenes leave with it.
    Director* director = Director::peekInstance();
    const bool handOver = director && _inScene && director->getNextScene() == _inScene;
    // A scene that the transition switched to next shows keeps running in it.
    auto shownNext = [this, director](const Scene* scene) {
        auto* next = dynamic_cast<TransitionScene*>(director ? director->getNextScene() : nullptr);
        return next && next != this && (next->_outScene == scene || next->_inScene == scene);
    };
    Scene::onExit();
    // An inner transition that runs turns the events on at its exit.
    if (_eventDispatcher && !(handOver && nesting::bringsInRunningTransition(this))) {
        _eventDispatcher->setEnabled(true);
    }
    if (!handOver) {
        // Nothing it started finishes later on a scene that runs again, and
        // such a scene comes back as it was before the transition.
        stopOwnActions();
        unschedule(KILN_SCHEDULE_SELECTOR(TransitionScene::setNewScene));
        for (Scene* scene : {_inScene, _outScene}) {
            if (scene) {
                resetScene(scene, true);
            }
        }
    }
    if (_outScene && _outScene->isRunning() && !shownNext(_outScene)) {
        _outScene->onExit();
    }
    if (!_inScene) {
        return;
    }
    if (handOver) {
        _inScene->onEnterTransitionDidFinish();
    } else if (_inScene->isRunning() && !shownNext(_inScene)) {
        _inScene->onExit();
    }
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    stopOwnActions();
}

}  // namespace kiln
