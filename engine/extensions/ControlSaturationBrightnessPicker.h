#pragma once

#include "extensions/Control.h"
#include "extensions/ControlUtils.h"

namespace kiln {
class Sprite;
}

namespace kiln::extension {

// A disc tinted with the hue, on which a marker chooses saturation (left to
// right: high to low) and brightness (bottom to top: low to high).
class ControlSaturationBrightnessPicker : public Control {
public:
    // Scripts construct with `new` and initialise themselves.
    ControlSaturationBrightnessPicker() = default;

    static ControlSaturationBrightnessPicker* create(Node* target, Vec2 pos);

    virtual float getSaturation() const { return _saturation; }
    virtual float getBrightness() const { return _brightness; }
    virtual Sprite* getBackground() const { return _background; }
    virtual Sprite* getOverlay() const { return _overlay; }
    virtual Sprite* getShadow() const { return _shadow; }
    virtual Sprite* getSlider() const { return _slider; }
    virtual const Vec2& getStartPos() const { return _startPos; }
    virtual bool initWithTargetAndPos(Node* target, Vec2 pos);
    virtual void updateWithHSV(HSV hsv);
    virtual void updateDraggerWithHSV(HSV hsv);

    void setEnabled(bool enabled) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;

protected:
    ~ControlSaturationBrightnessPicker() override;

    void updateSliderPosition(Vec2 sliderPosition);
    bool checkSliderPosition(Vec2 location);

    float _saturation = 0;
    float _brightness = 0;
    Sprite* _background = nullptr;
    Sprite* _overlay = nullptr;
    Sprite* _shadow = nullptr;
    Sprite* _slider = nullptr;
    Vec2 _startPos;
    int _boxPos = 0;
    int _boxSize = 0;
};

} // namespace kiln::extension
