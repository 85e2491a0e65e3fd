#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/EventCustom.h"
#include "core/EventListenerCustom.h"
#include "director/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/Node.h"

namespace kiln::test {

// A dispatcher of its own (enabled) with a small node tree as the root of its
// drawing-order walk, and a log of which listener was called.
class EventDispatcherFixture : public ::testing::Test {
protected:
    void SetUp() override {
        hadDirector = Director::peekInstance() != nullptr;
        dispatcher = new EventDispatcher();
        dispatcher->setEnabled(true);
        root = makeNode(nullptr);
        root->retain();
        dispatcher->setSceneGraphRoot(root);
    }

    void TearDown() override {
        if (root->isRunning()) {
            root->onExit();
        }
        dispatcher->setSceneGraphRoot(nullptr);
        root->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        dispatcher->release();
        // Nodes make the shared director on first use; drop it again so later
        // tests start from none.
        Director* director = Director::peekInstance();
        if (!hadDirector && director) {
            director->release();
        }
    }

    // A node using this fixture's dispatcher, added under parent (when given).
    Node* makeNode(Node* parent, int localZ = 0, float globalZ = 0.0f) {
        Node* node = Node::create();
        node->setEventDispatcher(dispatcher);
        node->setGlobalZOrder(globalZ);
        if (parent) {
            parent->addChild(node, localZ);
        }
        return node;
    }

    // A custom listener that logs its tag when called.
    EventListenerCustom* recorder(const std::string& tag, const std::string& eventName = "e") {
        return EventListenerCustom::create(eventName, [this, tag](EventCustom*) { calls.push_back(tag); });
    }

    EventListenerCustom* addFixed(const std::string& tag, int priority, const std::string& eventName = "e") {
        EventListenerCustom* listener = recorder(tag, eventName);
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }

    EventListenerCustom* addOnNode(const std::string& tag, Node* node, const std::string& eventName = "e") {
        EventListenerCustom* listener = recorder(tag, eventName);
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }

    std::vector<std::string> dispatch(const std::string& eventName = "e") {
        calls.clear();
        dispatcher->dispatchCustomEvent(eventName);
        return calls;
    }

    EventDispatcher* dispatcher = nullptr;
    Node* root = nullptr;
    bool hadDirector = false;
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

} // namespace kiln::test
