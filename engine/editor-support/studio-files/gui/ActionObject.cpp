/*
 * Holds the tracks of one named UI action, read from JSON or a binary tree, and plays them
 * together. Each track gets this object's unit time after it loads, which is when its actions are
 * built on the bound widget. Playing stops any earlier run, sets every widget to time zero, starts
 * each track and then asks the scheduler to call simulationActionUpdate every frame. That check
 * waits until all tracks report done, then runs the stored callback and either plays again or
 * stops checking.
 */
#include "editor-support/studio-files/gui/ActionObject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "actions/CallFunc.h"
#include "core/CoreServices.h"
#include "core/EngineUtils.h"
#include "core/Scheduler.h"
#include "core/TextNumbers.h"
#include "editor-support/studio-files/gui/ActionNode.h"
#include "editor-support/studio/CsbLoader.h"
#include "editor-support/studio/DictionaryHelper.h"

namespace kilnstudio {

ActionObject::ActionObject() {
    // Without core services no scheduler is kept, and play then never schedules the end check.
    if (auto* services = kiln::CoreServices::get()) {
        _scheduler = services->getScheduler();
        KILN_SAFE_RETAIN(_scheduler);
    }
}

ActionObject::~ActionObject() {
    if (_scheduler) {
        // Removes the end check so the scheduler cannot call a freed object.
        _scheduler->unschedule(KILN_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this);
    }
    _actionNodes.clear();
    KILN_SAFE_RELEASE_NULL(_callback);
    KILN_SAFE_RELEASE_NULL(_scheduler);
}

void ActionObject::setUnitTime(float time) {
    _unitTime = time;
    for (ActionNode* node : _actionNodes) {
        node->setUnitTime(_unitTime);
    }
}

// Total time is the longest span from first to last frame of any track: tracks spanning 5 to 25
// and 0 to 10 at unit time 0.1 give 20 units, 2.0 seconds; start offsets are not counted.
void ActionObject::computeTotalTime() {
    int span = 0;
    for (ActionNode* node : _actionNodes) {
        span = std::max(span, node->getLastFrameIndex() - node->getFirstFrameIndex());
    }
    _totalTime = static_cast<float>(span) * _unitTime;
}

void ActionObject::initWithDictionary(const rapidjson::Value& options, kiln::Ref* root) {
    auto* dict = DictionaryHelper::getInstance();
    setName(dict->getStringValue_json(options, "name"));
    setLoop(dict->getBooleanValue_json(options, "loop"));
    // Set before the tracks exist, so this only stores the value; each track gets it below.
    setUnitTime(dict->getFloatValue_json(options, "unittime"));
    const int count = dict->getArrayCount_json(options, "actionnodelist");
    for (int i = 0; i < count; ++i) {
        auto* node = new (std::nothrow) ActionNode();
        if (!node) {
            continue;
        }
        node->autorelease();
        node->initWithDictionary(dict->getDictionaryFromArray_json(options, "actionnodelist", i), root);
        // Setting unit time after loading builds the track's actions now that its widget is bound.
        node->setUnitTime(_unitTime);
        _actionNodes.pushBack(node);
    }
    computeTotalTime();
}

void ActionObject::initWithBinary(CsbLoader* loader, stExpCsbNode* node, kiln::Ref* root) {
    stExpCsbNode* children = node ? node->GetChildArray(loader) : nullptr;
    const int count = node ? node->GetChildNum() : 0;
    stExpCsbNode* trackList = nullptr;
    for (int i = 0; i < count; ++i) {
        const char* key = children[i].GetName(loader);
        const char* value = children[i].GetValue(loader);
        if (std::strcmp(key, "name") == 0) {
            setName(value);
        } else if (std::strcmp(key, "loop") == 0) {
            // Only the exact value 1 turns looping on.
            setLoop(kiln::textnum::readInt(value) == 1);
        } else if (std::strcmp(key, "unittime") == 0) {
            setUnitTime(static_cast<float>(kiln::utils::atof(value)));
        } else if (std::strcmp(key, "actionnodelist") == 0) {
            trackList = &children[i];
        }
    }
    // Without an actionnodelist no tracks are added and the total time is left unchanged.
    if (!trackList) {
        return;
    }
    const int tracks = trackList->GetChildNum();
    stExpCsbNode* trackNodes = trackList->GetChildArray(loader);
    for (int i = 0; i < tracks; ++i) {
        auto* track = new (std::nothrow) ActionNode();
        if (!track) {
            continue;
        }
        track->autorelease();
        track->initWithBinary(loader, &trackNodes[i], root);
        track->setUnitTime(_unitTime);
        _actionNodes.pushBack(track);
    }
    computeTotalTime();
}

void ActionObject::addActionNode(ActionNode* node) {
    if (!node) {
        return;
    }
    _actionNodes.pushBack(node);
    // The track rebuilds its actions with this object's unit time; total time is not recomputed.
    node->setUnitTime(_unitTime);
}

void ActionObject::removeActionNode(ActionNode* node) {
    if (!node) {
        return;
    }
    _actionNodes.eraseObject(node);
}

void ActionObject::play() {
    stop();
    // Sets every widget to its start state before the tracks run.
    updateToFrameByTime(0);
    // A copy: starting a track runs actions whose callbacks may edit the list.
    kiln::Vector<ActionNode*> tracks = _actionNodes;
    for (ActionNode* node : tracks) {
        node->playAction();
    }
    _playing = true;
    if (_scheduler) {
        // Interval 0 runs the check every frame, repeating with no delay, unpaused.
        _scheduler->schedule(KILN_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this, 0.0f,
                             kiln::Scheduler::REPEAT_FOREVER, 0.0f, false);
    }
}

void ActionObject::play(kiln::CallFunc* func) {
    play();
    // The callback is stored after play, replacing any earlier one, and stays for later loops and
    // plays.
    kiln::assignRetained(_callback, func);
}

// Only clears the flag; running actions and the end check go on.
void ActionObject::pause() { _playing = false; }

void ActionObject::stop() {
    for (ActionNode* node : _actionNodes) {
        node->stopAction();
    }
    _playing = false;
    if (_scheduler) {
        _scheduler->unschedule(KILN_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this);
    }
}

void ActionObject::updateToFrameByTime(float time) {
    _currentTime = time;
    for (ActionNode* node : _actionNodes) {
        node->updateActionToTimeLine(time);
    }
}

void ActionObject::simulationActionUpdate(float /*dt*/) {
    for (ActionNode* node : _actionNodes) {
        // Any track still running defers the end to a later frame.
        if (!node->isActionDoneOnce()) {
            return;
        }
    }
    // The callback may release this object's last owner (a script dropping
    // the manager's list): keep it alive to the end of the check.
    retain();
    if (_callback) {
        _callback->execute();
    }
    if (_loop) {
        // play stops the tracks, resets the widgets to time zero and schedules the check again.
        play();
    } else {
        _playing = false;
        if (_scheduler) {
            _scheduler->unschedule(KILN_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this);
        }
    }
    release();
}

} // namespace kilnstudio
