#pragma once

#include <string>

#include "ui/Widget.h"

namespace kiln::ui {

class Scale9Sprite;

// A horizontal progress bar: the visible part of its image is a percentage
// of the full length, growing from the left or from the right.
class LoadingBar : public Widget {
public:
    enum class Direction { LEFT = 0, RIGHT };

    static LoadingBar* create();
    static LoadingBar* create(const std::string& textureName, float percentage = 0);
    static LoadingBar* create(const std::string& textureName, TextureResType texType, float percentage = 0);
    static Ref* createInstance();

    void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    void loadTexture(const std::string& texture, TextureResType texType = TextureResType::LOCAL);
    void setPercent(float percent);
    float getPercent() const { return _percent; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }

    void ignoreContentAdaptWithSize(bool ignore) override;
    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    std::string getDescription() const override;

protected:
    LoadingBar();
    ~LoadingBar() override;

    void initRenderer() override;
    void onProtectedChildRemoved(Node* child) override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    void barRendererScaleChangedWithSize();
    // Anchors the bar at the end it fills from and, unless nine-sliced,
    // mirrors it for the right; false, changing nothing, for a direction it
    // does not know.
    bool orientBarRenderer();
    void setScale9Scale();
    void updateProgressBar();
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    Direction _direction = Direction::LEFT;
    float _percent = 100.0f;
    float _totalLength = 0.0f;
    Scale9Sprite* _barRenderer = nullptr;
    TextureResType _renderBarTexType = TextureResType::LOCAL;
    Size _barRendererTextureSize;
    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    Rect _capInsets;
    std::string _textureFile;
    bool _barRendererAdaptDirty = true;
};

} // namespace kiln::ui
