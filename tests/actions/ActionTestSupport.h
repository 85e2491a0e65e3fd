#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "actions/ActionInterval.h"
#include "core/AutoreleasePool.h"
#include "scene/ActionManager.h"
#include "scene/Node.h"

namespace kiln::test {

// An interval action that records what it is told: "start", "update:<t>"
// (t to three decimals) and "stop".
class RecordingInterval : public ActionInterval {
public:
    static RecordingInterval* create(float duration, std::vector<std::string>* journal,
                                     const std::string& label = "") {
        auto* action = new RecordingInterval();
        action->initWithDuration(duration);
        action->_journal = journal;
        action->_label = label;
        action->autorelease();
        return action;
    }
    RecordingInterval* clone() const override { return create(_duration, _journal, _label); }
    RecordingInterval* reverse() const override { return create(_duration, _journal, _label + "'"); }
    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        write("start");
    }
    void stop() override {
        write("stop");
        ActionInterval::stop();
    }
    void update(float t) override {
        char text[32];
        std::snprintf(text, sizeof(text), "update:%.3f", static_cast<double>(t));
        write(text);
        updates.push_back(t);
    }

    std::vector<float> updates;

private:
    void write(const std::string& what) {
        if (_journal) {
            _journal->push_back(_label.empty() ? what : _label + ":" + what);
        }
    }
    std::vector<std::string>* _journal = nullptr;
    std::string _label;
};

// A node that notes its own destruction.
class WatchedNode : public Node {
public:
    static WatchedNode* create(bool* destroyed) {
        auto* node = new WatchedNode();
        node->init();
        node->_destroyed = destroyed;
        node->autorelease();
        return node;
    }
    ~WatchedNode() override {
        if (_destroyed) {
            *_destroyed = true;
        }
    }

private:
    bool* _destroyed = nullptr;
};

// A private action manager and a drained pool after each test.
class ActionFixture : public ::testing::Test {
protected:
    void SetUp() override { manager = new ActionManager(); }
    void TearDown() override {
        manager->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // Starts the action on node through the manager, then steps `steps`
    // frames of dt each.
    void run(Action* action, Node* node, int steps, float dt) {
        manager->addAction(action, node, false);
        for (int i = 0; i < steps; ++i) {
            manager->update(dt);
        }
    }

    ActionManager* manager = nullptr;
};

}  // namespace kiln::test
