/*
 * Declares the colour panel: HSV state, the hue ring, the saturation-brightness disc and the
 * background sprite, each held through a retaining setter, plus the two callbacks the pickers
 * invoke when their value changes. The sprite sheet paths are the constants init loads, and the
 * panel itself never claims a touch.
 */
#pragma once

#include "extensions/Control.h"
#include "extensions/ControlUtils.h"

namespace kiln {
class Sprite;
}

namespace kiln::extension {

class ControlHuePicker;
class ControlSaturationBrightnessPicker;

// The colour panel: a hue ring and a saturation-brightness disc; the chosen
// colour is kept as HSV and shown as the node colour.
class ControlColourPicker : public Control {
public:
    // Scripts construct with `new` and initialise themselves.
    ControlColourPicker() = default;

    static ControlColourPicker* create();
    bool init() override;

    void setColor(const Color3B& colorValue) override;
    void setEnabled(bool enabled) override;
    // Always false, so a touch on the panel's own area is never taken by the panel.
    bool onTouchBegan(Touch* touch, Event* event) override { return false; }

    void hueSliderValueChanged(Ref* sender, Control::EventType controlEvent);
    void colourSliderValueChanged(Ref* sender, Control::EventType controlEvent);

    virtual ControlSaturationBrightnessPicker* getcolourPicker() const { return _colourPicker; }
    virtual void setcolourPicker(ControlSaturationBrightnessPicker* picker);
    virtual ControlHuePicker* getHuePicker() const { return _huePicker; }
    virtual void setHuePicker(ControlHuePicker* picker);
    virtual Sprite* getBackground() const { return _background; }
    virtual void setBackground(Sprite* sprite);

    // The colour as last set or picked, in HSV.
    const HSV& getHSV() const { return _hsv; }

    // Frame list and image of the sheet all panel sprites come from.
    static constexpr const char* kSpriteSheetPlist = "extensions/CCControlColourPickerSpriteSheet.plist";
    static constexpr const char* kSpriteSheetImage = "extensions/CCControlColourPickerSpriteSheet.png";

protected:
    // Protected, so outside code cannot delete a panel directly.
    ~ControlColourPicker() override;

    void updateControlPicker();
    void updateHueAndControlPicker();

    HSV _hsv;
    // Null until init or the setter assigns it; the update methods check these before use.
    ControlSaturationBrightnessPicker* _colourPicker = nullptr;
    ControlHuePicker* _huePicker = nullptr;
    Sprite* _background = nullptr;
};

} // namespace kiln::extension
