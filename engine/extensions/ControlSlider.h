/*
 * Declares ControlSlider, a Control whose four create overloads end in the four-sprite
 * initWithSprites. It keeps two ranges: values are clamped to minimum..maximum, while touches map
 * only into the allowed range. Sprites are held through setters and released by the protected
 * destructor, so instances are reference counted rather than deleted directly.
 */
#pragma once

#include <string>

#include "extensions/Control.h"

namespace kiln {
// Only Sprite pointers appear here, so a forward declaration is enough.
class Sprite;
}

namespace kiln::extension {

// A horizontal slider: background track, progress bar cropped at the thumb,
// a thumb and a second thumb shown while dragging.
class ControlSlider : public Control {
public:
    // Scripts construct with `new` and initialise themselves.
    ControlSlider() = default;

    // The file-name overloads load each sprite and forward to the sprite overloads.
    static ControlSlider* create(const char* bgFile, const char* progressFile, const char* thumbFile);
    static ControlSlider* create(const char* bgFile, const char* progressFile, const char* thumbFile,
                                 const char* selectedThumbSpriteFile);
    // Without a selected thumb sprite, init makes a gray copy of the thumb.
    static ControlSlider* create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite);
    static ControlSlider* create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                 Sprite* selectedThumbSprite);

    virtual bool initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite);
    virtual bool initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                 Sprite* selectedThumbSprite);

    virtual void setMaximumValue(float val);
    virtual void setValue(float val);
    virtual void setMinimumValue(float val);
    virtual float getValue() const { return _value; }
    virtual float getMinimumValue() const { return _minimumValue; }
    virtual float getMaximumValue() const { return _maximumValue; }
    virtual float getMinimumAllowedValue() const { return _minimumAllowedValue; }
    // These are plain setters: they neither re-clamp the value nor check against the value range,
    // and setMinimumValue and setMaximumValue overwrite them.
    virtual void setMinimumAllowedValue(float val) { _minimumAllowedValue = val; }
    virtual float getMaximumAllowedValue() const { return _maximumAllowedValue; }
    virtual void setMaximumAllowedValue(float val) { _maximumAllowedValue = val; }

    virtual Sprite* getThumbSprite() const { return _thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual Sprite* getSelectedThumbSprite() const { return _selectedThumbSprite; }
    virtual void setSelectedThumbSprite(Sprite* sprite);
    virtual Sprite* getProgressSprite() const { return _progressSprite; }
    virtual void setProgressSprite(Sprite* sprite);
    virtual Sprite* getBackgroundSprite() const { return _backgroundSprite; }
    virtual void setBackgroundSprite(Sprite* sprite);

    void setEnabled(bool enabled) override;
    void needsLayout() override;
    bool isTouchInside(Touch* touch) override;
    // Returns the touch in this node's space, with x clamped to the background width.
    Vec2 locationFromTouch(Touch* touch);

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    // A cancelled slide ends as a lift at the thumb's place would.
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    ~ControlSlider() override;

    // These are the drag steps called by the touch handlers; sliderEnded ignores its location.
    void sliderBegan(Vec2 location);
    void sliderMoved(Vec2 location);
    void sliderEnded(Vec2 location);
    float valueForLocation(Vec2 location);

    float _value = 0;
    float _minimumValue = 0;
    float _maximumValue = 0;
    // A band inside the value range that limits only values reached by touch.
    float _minimumAllowedValue = 0;
    float _maximumAllowedValue = 0;
    Sprite* _thumbSprite = nullptr;
    Sprite* _selectedThumbSprite = nullptr;
    Sprite* _progressSprite = nullptr;
    Sprite* _backgroundSprite = nullptr;
};

} // namespace kiln::extension
