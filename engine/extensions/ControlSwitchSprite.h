/*
 * Declares the sprite that draws a switch's strip and receives its tweens. It holds the slider
 * position with its two limits, the mask texture, the on, off and thumb sprites, the optional
 * labels, and the clipping node with its stencil. Construction is protected, so instances come
 * from create, which runs initWithMaskSprite.
 */
#pragma once

#include "actions/ActionTween.h"
#include "scene/Sprite.h"

namespace kiln {
class ClippingNode;
class Label;
class Texture2D;
}

namespace kiln::extension {

// The look of a switch: an on image, a thumb and an off image side by side,
// seen through a mask, sliding between the on and the off position.
class ControlSwitchSprite : public Sprite, public ActionTweenDelegate {
public:
    static ControlSwitchSprite* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                       Sprite* thumbSprite, Label* onLabel, Label* offLabel);
    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                            Label* onLabel, Label* offLabel);

    void needsLayout();
    // Clamps to the limits and lays the strip out again; getSliderXPosition returns the clamped
    // value.
    void setSliderXPosition(float sliderXPosition);
    float getSliderXPosition() const { return _sliderXPosition; }
    float onSideWidth() const;
    float offSideWidth() const;

    // From ActionTweenDelegate: the value of a running tween arrives here.
    void updateTweenAction(float value, const std::string& key) override;

    virtual float getOnPosition() const { return _onPosition; }
    // Changing a limit neither re-clamps nor lays out the current slider position again.
    virtual void setOnPosition(float position) { _onPosition = position; }
    virtual float getOffPosition() const { return _offPosition; }
    virtual void setOffPosition(float position) { _offPosition = position; }
    virtual Texture2D* getMaskTexture() const { return _maskTexture; }
    // Retains the new texture through assignRetained.
    virtual void setMaskTexture(Texture2D* texture);
    virtual unsigned int getTextureLocation() const { return _textureLocation; }
    virtual void setTextureLocation(unsigned int location) { _textureLocation = location; }
    virtual unsigned int getMaskLocation() const { return _maskLocation; }
    virtual void setMaskLocation(unsigned int location) { _maskLocation = location; }
    virtual Sprite* getOnSprite() const { return _onSprite; }
    virtual void setOnSprite(Sprite* sprite);
    virtual Sprite* getOffSprite() const { return _offSprite; }
    virtual void setOffSprite(Sprite* sprite);
    virtual Sprite* getThumbSprite() const { return _thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual Label* getOnLabel() const { return _onLabel; }
    virtual void setOnLabel(Label* label);
    virtual Label* getOffLabel() const { return _offLabel; }
    virtual void setOffLabel(Label* label);

    // The clipper is held without its own retain; it stays alive as this sprite's child.
    ClippingNode* getClipper() const { return _clipper; }

protected:
    ControlSwitchSprite() = default;
    ~ControlSwitchSprite() override;

    // Measured in this sprite's space: 0 is the on position and the off position is negative.
    float _sliderXPosition = 0;
    float _onPosition = 0;
    float _offPosition = 0;
    Texture2D* _maskTexture = nullptr;
    unsigned int _textureLocation = 0;
    unsigned int _maskLocation = 0;
    Sprite* _onSprite = nullptr;
    Sprite* _offSprite = nullptr;
    Sprite* _thumbSprite = nullptr;
    Label* _onLabel = nullptr;
    Label* _offLabel = nullptr;
    Sprite* _clipperStencil = nullptr;
    ClippingNode* _clipper = nullptr;
};

} // namespace kiln::extension
