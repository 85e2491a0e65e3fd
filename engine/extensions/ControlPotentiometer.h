#pragma once

#include "extensions/Control.h"

namespace kiln {
class ProgressTimer;
class Sprite;
}

namespace kiln::extension {

// A rotary knob: a track, a progress timer filling with the value and a thumb
// turning with it; one full turn of the finger covers the whole range.
class ControlPotentiometer : public Control {
public:
    // Scripts construct with `new` and initialise themselves.
    ControlPotentiometer() = default;

    static ControlPotentiometer* create(const char* backgroundFile, const char* progressFile,
                                        const char* thumbFile);
    bool initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite, ProgressTimer* progressTimer,
                                                       Sprite* thumbSprite);

    void setValue(float value);
    float getValue() const { return _value; }
    void setMinimumValue(float minimumValue);
    float getMinimumValue() const { return _minimumValue; }
    void setMaximumValue(float maximumValue);
    float getMaximumValue() const { return _maximumValue; }

    void setEnabled(bool enabled) override;
    bool isTouchInside(Touch* touch) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    // A cancelled turn ends as a lift does.
    void onTouchCancelled(Touch* touch, Event* event) override;

    void potentiometerBegan(Vec2 location);
    void potentiometerMoved(Vec2 location);
    void potentiometerEnded(Vec2 location);
    float distanceBetweenPointAndPoint(Vec2 point1, Vec2 point2);
    float angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(Vec2 beginLineA, Vec2 endLineA,
                                                                            Vec2 beginLineB, Vec2 endLineB);

    virtual Sprite* getThumbSprite() const { return _thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual ProgressTimer* getProgressTimer() const { return _progressTimer; }
    virtual void setProgressTimer(ProgressTimer* timer);
    virtual const Vec2& getPreviousLocation() const { return _previousLocation; }
    virtual void setPreviousLocation(const Vec2& location) { _previousLocation = location; }

protected:
    ~ControlPotentiometer() override;

    // Places the timer and the thumb for the value, without an event.
    void showValue();

    float _value = 0;
    float _minimumValue = 0;
    float _maximumValue = 0;
    Sprite* _thumbSprite = nullptr;
    ProgressTimer* _progressTimer = nullptr;
    Vec2 _previousLocation;
};

} // namespace kiln::extension
