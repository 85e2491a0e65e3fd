/*
 * Builds the colour panel from one sprite sheet and keeps the chosen colour in HSV. init registers
 * the sheet's frames, draws every sprite through one batch node, centres the background on the
 * panel origin, places the hue ring and the saturation-brightness disc at fixed offsets from the
 * background's lower-left corner, and subscribes to both pickers' VALUE_CHANGED events. The two
 * callbacks each update their part of _hsv, set the node colour through Control::setColor so this
 * class's own setColor does not convert back, and then notify listeners. setColor runs the other
 * way: RGB to HSV, then both pickers are moved to match.
 */
#include "extensions/ControlColourPicker.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "extensions/ControlHuePicker.h"
#include "extensions/ControlSaturationBrightnessPicker.h"
#include "extensions/ControlUtils.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "scene/SpriteFrameCache.h"

namespace kiln::extension {

namespace {
// Scales components in the range 0 to 1 to bytes by truncation, so 0.5 gives 127, not 128.
Color3B toColor3B(const RGBA& rgb) {
    return Color3B(static_cast<uint8_t>(rgb.r * 255.0f), static_cast<uint8_t>(rgb.g * 255.0f),
                   static_cast<uint8_t>(rgb.b * 255.0f));
}
}

// Drops the references taken by the three retaining setters.
ControlColourPicker::~ControlColourPicker() {
    KILN_SAFE_RELEASE(_background);
    KILN_SAFE_RELEASE(_huePicker);
    KILN_SAFE_RELEASE(_colourPicker);
}

ControlColourPicker* ControlColourPicker::create() {
    return createAutoreleased(new (std::nothrow) ControlColourPicker(), [&](ControlColourPicker* picker) { return picker->init(); });
}

bool ControlColourPicker::init() {
    if (!Control::init()) {
        return false;
    }
    // Done before any sprite is made, since the sprites below are named by frames from this sheet.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSpriteSheetPlist);
    SpriteBatchNode* spriteSheet = SpriteBatchNode::create(kSpriteSheetImage, 29);
    if (!spriteSheet) {
        return false;
    }
    addChild(spriteSheet);

    // The panel starts at hue, saturation and value of zero.
    _hsv.h = 0;
    _hsv.s = 0;
    _hsv.v = 0;

    setBackground(ControlUtils::addSpriteToTargetWithPosAndAnchor("menuColourPanelBackground.png", spriteSheet,
                                                                  Vec2::ZERO, Vec2(0.5f, 0.5f)));
    if (!_background) {
        return false;
    }
    // The background is anchored at its centre, so this is its lower-left corner; for a 200 by 200
    // background at the origin it is (-100, -100), putting the ring at (-92, -92) and the disc at
    // (-72, -72).
    Vec2 backgroundPointZero =
        _background->getPosition() -
        Vec2(_background->getContentSize().width / 2, _background->getContentSize().height / 2);

    float hueShift = 8;
    float colourShift = 28;
    // Autoreleased here and kept by the retaining setters, so they go with the panel.
    setHuePicker(ControlHuePicker::create(spriteSheet,
                                          Vec2(backgroundPointZero.x + hueShift, backgroundPointZero.y + hueShift)));
    setcolourPicker(ControlSaturationBrightnessPicker::create(
        spriteSheet, Vec2(backgroundPointZero.x + colourShift, backgroundPointZero.y + colourShift)));
    // If either picker could not be built, init fails.
    if (!_huePicker || !_colourPicker) {
        return false;
    }
    _huePicker->addOwnerActionForControlEvents(
        this, KILN_CONTROL_SELECTOR(ControlColourPicker::hueSliderValueChanged), EventType::VALUE_CHANGED);
    _colourPicker->addOwnerActionForControlEvents(
        this, KILN_CONTROL_SELECTOR(ControlColourPicker::colourSliderValueChanged), EventType::VALUE_CHANGED);

    // Places both pickers' markers to match the zero HSV before they are added as children.
    updateHueAndControlPicker();
    addChild(_huePicker);
    addChild(_colourPicker);
    // The panel is exactly as large as its background sprite.
    setContentSize(_background->getContentSize());
    return true;
}

void ControlColourPicker::setcolourPicker(ControlSaturationBrightnessPicker* picker) {
    assignRetained(_colourPicker, picker);
}
void ControlColourPicker::setHuePicker(ControlHuePicker* picker) { assignRetained(_huePicker, picker); }
void ControlColourPicker::setBackground(Sprite* sprite) { assignRetained(_background, sprite); }

// Stores the colour on the node first, then derives HSV from it and moves the ring, the disc and
// the disc's dragger to match.
void ControlColourPicker::setColor(const Color3B& color) {
    Control::setColor(color);
    RGBA rgba;
    rgba.r = color.r / 255.0f;
    rgba.g = color.g / 255.0f;
    rgba.b = color.b / 255.0f;
    rgba.a = 1.0f;
    HSV hsv = ControlUtils::HSVfromRGB(rgba);
    // Without a hue picker the hue from the conversion is stored as it is.
    if (hsv.h < 0 && _huePicker) {
        // Black and greys have no hue: the ring keeps the one it shows.
        hsv.h = _huePicker->getHue();
    }
    _hsv = hsv;
    updateHueAndControlPicker();
}

// Passes the enabled state down to both pickers.
void ControlColourPicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_huePicker) {
        _huePicker->setEnabled(enabled);
    }
    if (_colourPicker) {
        _colourPicker->setEnabled(enabled);
    }
}

// Unlike updateHueAndControlPicker it has no null check and leaves the dragger alone, so it needs
// both pickers to exist.
void ControlColourPicker::updateControlPicker() {
    _huePicker->setHue(static_cast<float>(_hsv.h));
    _colourPicker->updateWithHSV(_hsv);
}

void ControlColourPicker::updateHueAndControlPicker() {
    if (!_huePicker || !_colourPicker) {
        return;
    }
    _huePicker->setHue(static_cast<float>(_hsv.h));
    _colourPicker->updateWithHSV(_hsv);
    _colourPicker->updateDraggerWithHSV(_hsv);
}

// Scripts call these two with any sender: only a picker of the right kind counts.
void ControlColourPicker::hueSliderValueChanged(Ref* sender, Control::EventType) {
    // A new hue recolours the node from the full HSV, notifies listeners, and only then redraws
    // the disc for the new hue.
    auto* picker = dynamic_cast<ControlHuePicker*>(sender);
    if (!picker) {
        kiln::log("ControlColourPicker::hueSliderValueChanged: the sender is not a hue picker");
        return;
    }
    _hsv.h = picker->getHue();
    Control::setColor(toColor3B(ControlUtils::RGBfromHSV(_hsv)));
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
    updateControlPicker();
}

// Only saturation and brightness change here, so the hue ring is left as it is.
void ControlColourPicker::colourSliderValueChanged(Ref* sender, Control::EventType) {
    auto* picker = dynamic_cast<ControlSaturationBrightnessPicker*>(sender);
    if (!picker) {
        kiln::log("ControlColourPicker::colourSliderValueChanged: the sender is not a saturation-brightness picker");
        return;
    }
    _hsv.s = picker->getSaturation();
    _hsv.v = picker->getBrightness();
    Control::setColor(toColor3B(ControlUtils::RGBfromHSV(_hsv)));
    sendActionsForControlEvents(EventType::VALUE_CHANGED);
}

} // namespace kiln::extension
