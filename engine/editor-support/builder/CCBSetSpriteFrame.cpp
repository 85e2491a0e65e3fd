/*
 * An instant action that, when it runs, puts a held sprite frame on its target if the target is a
 * sprite.
 */
#include "editor-support/builder/CCBSetSpriteFrame.h"

#include <new>

#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"

namespace kilnbuilder {

CCBSetSpriteFrame* CCBSetSpriteFrame::create(kiln::SpriteFrame* frame) {
    auto* action = new (std::nothrow) CCBSetSpriteFrame();
    if (action == nullptr) {
        return nullptr;
    }
    action->_spriteFrame = frame;
    // A null frame is stored as is and makes the action do nothing.
    if (frame != nullptr) {
        frame->retain();
    }
    action->autorelease();
    return action;
}

CCBSetSpriteFrame::~CCBSetSpriteFrame() {
    if (_spriteFrame != nullptr) {
        _spriteFrame->release();
    }
}

CCBSetSpriteFrame* CCBSetSpriteFrame::clone() const { return create(_spriteFrame); }

void CCBSetSpriteFrame::update(float) {
    // Targets that are not sprites are left alone by the dynamic_cast check.
    auto* sprite = dynamic_cast<kiln::Sprite*>(_target);
    if (sprite != nullptr && _spriteFrame != nullptr) {
        sprite->setSpriteFrame(_spriteFrame);
    }
}

} // namespace kilnbuilder
