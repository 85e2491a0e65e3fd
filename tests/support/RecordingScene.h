#pragma once

#include <functional>
#include <string>
#include <vector>

#include "scene/Scene.h"

namespace kiln::test {

// A scene that records its life-cycle notifications as "<name>:<call>".
class RecordingScene : public Scene {
public:
    using Log = std::vector<std::string>;

    template <class T = RecordingScene>
    static T* make(Log* log, const std::string& name) {
        T* scene = new T();
        scene->_log = log;
        scene->_name = name;
        scene->init();
        scene->autorelease();
        return scene;
    }
    static RecordingScene* create(Log* log, const std::string& name) { return make(log, name); }

    void onEnter() override {
        _log->push_back(_name + ":onEnter");
        Scene::onEnter();
        react("onEnter");
    }
    void onEnterTransitionDidFinish() override {
        _log->push_back(_name + ":onEnterTransitionDidFinish");
        Scene::onEnterTransitionDidFinish();
        react("onEnterTransitionDidFinish");
    }
    void onExitTransitionDidStart() override {
        _log->push_back(_name + ":onExitTransitionDidStart");
        Scene::onExitTransitionDidStart();
        react("onExitTransitionDidStart");
    }
    void onExit() override {
        _log->push_back(_name + ":onExit");
        Scene::onExit();
        react("onExit");
    }
    void cleanup() override {
        _log->push_back(_name + ":cleanup");
        Scene::cleanup();
        react("cleanup");
    }

    // Runs after each notification with its name, as a script's node-event
    // handler does (one that changes the scene stack from inside a switch).
    std::function<void(const std::string& call)> onCall;

private:
    void react(const std::string& call) {
        if (onCall) {
            onCall(call);
        }
    }

    Log* _log = nullptr;
    std::string _name;
};

} // namespace kiln::test
