/*
 * Declares the check box widget, which holds five sprites: one per background state plus a normal
 * and a disabled cross. Each sprite is paired with an image name, a texture type and an
 * adapt-dirty flag. Loading an image stores its name and type, and fitting to the widget's size
 * waits for adaptRenderers. Every completed tap flips the selection and fires a typed callback
 * plus the widget's int-based one. The constructor and destructor are protected, so instances come
 * from the static create functions.
 */
#pragma once

#include <functional>
#include <string>

#include "ui/Widget.h"

namespace kiln {
// Sprite lives in the outer kiln namespace; this header only holds pointers to it.
class Sprite;
}

namespace kiln::ui {

// A box with a cross on top that shows while selected; every completed tap
// toggles the selection and reports it.
class CheckBox : public Widget {
public:
    // The int-based widget callback receives these values cast to int.
    enum class EventType { SELECTED = 0, UNSELECTED };
    using ccCheckBoxCallback = std::function<void(Ref*, EventType)>;

    static CheckBox* create();
    static CheckBox* create(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    static Ref* createInstance();

    // One texture type applies to all five images; only that last parameter has a default.
    void loadTextures(const std::string& backGround, const std::string& backGroundSelected, const std::string& cross,
                      const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                      TextureResType texType = TextureResType::LOCAL);
    void loadTextureBackGround(const std::string& backGround, TextureResType type = TextureResType::LOCAL);
    void loadTextureBackGroundSelected(const std::string& backGroundSelected,
                                       TextureResType texType = TextureResType::LOCAL);
    void loadTextureFrontCross(const std::string& crossTextureName, TextureResType texType = TextureResType::LOCAL);
    void loadTextureBackGroundDisabled(const std::string& backGroundDisabled,
                                       TextureResType texType = TextureResType::LOCAL);
    void loadTextureFrontCrossDisabled(const std::string& frontCrossDisabled,
                                       TextureResType texType = TextureResType::LOCAL);

    bool isSelected() const { return _isSelected; }
    void setSelected(bool selected);
    // Only one typed listener is kept; each call replaces it.
    void addEventListener(const ccCheckBoxCallback& callback);

    // These pointers can go stale: when one of the sprites is removed from the box, a new sprite
    // takes its member, so fetch them again after removals.
    Sprite* getBackGroundRenderer() const { return _backGroundBoxRenderer; }
    Sprite* getBackGroundSelectedRenderer() const { return _backGroundSelectedBoxRenderer; }
    Sprite* getFrontCrossRenderer() const { return _frontCrossRenderer; }
    Sprite* getBackGroundDisabledRenderer() const { return _backGroundBoxDisabledRenderer; }
    Sprite* getFrontCrossDisabledRenderer() const { return _frontCrossDisabledRenderer; }

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    std::string getDescription() const override;
    // Both init overloads reset the selection to false, overriding the member default.
    bool init() override;
    virtual bool init(const std::string& backGround, const std::string& backGroundSelected, const std::string& cross,
                      const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                      TextureResType texType = TextureResType::LOCAL);

protected:
    CheckBox();
    ~CheckBox() override;

    void initRenderer() override;
    void onProtectedChildRemoved(Node* child) override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void releaseUpEvent() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    // Scales one sprite to the content size, or to 1 when size is ignored, and centers it.
    void fitRenderer(Sprite* renderer);
    void selectedEvent();
    void unSelectedEvent();
    void fireEvent(EventType type);
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    Sprite* _backGroundBoxRenderer = nullptr;
    Sprite* _backGroundSelectedBoxRenderer = nullptr;
    Sprite* _frontCrossRenderer = nullptr;
    Sprite* _backGroundBoxDisabledRenderer = nullptr;
    Sprite* _frontCrossDisabledRenderer = nullptr;
    // Starts true, yet init sets it false; setSelected only acts on a change, so this default is
    // what makes that call take effect.
    bool _isSelected = true;
    // Typed listener, called before the widget's int-based one.
    ccCheckBoxCallback _checkBoxEventCallback;
    // Each type is stored beside its file name; a load is skipped only when both match.
    TextureResType _backGroundTexType = TextureResType::LOCAL;
    TextureResType _backGroundSelectedTexType = TextureResType::LOCAL;
    TextureResType _frontCrossTexType = TextureResType::LOCAL;
    TextureResType _backGroundDisabledTexType = TextureResType::LOCAL;
    TextureResType _frontCrossDisabledTexType = TextureResType::LOCAL;
    // Empty until an image loads, and cleared again if its sprite is removed.
    std::string _backGroundFileName;
    std::string _backGroundSelectedFileName;
    std::string _frontCrossFileName;
    std::string _backGroundDisabledFileName;
    std::string _frontCrossDisabledFileName;
    // Start true so the first adaptRenderers pass fits every sprite.
    bool _backGroundBoxRendererAdaptDirty = true;
    bool _backGroundSelectedBoxRendererAdaptDirty = true;
    bool _frontCrossRendererAdaptDirty = true;
    bool _backGroundBoxDisabledRendererAdaptDirty = true;
    bool _frontCrossDisabledRendererAdaptDirty = true;
};

} // namespace kiln::ui
