/*
 * Builds and lays out the visible strip of a switch. Init checks the four required sprites,
 * retains them and the optional labels, and places them under a ClippingNode whose stencil is a
 * sprite of the mask texture, so the strip shows only in the mask's shape. The slider position,
 * clamped between the off and on positions, shifts the on image, thumb, off image and labels
 * together in needsLayout. Every slider change calls needsLayout, and tweens reach it through
 * updateTweenAction.
 */
#include "extensions/ControlSwitchSprite.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "extensions/ControlUtils.h"
#include "renderer/Texture2D.h"
#include "scene/ClippingNode.h"
#include "text/Label.h"

namespace kiln::extension {

ControlSwitchSprite::~ControlSwitchSprite() {
    KILN_SAFE_RELEASE(_onSprite);
    KILN_SAFE_RELEASE(_offSprite);
    KILN_SAFE_RELEASE(_thumbSprite);
    KILN_SAFE_RELEASE(_onLabel);
    KILN_SAFE_RELEASE(_offLabel);
    KILN_SAFE_RELEASE(_maskTexture);
    KILN_SAFE_RELEASE(_clipperStencil);
}

ControlSwitchSprite* ControlSwitchSprite::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                                 Sprite* thumbSprite, Label* onLabel, Label* offLabel) {
    return createAutoreleased(new (std::nothrow) ControlSwitchSprite(), [&](ControlSwitchSprite* sprite) { return sprite->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel); });
}

bool ControlSwitchSprite::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                             Sprite* thumbSprite, Label* onLabel, Label* offLabel) {
    // The labels may be null. If any of the four sprites is missing, init fails before anything is
    // retained.
    if (!maskSprite || !onSprite || !offSprite || !thumbSprite) {
        return false;
    }
    if (!initWithTexture(maskSprite->getTexture())) {
        return false;
    }
    _onPosition = 0;
    // The on position is 0, and the off position moves the strip left by the on image's width less
    // half the thumb. With an on image 100 wide and a thumb 40 wide it is -80, where needsLayout
    // puts the thumb's centre at 20, half its width from the left edge.
    _offPosition = -onSprite->getContentSize().width + thumbSprite->getContentSize().width / 2;
    _sliderXPosition = _onPosition;

    setOnSprite(onSprite);
    setOffSprite(offSprite);
    setThumbSprite(thumbSprite);
    setOnLabel(onLabel);
    setOffLabel(offLabel);

    _clipper = ClippingNode::create();
    // Content shows only where the stencil's alpha passes 0.1.
    _clipper->setAlphaThreshold(0.1f);
    Sprite* stencil = Sprite::createWithTexture(maskSprite->getTexture());
    // The stencil is retained on its own, because needsLayout repositions it on every call.
    assignRetained(_clipperStencil, stencil);
    _clipper->setStencil(_clipperStencil);
    _clipper->addChild(onSprite);
    _clipper->addChild(offSprite);
    if (onLabel) {
        _clipper->addChild(onLabel);
    }
    if (offLabel) {
        _clipper->addChild(offLabel);
    }
    // The thumb is added last, so among these children it is drawn above the images and labels.
    _clipper->addChild(thumbSprite);
    addChild(_clipper);

    setMaskTexture(maskSprite->getTexture());
    // The strip's content size is the mask's size. ControlSwitch gives itself this size, and its
    // drag-release test halves it.
    setContentSize(_maskTexture->getContentSize());
    needsLayout();
    return true;
}

// Each setter goes through assignRetained on its field, and the destructor releases all of them.
void ControlSwitchSprite::setMaskTexture(Texture2D* texture) { assignRetained(_maskTexture, texture); }
void ControlSwitchSprite::setOnSprite(Sprite* sprite) { assignRetained(_onSprite, sprite); }
void ControlSwitchSprite::setOffSprite(Sprite* sprite) { assignRetained(_offSprite, sprite); }
void ControlSwitchSprite::setThumbSprite(Sprite* sprite) { assignRetained(_thumbSprite, sprite); }
void ControlSwitchSprite::setOnLabel(Label* label) { assignRetained(_onLabel, label); }
void ControlSwitchSprite::setOffLabel(Label* label) { assignRetained(_offLabel, label); }

// Every tween key, including the sliderXPosition key that ControlSwitch uses, moves the slider.
void ControlSwitchSprite::updateTweenAction(float value, const std::string& /*key*/) {
    setSliderXPosition(value);
}

// Both widths read the sprites without a check, so they need a finished init.
float ControlSwitchSprite::onSideWidth() const { return _onSprite->getContentSize().width; }
float ControlSwitchSprite::offSideWidth() const { return _offSprite->getContentSize().width; }

void ControlSwitchSprite::setSliderXPosition(float sliderXPosition) {
    // Clamps into the range from the off position to the on position: with off at -80, a request
    // of -95 becomes -80 and a request of 12 becomes 0.
    if (sliderXPosition <= _offPosition) {
        sliderXPosition = _offPosition;
    } else if (sliderXPosition >= _onPosition) {
        sliderXPosition = _onPosition;
    }
    _sliderXPosition = sliderXPosition;
    needsLayout();
}

void ControlSwitchSprite::needsLayout() {
    Size on = _onSprite->getContentSize();
    Size off = _offSprite->getContentSize();
    Size thumb = _thumbSprite->getContentSize();
    // Without a mask texture, the layout falls back to this sprite's own content size.
    Size mask = _maskTexture ? _maskTexture->getContentSize() : getContentSize();
    float s = _sliderXPosition;
    // With slider s, the on image spans from s to on.width plus s, and the off image follows it
    // directly. The thumb is centred on the seam between them and vertically centred in the mask.
    _onSprite->setPosition(Vec2(on.width / 2 + s, on.height / 2));
    _offSprite->setPosition(Vec2(on.width + off.width / 2 + s, off.height / 2));
    _thumbSprite->setPosition(Vec2(on.width + s, mask.height / 2));
    _clipperStencil->setPosition(Vec2(mask.width / 2, mask.height / 2));
    if (_onLabel) {
        _onLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        // Each label sits at its image's centre, pushed away from the thumb by a sixth of the
        // thumb's width: left for the on label, right for the off label.
        _onLabel->setPosition(Vec2(_onSprite->getPosition().x - thumb.width / 6, on.height / 2));
    }
    if (_offLabel) {
        _offLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        _offLabel->setPosition(Vec2(_offSprite->getPosition().x + thumb.width / 6, off.height / 2));
    }
    // The Y flip is set again on each layout.
    setFlippedY(true);
}

} // namespace kiln::extension
