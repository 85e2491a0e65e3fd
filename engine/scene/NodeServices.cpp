// Node's forwarding to the services it holds: the scheduler, the action
// manager and the event dispatcher, plus the component hooks.
#include "core/Scheduler.h"
#include "core/ScriptEngineManager.h"
#include "scene/Action.h"
#include "scene/ActionManager.h"
#include "scene/EventDispatcher.h"
#include "scene/Node.h"

#include "scene/ComponentContainer.h"

namespace kiln {

// ---------------------------------------------------------------------------
// Services

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    // Swapping dispatchers first drops this node's listeners from the old one; the node keeps one
    // reference on whichever dispatcher it holds, and null is allowed on either side.
    if (dispatcher == _eventDispatcher) {
        return;
    }
    if (_eventDispatcher) {
        _eventDispatcher->removeEventListenersForTarget(this, false);
    }
    KILN_SAFE_RETAIN(dispatcher);
    KILN_SAFE_RELEASE(_eventDispatcher);
    _eventDispatcher = dispatcher;
}

void Node::setActionManager(ActionManager* actionManager) {
    if (actionManager == _actionManager) {
        return;
    }
    if (_actionManager) {
        // Actions running on the old manager are removed, not moved to the new one.
        _actionManager->removeAllActionsFromTarget(this);
    }
    KILN_SAFE_RETAIN(actionManager);
    KILN_SAFE_RELEASE(_actionManager);
    _actionManager = actionManager;
}

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == _scheduler) {
        return;
    }
    if (_scheduler) {
        // Timers on the old scheduler are cancelled, not carried over.
        _scheduler->unscheduleAllForTarget(this);
    }
    KILN_SAFE_RETAIN(scheduler);
    KILN_SAFE_RELEASE(_scheduler);
    _scheduler = scheduler;
}

// Each service that is set is paused for this node; a missing one is skipped, and resume mirrors
// this.
void Node::pause() {
    if (_scheduler) {
        _scheduler->pauseTarget(this);
    }
    if (_actionManager) {
        _actionManager->pauseTarget(this);
    }
    if (_eventDispatcher) {
        _eventDispatcher->pauseEventListenersForTarget(this, false);
    }
}

void Node::resume() {
    if (_scheduler) {
        _scheduler->resumeTarget(this);
    }
    if (_actionManager) {
        _actionManager->resumeTarget(this);
    }
    if (_eventDispatcher) {
        _eventDispatcher->resumeEventListenersForTarget(this, false);
    }
}

void Node::update(float delta) {
    // A script update handler, when set and a script engine exists, gets a schedule event carrying
    // delta; components are then visited with the same delta.
    if (int handler = getUpdateScriptHandler()) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            ScheduleScriptData data(handler, delta, nullptr);
            ScriptEvent event(kScheduleEvent, &data);
            engine->sendEvent(&event);
        }
    }
    if (components() && !components()->isEmpty()) {
        components()->visit(delta);
    }
}

// ---------------------------------------------------------------------------
// Components: the container is made on the first add and owned by the node.

bool Node::addComponent(Component* component) {
    // A reference into the extras, so assigning the new container here stores it on the node.
    ComponentContainer*& container = extra().componentContainer;
    if (!container) {
        container = new ComponentContainer(this);
    }
    // The result is the container's own answer, so a refused add returns false even though the
    // container may just have been made.
    return container->add(component);
}

bool Node::removeComponent(const std::string& name) {
    // With no container yet there is nothing to remove and false is returned.
    return components() && components()->remove(name);
}

bool Node::removeComponent(Component* component) {
    return components() && components()->remove(component);
}

void Node::removeAllComponents() {
    if (components()) {
        components()->removeAll();
    }
}

Component* Node::getComponent(const std::string& name) {
    return components() ? components()->get(name) : nullptr;
}

// ---------------------------------------------------------------------------
// Actions

