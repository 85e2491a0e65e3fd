/*
 * Creation and reference handling for keyframes, sequence properties and sequences. Each create
 * hands a new object and an init that always succeeds to createAutoreleased. The held references
 * (a keyframe's object, a sequence's callback and sound channels) are taken through assignRetained
 * and given back in the destructors.
 */
#include "editor-support/builder/CCBSequence.h"

#include <new>

#include "core/CreateAutoreleased.h"

namespace kilnbuilder {

CCBKeyframe* CCBKeyframe::create() { return kiln::createAutoreleased(new (std::nothrow) CCBKeyframe(), [](CCBKeyframe*) { return true; }); }

CCBKeyframe::~CCBKeyframe() {
    if (_object != nullptr) {
        _object->release();
    }
}

// The keyframe keeps its reference until the object is replaced or the keyframe is destroyed.
void CCBKeyframe::setObject(kiln::Ref* object) { kiln::assignRetained(_object, object); }

CCBSequenceProperty* CCBSequenceProperty::create() { return kiln::createAutoreleased(new (std::nothrow) CCBSequenceProperty(), [](CCBSequenceProperty*) { return true; }); }

CCBSequence* CCBSequence::create() { return kiln::createAutoreleased(new (std::nothrow) CCBSequence(), [](CCBSequence*) { return true; }); }

CCBSequence::~CCBSequence() {
    if (_callbackChannel != nullptr) {
        _callbackChannel->release();
    }
    if (_soundChannel != nullptr) {
        _soundChannel->release();
    }
}

void CCBSequence::setCallbackChannel(CCBSequenceProperty* channel) { kiln::assignRetained(_callbackChannel, channel); }
void CCBSequence::setSoundChannel(CCBSequenceProperty* channel) { kiln::assignRetained(_soundChannel, channel); }

} // namespace kilnbuilder
