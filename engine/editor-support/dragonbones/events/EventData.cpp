/*
 * These are the event names and the record pool. borrowObject takes the most recently returned
 * record or makes a new one, and returnObject clears a record and keeps it for reuse.
 * getStringType maps the enum value to its name through a table in enum order.
 */
#include "editor-support/dragonbones/events/EventData.h"

#include <algorithm>

namespace dragonBones {

const std::string EventData::Z_ORDER_UPDATED = "zorderUpdate";
const std::string EventData::ANIMATION_FRAME_EVENT = "animationFrameEvent";
const std::string EventData::BONE_FRAME_EVENT = "boneFrameEvent";
const std::string EventData::SOUND = "sound";
const std::string EventData::FADE_IN = "fadeIn";
const std::string EventData::FADE_OUT = "fadeOut";
const std::string EventData::START = "start";
const std::string EventData::COMPLETE = "complete";
const std::string EventData::LOOP_COMPLETE = "loopComplete";
const std::string EventData::FADE_IN_COMPLETE = "fadeInComplete";
const std::string EventData::FADE_OUT_COMPLETE = "fadeOutComplete";
const std::string EventData::_ERROR = "error";

std::vector<EventData*>& EventData::_pool = *new std::vector<EventData*>();

EventData* EventData::borrowObject(EventType type) {
    if (_pool.empty()) {
        return new EventData(type);
    }
    EventData* eventData = _pool.back();
    _pool.pop_back();
    // Only the type is set here, because returnObject already emptied every other field.
    eventData->_type = type;
    return eventData;
}

void EventData::returnObject(EventData* eventData) {
    if (!eventData) {
        return;
    }
    // A record returned twice is stored once, so two borrowers never get the same record. This
    // costs a linear search of the pool.
    if (std::find(_pool.begin(), _pool.end(), eventData) == _pool.end()) {
        _pool.push_back(eventData);
    }
    eventData->clear();
}

void EventData::clear() {
    frameLabel.clear();
    sound.clear();
    armature = nullptr;
    bone = nullptr;
    animationState = nullptr;
    frame = nullptr;
}

const std::string& EventData::getStringType() const {
    // The table is in enum order, so the value indexes it directly. Example: LOOP_COMPLETE is 8
    // and gives "loopComplete".
    static const std::string* const kNames[] = {
        &Z_ORDER_UPDATED, &ANIMATION_FRAME_EVENT, &BONE_FRAME_EVENT, &SOUND,          &FADE_IN,          &FADE_OUT,
        &START,           &COMPLETE,              &LOOP_COMPLETE,    &FADE_IN_COMPLETE, &FADE_OUT_COMPLETE,
    };
    int type = static_cast<int>(_type);
    // Values outside 0 to 10 get "error" instead of reading past the table.
    if (type < 0 || type > 10) {
        return _ERROR;
    }
    return *kNames[type];
}

} // namespace dragonBones
