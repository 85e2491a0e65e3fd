#pragma once

#include <string>

#include "ui/Widget.h"

namespace kiln::ui {

class Scale9Sprite;

// A widget showing one image stretched to its size, optionally nine-sliced.
class ImageView : public Widget {
public:
    static ImageView* create();
    static ImageView* create(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);
    static Ref* createInstance();

    void loadTexture(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    void setTextureRect(const Rect& rect);
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    // The file or frame name last loaded successfully.
    const std::string& getTextureFile() const { return _textureFile; }

    void ignoreContentAdaptWithSize(bool ignore) override;
    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    void setGLProgramState(GLProgramState* glProgramState) override;
    std::string getDescription() const override;
    bool init() override;
    virtual bool init(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);

protected:
    ImageView();
    ~ImageView() override;

    void initRenderer() override;
    void onProtectedChildRemoved(Node* child) override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    void imageTextureScaleChangedWithSize();
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    Rect _capInsets;
    Scale9Sprite* _imageRenderer = nullptr;
    std::string _textureFile;
    TextureResType _imageTexType = TextureResType::LOCAL;
    Size _imageTextureSize;
    bool _imageRendererAdaptDirty = true;
};

// Loads a file or frame into a nine-slice renderer; false (with a log line
// naming the owner) when nothing could be loaded, the renderer then unchanged.
bool loadIntoScale9(Scale9Sprite* renderer, const std::string& name, Widget::TextureResType type,
                    const char* owner);
// Nine-slice mode makes a widget size itself: switching it on turns ignoring
// the size off (the earlier setting kept in `prevIgnoreSize`), switching it
// off gives the earlier setting back.
void keepIgnoreSizeAcrossScale9(Widget* widget, bool scale9Enabled, bool& prevIgnoreSize);
// Scales `renderer` so that its image of `textureSize` fills `contentSize`;
// an image of no area leaves it at scale 1 and answers false.
bool stretchToSize(Node* renderer, const Size& textureSize, const Size& contentSize);

} // namespace kiln::ui
