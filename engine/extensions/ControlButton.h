/*
 * Declares a push button whose look is kept per control state: four tables keyed by the state as
 * an int hold titles, title colours, title label nodes and nine-slice backgrounds, while the
 * current-title, current-colour, label and background fields hold what is shown now. Buttons are
 * built through the static create overloads, each paired with an init variant, and the protected
 * constructor and destructor keep outside code from building or deleting one any other way. The
 * touch handlers drive the pushed state, and the zoom fields and the action tag belong to the
 * press animation.
 */
#pragma once

#include <string>
#include <unordered_map>

#include "core/Map.h"
#include "extensions/Control.h"

namespace kiln {
class SpriteFrame;
namespace ui {
class Scale9Sprite;
}
}

namespace kiln::extension {

// A push button: per-state titles, title colours, title labels and nine-slice
// backgrounds; it sizes itself around its title or to a preferred size and
// grows while pressed.
class ControlButton : public Control {
public:
    // Builds a button with no title or background given; the other overloads match the init
    // variants below.
    static ControlButton* create();
    static ControlButton* create(Node* label, ui::Scale9Sprite* backgroundSprite);
    static ControlButton* create(const std::string& title, const std::string& fontName, float fontSize);
    static ControlButton* create(ui::Scale9Sprite* sprite);

    bool init() override;
    // Takes a title label node and a background; the other init variants take only a background,
    // or a title string with a font name and size.
    virtual bool initWithLabelAndBackgroundSprite(Node* label, ui::Scale9Sprite* backgroundSprite);
    virtual bool initWithBackgroundSprite(ui::Scale9Sprite* sprite);
    virtual bool initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                     float fontSize);

    void needsLayout() override;
    void setEnabled(bool enabled) override;
    void setSelected(bool enabled) override;
    void setHighlighted(bool enabled) override;

    // Looks up the title for one state in the title table; the other per-state getters and setters
    // work on their own table in the same way.
    virtual std::string getTitleForState(State state);
    virtual void setTitleForState(const std::string& title, State state);
    virtual Color3B getTitleColorForState(State state) const;
    virtual void setTitleColorForState(const Color3B& color, State state);
    virtual Node* getTitleLabelForState(State state);
    virtual void setTitleLabelForState(Node* label, State state);
    virtual void setTitleTTFForState(const std::string& fontName, State state);
    virtual const std::string& getTitleTTFForState(State state);
    virtual void setTitleTTFSizeForState(float size, State state);
    virtual float getTitleTTFSizeForState(State state);
    virtual void setTitleBMFontForState(const std::string& fntFile, State state);
    virtual const std::string& getTitleBMFontForState(State state);
    virtual ui::Scale9Sprite* getBackgroundSpriteForState(State state);
    virtual void setBackgroundSpriteForState(ui::Scale9Sprite* sprite, State state);
    virtual void setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state);
    // Horizontal margin comes first here, while the getters below return the vertical one first.
    virtual void setMargins(int marginH, int marginV);

    virtual const Color3B& getCurrentTitleColor() const { return _currentTitleColor; }
    const std::string& getCurrentTitle() const { return _currentTitle; }
    virtual Node* getTitleLabel() const { return _titleLabel; }
    virtual void setTitleLabel(Node* label);
    virtual ui::Scale9Sprite* getBackgroundSprite() const { return _backgroundSprite; }
    virtual void setBackgroundSprite(ui::Scale9Sprite* sprite);
    virtual const Size& getPreferredSize() const { return _preferredSize; }
    virtual void setPreferredSize(const Size& size);
    virtual bool getZoomOnTouchDown() const { return _zoomOnTouchDown; }
    virtual void setZoomOnTouchDown(bool on) { _zoomOnTouchDown = on; }
    virtual float getScaleRatio() const { return _scaleRatio; }
    virtual void setScaleRatio(float ratio) { _scaleRatio = ratio; }
    virtual const Vec2& getLabelAnchorPoint() const { return _labelAnchorPoint; }
    virtual void setLabelAnchorPoint(const Vec2& labelAnchorPoint);
    virtual int getVerticalMargin() const { return _marginV; }
    // Returns the horizontal margin, _marginH, despite its name.
    virtual int getHorizontalOrigin() const { return _marginH; }
    void setAdjustBackgroundImage(bool adjustBackgroundImage);
    bool doesAdjustBackgroundImage() const { return _doesAdjustBackgroundImage; }
    bool isPushed() const { return _isPushed; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    void setOpacity(uint8_t opacity) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void setColor(const Color3B& color) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

    // Tag of the zoom action run while pressing and releasing.
    static constexpr int kZoomActionTag = static_cast<int>(0xCCCB0001);

protected:
    // Protected, so buttons are made only through create or by subclasses.
    ControlButton();
    // Protected, so a button cannot live on the stack or be deleted by outside code.
    ~ControlButton() override;

    // Takes a freshly allocated button and the init call to run on it; each create overload routes
    // through it.
    template <typename Init>
    static ControlButton* finish(ControlButton* button, Init init);

    // True while a touch that began on the button is held; read through isPushed.
    bool _isPushed = false;
    bool _parentInited = false;
    bool _doesAdjustBackgroundImage = false;
    std::string _currentTitle;
    // Colour of the title for the current state, white until a state colour is applied.
    Color3B _currentTitleColor = Color3B::WHITE;
    Node* _titleLabel = nullptr;
    ui::Scale9Sprite* _backgroundSprite = nullptr;
    // Preferred size of the button, returned by reference from getPreferredSize.
    Size _preferredSize;
    bool _zoomOnTouchDown = false;
    // Factor used for the press zoom, 1 by default, so unscaled until set.
    float _scaleRatio = 1.0f;
    Vec2 _labelAnchorPoint;
    // Keyed by the state cast to int; a state with no entry has no title of its own.
    std::unordered_map<int, std::string> _titleDispatchTable;
    std::unordered_map<int, Color3B> _titleColorDispatchTable;
    // Label nodes per state, held in the engine's Map type rather than a standard map.
    Map<int, Node*> _titleLabelDispatchTable;
    Map<int, ui::Scale9Sprite*> _backgroundSpriteDispatchTable;
    // Default margins: 2 vertical, 8 horizontal.
    int _marginV = 2;
    int _marginH = 8;
};

} // namespace kiln::extension
