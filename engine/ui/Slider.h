/*
 * Declares the Slider widget: a bar, a progress image cut to the value and a three-state ball,
 * each reachable through a getter. It also declares the stored file names, texture types and cap
 * insets that cloning replays, and the two dirty flags that defer fitting to adaptRenderers.
 */
#pragma once

#include <functional>
#include <string>

#include "ui/Widget.h"

namespace kiln {
class Sprite;
}

namespace kiln::ui {

class Scale9Sprite;

// A horizontal slider: a bar, a progress image up to the value and a ball at
// the value, an integer percentage set by dragging the ball.
class Slider : public Widget {
public:
    // The single event is passed as the enum to the typed callback and as the integer 0 to the
    // untyped one.
    enum class EventType { ON_PERCENTAGE_CHANGED = 0 };
    using ccSliderCallback = std::function<void(Ref*, EventType)>;

    // Instances come only from create, since the constructor is protected.
    static Slider* create();
    static Ref* createInstance();

    void loadBarTexture(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    void loadProgressBarTexture(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    // All three ball images use the one texture type given.
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                              TextureResType texType = TextureResType::LOCAL);
    void loadSlidBallTextureNormal(const std::string& normal, TextureResType texType = TextureResType::LOCAL);
    void loadSlidBallTexturePressed(const std::string& pressed, TextureResType texType = TextureResType::LOCAL);
    void loadSlidBallTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::LOCAL);

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsBarRenderer(const Rect& capInsets);
    const Rect& getCapInsetsBarRenderer() const { return _capInsetsBarRenderer; }
    // The misspelled names are the ones scripts and editor files use.
    void setCapInsetProgressBarRebderer(const Rect& capInsets);
    const Rect& getCapInsetsProgressBarRebderer() const { return _capInsetsProgressBarRenderer; }

    // Values are clamped to 0 through 100 before being stored.
    void setPercent(int percent);
    int getPercent() const { return _percent; }
    // Replaces any listener set before.
    void addEventListener(const ccSliderCallback& callback);

    // The renderers are protected children; after a script removes one, a new one takes its place,
    // so a pointer kept from before no longer names the renderer in use.
    Scale9Sprite* getBarRenderer() const { return _barRenderer; }
    Scale9Sprite* getProgressBarRenderer() const { return _progressBarRenderer; }
    Node* getSlidBallRenderer() const { return _slidBallRenderer; }
    Sprite* getSlidBallNormalRenderer() const { return _slidBallNormalRenderer; }
    Sprite* getSlidBallPressedRenderer() const { return _slidBallPressedRenderer; }
    Sprite* getSlidBallDisabledRenderer() const { return _slidBallDisabledRenderer; }

    bool onTouchBegan(Touch* touch, Event* unusedEvent) override;
    void onTouchMoved(Touch* touch, Event* unusedEvent) override;
    void onTouchEnded(Touch* touch, Event* unusedEvent) override;
    void onTouchCancelled(Touch* touch, Event* unusedEvent) override;
    // Only the normal ball sprite's box counts as a hit.
    bool hitTest(const Vec2& pt) override;
    // Ignoring size is refused while scale-9 is on.
    void ignoreContentAdaptWithSize(bool ignore) override;
    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    std::string getDescription() const override;
    bool init() override;

protected:
    Slider();
    ~Slider() override;

    void initRenderer() override;
    // Fresh renderers, added as parts.
    void makeBarRenderer();
    void makeProgressBarRenderer();
    void makeBallRenderer();
    void onProtectedChildRemoved(Node* child) override;
    // Takes an x in widget space and returns a percentage limited to -1000 through 1000, or 0
    // while the bar has no length.
    float getPercentWithBallPos(float location) const;
    void percentChangedEvent();
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    void barRendererScaleChangedWithSize();
    void progressBarRendererScaleChangedWithSize();
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    Scale9Sprite* _barRenderer = nullptr;
    Scale9Sprite* _progressBarRenderer = nullptr;
    // Full size of the progress image, the reference for the crop in setPercent; zero until an
    // image is loaded.
    Size _progressBarTextureSize;
    Sprite* _slidBallNormalRenderer = nullptr;
    Sprite* _slidBallPressedRenderer = nullptr;
    Sprite* _slidBallDisabledRenderer = nullptr;
    Node* _slidBallRenderer = nullptr;
    // Widget width as of the last bar fit; 0 until then.
    float _barLength = 0.0f;
    // Always 0 through 100, because setPercent is its only writer.
    int _percent = 0;
    bool _scale9Enabled = false;
    // Ignore-size setting remembered across scale-9 switches.
    bool _prevIgnoreSize = true;
    // Names of the loaded images, replayed by copySpecialProperties; an empty name means none is
    // loaded.
    std::string _textureFile;
    std::string _progressBarTextureFile;
    std::string _slidBallNormalTextureFile;
    std::string _slidBallPressedTextureFile;
    std::string _slidBallDisabledTextureFile;
    Rect _capInsetsBarRenderer;
    Rect _capInsetsProgressBarRenderer;
    ccSliderCallback _eventCallback;
    TextureResType _barTexType = TextureResType::LOCAL;
    TextureResType _progressBarTexType = TextureResType::LOCAL;
    TextureResType _ballNTexType = TextureResType::LOCAL;
    TextureResType _ballPTexType = TextureResType::LOCAL;
    TextureResType _ballDTexType = TextureResType::LOCAL;
    // Both flags start true so the first adaptRenderers fits both bars.
    bool _barRendererAdaptDirty = true;
    bool _progressBarRendererDirty = true;
};

} // namespace kiln::ui
