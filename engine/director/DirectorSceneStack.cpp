#include "director/Director.h"

#include <algorithm>

#include "scene/Scene.h"

// The scene stack of the director: the stack retains its scenes; the top is
// the scene that is, or is about to be, running. Switches happen at the next
// frame (setNextScene), after the scheduler update and before drawing.

namespace kiln {

void Director::runWithScene(Scene* scene) {
    _sendCleanupToScene = false;
    scene->retain();
    _scenesStack.push_back(scene);
    _nextScene = scene;
    startAnimation();
}

void Director::pushScene(Scene* scene) {
    _sendCleanupToScene = false;
    scene->retain();
    _scenesStack.push_back(scene);
    _nextScene = scene;
}

void Director::replaceScene(Scene* scene) {
    if (!_runningScene) {
        runWithScene(scene);
        return;
    }
    if (scene == _nextScene) {
        return;
    }
    if (_nextScene) {
        if (_nextScene->isRunning()) {
            _nextScene->onExit();
        }
        _nextScene->cleanup();
        _nextScene = nullptr;
    }

    _sendCleanupToScene = true;
    scene->retain();
    if (_scenesStack.empty()) {
        _scenesStack.push_back(scene);
    } else {
        Scene* old = _scenesStack.back();
        _scenesStack.back() = scene;
        old->release();
    }
    _nextScene = scene;
}

void Director::popScene() {
    if (_scenesStack.empty()) {
        return;
    }
    Scene* top = _scenesStack.back();
    _scenesStack.pop_back();
    top->release();
    if (_scenesStack.empty()) {
        // The next scene is always the top of the stack: with none left, a
        // pending switch (a push or a pop earlier in this frame) would enter
        // a scene nothing holds any more.
        _nextScene = nullptr;
        end();
    } else {
        _sendCleanupToScene = true;
        _nextScene = _scenesStack.back();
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

    // The scenes above the level leave the stack before any of them hears a
    // call, so that a handler's own stack change (a pop from "cleanup") acts
    // on the stack this leaves rather than on the scenes still being removed.
    std::vector<Scene*> removed(_scenesStack.begin() + level, _scenesStack.end());
    _scenesStack.resize(static_cast<size_t>(level));
    _nextScene = _scenesStack.back();
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
        Scene* current = *it;
        // The running scene, wherever a push in this frame left it, hears its
        // exit and cleanup from the switch, once.
        if (current == _runningScene) {
            continue;
        }
        if (current->isRunning()) {
            current->onExit();
        }
        current->cleanup();
    }
    for (Scene* current : removed) {
        current->release();
    }
    // Set after the calls: the running scene has left the stack even when a
    // handler pushed a scene on the way.
    _sendCleanupToScene = true;
}

bool Director::isSceneInStack(const Scene* scene) const {
    return scene && std::find(_scenesStack.begin(), _scenesStack.end(), scene) != _scenesStack.end();
}

void Director::end() {
    _purgeDirectorInNextLoop = true;
}

void Director::setNextScene() {
    bool newIsTransition = isTransitionScene(_nextScene);

    if (!newIsTransition) {
        if (_runningScene) {
            _runningScene->onExitTransitionDidStart();
            _runningScene->onExit();
        }
        if (_sendCleanupToScene && _runningScene) {
            _runningScene->cleanup();
        }
    }

    if (_runningScene) {
        _runningScene->release();
    }
    // The next scene as it is now: a handler of the calls above may have asked
    // for another one, which is then the scene that runs.
    _runningScene = _nextScene;
    if (_runningScene) {
        _runningScene->retain();
    }
    _nextScene = nullptr;

    // A transition's hand-over gives the director its in scene already entered
    // (by the transition); every other switch, a transition's interrupted one
    // included, brings a scene that is not running and enters it here.
    if (_runningScene && !_runningScene->isRunning()) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
}

} // namespace kiln