Action* Node::runAction(Action* action) {
    // A null action, or no action manager, returns the action without running it.
    if (!action || !_actionManager) {
        return action;
    }
    // The action is added paused while the node is not running.
    _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() {
    if (_actionManager) {
        _actionManager->removeAllActionsFromTarget(this);
    }
}

void Node::stopAction(Action* action) {
    if (_actionManager) {
        _actionManager->removeAction(action);
    }
}

void Node::stopActionByTag(int tag) {
    if (_actionManager) {
        _actionManager->removeActionByTag(tag, this);
    }
}

void Node::stopAllActionsByTag(int tag) {
    if (_actionManager) {
        _actionManager->removeAllActionsByTag(tag, this);
    }
}

Action* Node::getActionByTag(int tag) {
    return _actionManager ? _actionManager->getActionByTag(tag, this) : nullptr;
}

ssize_t Node::getNumberOfRunningActions() const {
    return _actionManager ? _actionManager->getNumberOfRunningActionsInTarget(this) : 0;
}

// ---------------------------------------------------------------------------
// Scheduling

bool Node::isScheduled(SEL_SCHEDULE selector) {
    return _scheduler && _scheduler->isScheduled(selector, this);
}

bool Node::isScheduled(const std::string& key) {
    return _scheduler && _scheduler->isScheduled(key, this);
}

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void Node::scheduleUpdateWithPriority(int priority) {
    if (_scheduler) {
        // An update scheduled before the node runs starts paused, by the same !_running rule as
        // actions.
        _scheduler->scheduleUpdate(this, priority, !_running);
    }
}

void Node::scheduleUpdateWithPriorityLua(int handler, int priority) {
    // Clears any earlier handler first, removing it from the script engine, so only the new one
    // stays.
    unscheduleUpdate();
    // A zero handler is stored only when the extras already exist, so clearing never creates them.
    if (handler || _extra) {
        extra().updateScriptHandler = handler;
    }
    if (_scheduler) {
        _scheduler->scheduleUpdate(this, priority, !_running);
    }
}

void Node::unscheduleUpdate() {
    if (_scheduler) {
        _scheduler->unscheduleUpdate(this);
    }
    // Handler 0 means none; after removal from the engine the field is reset to 0 so update()
    // stops sending events.
    if (_extra && _extra->updateScriptHandler) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            engine->removeScriptHandler(_extra->updateScriptHandler);
        }
        _extra->updateScriptHandler = 0;
    }
}

// Defaults to repeat forever, interval 0 and no delay.
void Node::schedule(SEL_SCHEDULE selector) { schedule(selector, 0.0f, Scheduler::REPEAT_FOREVER, 0.0f); }

void Node::schedule(SEL_SCHEDULE selector, float interval) {
    schedule(selector, interval, Scheduler::REPEAT_FOREVER, 0.0f);
}

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
    if (_scheduler) {
        _scheduler->schedule(selector, this, interval, repeat, delay, !_running);
    }
}

// Repeat count 0 and interval 0, with only the delay set.
void Node::scheduleOnce(SEL_SCHEDULE selector, float delay) { schedule(selector, 0.0f, 0, delay); }

void Node::schedule(const std::function<void(float)>& callback, float interval, const std::string& key) {
    if (_scheduler) {
        // Callback forms are told apart by key, the same key unschedule(const std::string&) takes.
        _scheduler->schedule(callback, this, interval, Scheduler::REPEAT_FOREVER, 0.0f, !_running, key);
    }
}

void Node::scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key) {
    if (_scheduler) {
        _scheduler->schedule(callback, this, 0.0f, 0, delay, !_running, key);
    }
}

void Node::unschedule(SEL_SCHEDULE selector) {
    // A null selector is ignored.
    if (selector && _scheduler) {
        _scheduler->unschedule(selector, this);
    }
}

void Node::unschedule(const std::string& key) {
    if (_scheduler) {
        _scheduler->unschedule(key, this);
    }
}

void Node::unscheduleAllCallbacks() {
    if (_scheduler) {
        // The same call setScheduler makes on the outgoing scheduler.
        _scheduler->unscheduleAllForTarget(this);
    }
}

}  // namespace kiln
