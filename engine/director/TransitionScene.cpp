#include "director/TransitionScene.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/math/Mat4.h"
#include "director/Director.h"
#include "scene/EventDispatcher.h"

namespace kiln {

namespace {

bool isTransition(const Scene* scene) { return dynamic_cast<const TransitionScene*>(scene) != nullptr; }

void resetScene(Scene* scene, bool visible) {
    scene->setVisible(visible);
    scene->setPosition(0.0f, 0.0f);
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
    scene->setAdditionalTransform(static_cast<Mat4*>(nullptr));
}

}  // namespace

TransitionScene::TransitionScene() {
    // The director asks this to leave the enter and exit calls of the scenes
    // a transition switches to the transition itself.
    Director::hooks().isTransitionScene = &isTransition;
}

TransitionScene::~TransitionScene() {
    KILN_SAFE_RELEASE(_inScene);
    KILN_SAFE_RELEASE(_outScene);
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
    if (scene == director->getRunningScene()) {
        log("TransitionScene: the incoming scene is already running");
        return false;
    }
    _duration = t;

    scene->retain();
    KILN_SAFE_RELEASE(_inScene);
    _inScene = scene;

    Scene* out = director->getRunningScene();
    if (!out) {
        out = Scene::create();
        if (!out) {
            return false;
        }
    }
    out->retain();
    KILN_SAFE_RELEASE(_outScene);
    _outScene = out;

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
    unschedule(KILN_SCHEDULE_SELECTOR(TransitionScene::setNewScene));
    Director* director = Director::getInstance();
    // Shown again, so that the scene is visible when it is run later.
    _outScene->setVisible(true);
    // Only the running transition with no other switch pending hands over: one
    // that a later switch (a pop, a replace, another transition taking it as
    // its out scene) has overtaken leaves the director to that switch.
    if (director->getRunningScene() != this || director->getNextScene()) {
        return;
    }
    _isSendCleanupToScene = director->isSendCleanupToScene();
    director->replaceScene(_inScene);
}

void TransitionScene::hideOutShowIn() {
    if (!_inScene || !_outScene) {
        return;
    }
    _inScene->setVisible(true);
    _outScene->setVisible(false);
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    if (_eventDispatcher) {
        _eventDispatcher->setEnabled(false);
    }
    if (_outScene) {
        _outScene->onExitTransitionDidStart();
    }
    if (_inScene) {
        _inScene->onEnter();
    }
}

void TransitionScene::onExit() {
    // The switch to the in scene is the hand-over (the finish, or a replace
    // with that scene); any other switch interrupts the transition, and both
    // of its scenes leave with it.
    Director* director = Director::peekInstance();
    const bool handOver = director && director->getNextScene() == _inScene;
    Scene::onExit();
    if (_eventDispatcher) {
        _eventDispatcher->setEnabled(true);
    }
    _handedOver = handOver;
    _outSceneLeft = false;
    _inSceneLeft = false;
    // Not a scene that a call on the way has already taken out.
    if (_outScene && _outScene->isRunning()) {
        _outScene->onExit();
        _outSceneLeft = true;
    }
    if (!_inScene) {
        return;
    }
    if (handOver) {
        _inScene->onEnterTransitionDidFinish();
    } else if (_inScene->isRunning()) {
        _inScene->onExit();
        _inSceneLeft = true;
    }
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    // A scene the director still holds resumes later and keeps what it set up.
    Director* director = Director::peekInstance();
    auto cleanUp = [director](Scene* scene, bool wanted) {
        if (scene && wanted && !(director && director->isSceneInStack(scene))) {
            scene->cleanup();
        }
    };
    cleanUp(_outScene, _handedOver ? _isSendCleanupToScene : _outSceneLeft);
    // The in scene leaves with an interrupted transition only; otherwise it is
    // the director's running scene now.
    cleanUp(_inScene, _inSceneLeft);
    // Once: a transition that was another's out scene is cleaned up again
    // with that one.
    _handedOver = false;
    _isSendCleanupToScene = false;
    _outSceneLeft = false;
    _inSceneLeft = false;
}

}  // namespace kiln
