#include "director/Director.h"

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

    Scene* top = _scenesStack.back();
    if (top == _runningScene) {
        _scenesStack.pop_back();
        top->release();
    }
    while (_scenesStack.size() > static_cast<size_t>(level)) {
        Scene* current = _scenesStack.back();
        if (current->isRunning()) {
            current->onExit();
        }
        current->cleanup();
        _scenesStack.pop_back();
        current->release();
    }
    _nextScene = _scenesStack.back();
    _sendCleanupToScene = true;
}

void Director::end() {
    _purgeDirectorInNextLoop = true;
}

void Director::setNextScene() {
    bool runningIsTransition = isTransitionScene(_runningScene);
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
    _runningScene = _nextScene;
    if (_runningScene) {
        _runningScene->retain();
    }
    _nextScene = nullptr;

    if (!runningIsTransition && _runningScene) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
}

} // namespace kiln
