/*
 * Declares the hue ring picker: hue in degrees and as a fraction of a full turn, the ring and
 * marker sprites held through retaining setters, and the start position marking the ring's
 * lower-left corner. Touch begin and move are handled here.
 */
#pragma once

#include "extensions/Control.h"

namespace kiln {
class Sprite;
}

namespace kiln::extension {

// A ring on which a marker chooses the hue.
class ControlHuePicker : public Control {
public:
    // Scripts construct with `new` and initialise themselves.
    ControlHuePicker() = default;

    static ControlHuePicker* create(Node* target, Vec2 pos);
    virtual bool initWithTargetAndPos(Node* target, Vec2 pos);

    // Hue in degrees, from 0 to 360 when set by touch.
    virtual float getHue() const { return _hue; }
    virtual void setHue(float value);
    virtual float getHuePercentage() const { return _huePercentage; }
    virtual void setHuePercentage(float value);
    virtual Sprite* getBackground() const { return _background; }
    virtual void setBackground(Sprite* sprite);
    virtual Sprite* getSlider() const { return _slider; }
    virtual void setSlider(Sprite* sprite);
    virtual const Vec2& getStartPos() const { return _startPos; }

    void setEnabled(bool enabled) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;

protected:
    // Protected, so outside code cannot delete the picker directly.
    ~ControlHuePicker() override;

    void updateSliderPosition(Vec2 location);
    bool checkSliderPosition(Vec2 location);

    float _hue = 0;
    float _huePercentage = 0;
    Sprite* _background = nullptr;
    Sprite* _slider = nullptr;
    // Position given at init, which is the ring's lower-left corner; marker placement measures
    // from it.
    Vec2 _startPos;
};

} // namespace kiln::extension
