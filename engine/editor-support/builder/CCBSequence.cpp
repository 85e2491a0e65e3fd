#include "editor-support/builder/CCBSequence.h"

#include <new>

namespace kilnbuilder {

namespace {
template <typename T>
T* autoreleased(T* object) {
    if (object != nullptr) {
        object->autorelease();
    }
    return object;
}

template <typename T>
void swapRetained(T*& slot, T* value) {
    if (value != nullptr) {
        value->retain();
    }
    if (slot != nullptr) {
        slot->release();
    }
    slot = value;
}
} // namespace

CCBKeyframe* CCBKeyframe::create() { return autoreleased(new (std::nothrow) CCBKeyframe()); }

CCBKeyframe::~CCBKeyframe() {
    if (_object != nullptr) {
        _object->release();
    }
}

void CCBKeyframe::setObject(kiln::Ref* object) { swapRetained(_object, object); }

CCBSequenceProperty* CCBSequenceProperty::create() { return autoreleased(new (std::nothrow) CCBSequenceProperty()); }

CCBSequence* CCBSequence::create() { return autoreleased(new (std::nothrow) CCBSequence()); }

CCBSequence::~CCBSequence() {
    if (_callbackChannel != nullptr) {
        _callbackChannel->release();
    }
    if (_soundChannel != nullptr) {
        _soundChannel->release();
    }
}

void CCBSequence::setCallbackChannel(CCBSequenceProperty* channel) { swapRetained(_callbackChannel, channel); }
void CCBSequence::setSoundChannel(CCBSequenceProperty* channel) { swapRetained(_soundChannel, channel); }

} // namespace kilnbuilder
