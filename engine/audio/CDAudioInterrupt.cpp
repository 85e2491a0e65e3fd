/*
 * Passes mute and enable flags from one group down to the targets it holds. Adding a target gives
 * it the group's current flags, then retains it, and removal or the destructor releases it. Each
 * setter returns early when the flag is unchanged, so children only hear about real changes.
 */
#include "audio/CDAudioInterrupt.h"

#include <algorithm>

namespace KilnAudio {

CDAudioInterruptTargetGroup* CDAudioInterruptTargetGroup::create() {
    auto* group = new CDAudioInterruptTargetGroup();
    group->autorelease();
    return group;
}

CDAudioInterruptTargetGroup::CDAudioInterruptTargetGroup() { _children.reserve(32); }

CDAudioInterruptTargetGroup::~CDAudioInterruptTargetGroup() {
    for (CDAudioInterruptProtocol* child : _children) {
        dynamic_cast<kiln::Ref*>(child)->release();
    }
}

void CDAudioInterruptTargetGroup::addAudioInterruptTarget(CDAudioInterruptProtocol* target) {
    auto* ref = dynamic_cast<kiln::Ref*>(target);
    if (!ref) {
        return;
    }
    target->setMute(_mute);
    target->setEnabled(_enabled);
    // Adding the same target twice stores and retains it twice; one removal then drops one entry
    // and one retain.
    ref->retain();
    _children.push_back(target);
}

void CDAudioInterruptTargetGroup::removeAudioInterruptTarget(CDAudioInterruptProtocol* target) {
    auto it = std::find(_children.begin(), _children.end(), target);
    if (it != _children.end()) {
        _children.erase(it);
        dynamic_cast<kiln::Ref*>(target)->release();
    }
}

void CDAudioInterruptTargetGroup::setMute(bool mute) {
    if (mute == _mute) {
        return;
    }
    _mute = mute;
    for (CDAudioInterruptProtocol* child : _children) {
        child->setMute(mute);
    }
}

void CDAudioInterruptTargetGroup::setEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    for (CDAudioInterruptProtocol* child : _children) {
        child->setEnabled(enabled);
    }
}

} // namespace KilnAudio
