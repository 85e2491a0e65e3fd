/*
 * Implements the check box declared in CheckBox.h. Five plain sprites are created as protected
 * children: background, pressed background, cross, disabled background and disabled cross. Each
 * load function records an image name and texture type and loads the image into one of them, and
 * adaptRenderers later scales and centers every sprite whose dirty flag is set. The press-state
 * handlers pick which background and which cross are visible, while releaseUpEvent flips the
 * selection and reports it to both stored callbacks. A sprite removed from outside is replaced by
 * a blank one and its name forgotten, so the same image can load into it again.
 */
#include "ui/CheckBox.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/SenderGuard.h"
#include "scene/Sprite.h"

namespace kiln::ui {

namespace {

// Loads one image into a sprite as the sprite operations do; false for a
// type that names no source.
bool loadSprite(Sprite* renderer, const std::string& name, Widget::TextureResType type) {
    // The switch has no default, so a value outside the two enumerators falls through to the false
    // return and leaves the sprite untouched.
    switch (type) {
    case Widget::TextureResType::LOCAL:
        renderer->setTexture(name);
        return true;
    case Widget::TextureResType::PLIST:
        renderer->setSpriteFrame(name);
        return true;
    }
    return false;
}

} // namespace

CheckBox::CheckBox() { setTouchEnabled(true); }

CheckBox::~CheckBox() = default;

CheckBox* CheckBox::create() {
    // nothrow new yields null instead of throwing when allocation fails; createAutoreleased gets
    // that pointer together with the init step to run on it.
    return createAutoreleased(new (std::nothrow) CheckBox(), [&](CheckBox* widget) { return widget->init(); });
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& frontCrossDisabled, TextureResType texType) {
    return createAutoreleased(new (std::nothrow) CheckBox(), [&](CheckBox* widget) {
        return widget->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    });
}

// Returns the result of the plain create() as a Ref pointer.
Ref* CheckBox::createInstance() { return create(); }

bool CheckBox::init() {
    if (!Widget::init()) {
        return false;
    }
    // _isSelected starts true, and setSelected returns early when the value does not change, so
    // this call really sets it false and hides the cross. It needs _frontCrossRenderer to exist
    // already, since setSelected dereferences it.
    setSelected(false);
    return true;
}

bool CheckBox::init(const std::string& backGround, const std::string& backGroundSelected, const std::string& cross,
                    const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                    TextureResType texType) {
    if (!Widget::init()) {
        return false;
    }
    setSelected(false);
    // Runs after the selection is cleared; each load function skips an empty name, so that state
    // keeps a blank sprite.
    loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    return true;
}

std::string CheckBox::getDescription() const { return "CheckBox"; }

void CheckBox::initRenderer() {
    // Loops over the addresses of the members so each one is assigned its new sprite; every sprite
    // is added with the same -1, -1 arguments.
    for (Sprite** renderer : {&_backGroundBoxRenderer, &_backGroundSelectedBoxRenderer, &_frontCrossRenderer,
                              &_backGroundBoxDisabledRenderer, &_frontCrossDisabledRenderer}) {
        *renderer = Sprite::create();
        addProtectedChild(*renderer, -1, -1);
    }
}

void CheckBox::onProtectedChildRemoved(Node* child) {
    Widget::onProtectedChildRemoved(child);
    // A renderer a script took out is let go: a blank one takes its place,
    // and the next load of its image loads anew.
    struct Part {
        // Ties each renderer to the file name and dirty flag that must be reset along with it.
        Sprite** renderer;
        std::string* fileName;
        bool* adaptDirty;
    };
    for (const Part& part : {Part{&_backGroundBoxRenderer, &_backGroundFileName, &_backGroundBoxRendererAdaptDirty},
                             Part{&_backGroundSelectedBoxRenderer, &_backGroundSelectedFileName,
                                  &_backGroundSelectedBoxRendererAdaptDirty},
                             Part{&_frontCrossRenderer, &_frontCrossFileName, &_frontCrossRendererAdaptDirty},
                             Part{&_backGroundBoxDisabledRenderer, &_backGroundDisabledFileName,
                                  &_backGroundBoxDisabledRendererAdaptDirty},
                             Part{&_frontCrossDisabledRenderer, &_frontCrossDisabledFileName,
                                  &_frontCrossDisabledRendererAdaptDirty}}) {
        // Only a child that is one of the five sprites is handled; any other removal stops after
        // the base call.
        if (child != *part.renderer) {
            continue;
        }
        *part.renderer = Sprite::create();
        addProtectedChild(*part.renderer, -1, -1);
        // The load functions skip a name and type equal to the stored ones, so without this clear,
        // reloading the same image would leave the blank sprite empty.
        part.fileName->clear();
        *part.adaptDirty = true;
        // Only what the state and the selection show stays visible.
        _brightStyle = BrightStyle::NONE;
        setBright(_bright);
        // Example: selected while disabled (_bright false) shows only the disabled cross;
        // unselected hides both crosses.
        _frontCrossRenderer->setVisible(_isSelected && _bright);
        _frontCrossDisabledRenderer->setVisible(_isSelected && !_bright);
        // At most one member can match, so the loop ends at the first hit.
        return;
    }
}

// All five calls share texType; each load skips an empty name, so passing empty strings updates
// only some states.
void CheckBox::loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType texType) {
    loadTextureBackGround(backGround, texType);
    loadTextureBackGroundSelected(backGroundSelected, texType);
    loadTextureFrontCross(cross, texType);
    loadTextureBackGroundDisabled(backGroundDisabled, texType);
    loadTextureFrontCrossDisabled(frontCrossDisabled, texType);
}

void CheckBox::loadTextureBackGround(const std::string& backGround, TextureResType texType) {
    // Example: loading "a.png" as LOCAL twice loads it once; loading the same name as PLIST
    // afterwards loads again because the type differs.
    if (backGround.empty() || (_backGroundFileName == backGround && _backGroundTexType == texType)) {
        return;
    }
    // The name and type are stored before the load is tried, so they are recorded even when
    // loadSprite returns false.
    _backGroundFileName = backGround;
    _backGroundTexType = texType;
    loadSprite(_backGroundBoxRenderer, backGround, texType);
    updateChildrenDisplayedRGBA();
    // Only the background load sets the widget's content size from its texture; the other four
    // images are fitted to that size in adaptRenderers.
    updateContentSizeWithTextureSize(_backGroundBoxRenderer->getContentSize());
    // Marks the sprite for refitting on the next adaptRenderers pass.
    _backGroundBoxRendererAdaptDirty = true;
}

void CheckBox::loadTextureBackGroundSelected(const std::string& backGroundSelected, TextureResType texType) {
    if (backGroundSelected.empty() ||
        (_backGroundSelectedFileName == backGroundSelected && _backGroundSelectedTexType == texType)) {
        return;
    }
    _backGroundSelectedFileName = backGroundSelected;
    _backGroundSelectedTexType = texType;
    loadSprite(_backGroundSelectedBoxRenderer, backGroundSelected, texType);
    updateChildrenDisplayedRGBA();
    _backGroundSelectedBoxRendererAdaptDirty = true;
}

void CheckBox::loadTextureFrontCross(const std::string& cross, TextureResType texType) {
    if (cross.empty() || (_frontCrossFileName == cross && _frontCrossTexType == texType)) {
        return;
    }
    _frontCrossFileName = cross;
    _frontCrossTexType = texType;
    loadSprite(_frontCrossRenderer, cross, texType);
    updateChildrenDisplayedRGBA();
    _frontCrossRendererAdaptDirty = true;
}

void CheckBox::loadTextureBackGroundDisabled(const std::string& backGroundDisabled, TextureResType texType) {
    if (backGroundDisabled.empty() ||
        (_backGroundDisabledFileName == backGroundDisabled && _backGroundDisabledTexType == texType)) {
        return;
    }
    _backGroundDisabledFileName = backGroundDisabled;
    _backGroundDisabledTexType = texType;
    loadSprite(_backGroundBoxDisabledRenderer, backGroundDisabled, texType);
    updateChildrenDisplayedRGBA();
    _backGroundBoxDisabledRendererAdaptDirty = true;
}

void CheckBox::loadTextureFrontCrossDisabled(const std::string& frontCrossDisabled, TextureResType texType) {
    if (frontCrossDisabled.empty() ||
        (_frontCrossDisabledFileName == frontCrossDisabled && _frontCrossDisabledTexType == texType)) {
        return;
    }
    _frontCrossDisabledFileName = frontCrossDisabled;
    _frontCrossDisabledTexType = texType;
    loadSprite(_frontCrossDisabledRenderer, frontCrossDisabled, texType);
    updateChildrenDisplayedRGBA();
    _frontCrossDisabledRendererAdaptDirty = true;
}

// Only the normal cross follows the flag here; the disabled cross is shown or hidden by
// onPressStateChangedToDisabled and onProtectedChildRemoved.
void CheckBox::setSelected(bool selected) {
    if (selected == _isSelected) {
        return;
    }
    _isSelected = selected;
    _frontCrossRenderer->setVisible(_isSelected);
}

// Stores a single callback; a second call replaces the first.
void CheckBox::addEventListener(const ccCheckBoxCallback& callback) { _checkBoxEventCallback = callback; }

void CheckBox::releaseUpEvent() {
    Widget::releaseUpEvent();
    // The selection changes before the event fires, so a listener that calls isSelected sees the
    // new state.
    if (_isSelected) {
        setSelected(false);
        unSelectedEvent();
    } else {
        setSelected(true);
        selectedEvent();
    }
}

void CheckBox::fireEvent(EventType type) {
    // The guard lives until both callbacks have returned.
    SenderGuard guard(this);
    if (_checkBoxEventCallback) {
        _checkBoxEventCallback(this, type);
    }
    if (_ccEventCallback) {
        // The generic callback gets the enum as an int: 0 for SELECTED, 1 for UNSELECTED.
        _ccEventCallback(this, static_cast<int>(type));
    }
}

void CheckBox::selectedEvent() { fireEvent(EventType::SELECTED); }

void CheckBox::unSelectedEvent() { fireEvent(EventType::UNSELECTED); }

void CheckBox::onPressStateChangedToNormal() {
    _backGroundBoxRenderer->setVisible(true);
    _backGroundSelectedBoxRenderer->setVisible(false);
    _backGroundBoxDisabledRenderer->setVisible(false);
    _frontCrossDisabledRenderer->setVisible(false);
    // An unselected cross is not hidden here because setSelected(false) already hid it; coming
    // back from disabled, this restores the cross the disabled handler hid.
    if (_isSelected) {
        _frontCrossRenderer->setVisible(true);
    }
}

// The normal cross keeps its visibility, so a selected box still shows its cross over the pressed
// background.
void CheckBox::onPressStateChangedToPressed() {
    _backGroundBoxRenderer->setVisible(false);
    _backGroundSelectedBoxRenderer->setVisible(true);
    _backGroundBoxDisabledRenderer->setVisible(false);
    _frontCrossDisabledRenderer->setVisible(false);
}

void CheckBox::onPressStateChangedToDisabled() {
    _backGroundBoxRenderer->setVisible(false);
    _backGroundSelectedBoxRenderer->setVisible(false);
    _backGroundBoxDisabledRenderer->setVisible(true);
    _frontCrossRenderer->setVisible(false);
    // When unselected, the disabled cross stays as it was; the normal and pressed handlers hide
    // it.
    if (_isSelected) {
        _frontCrossDisabledRenderer->setVisible(true);
    }
}

// A new size invalidates every fit, so all five sprites are flagged for adaptRenderers.
void CheckBox::onSizeChanged() {
    Widget::onSizeChanged();
    _backGroundBoxRendererAdaptDirty = true;
    _backGroundSelectedBoxRendererAdaptDirty = true;
    _frontCrossRendererAdaptDirty = true;
    _backGroundBoxDisabledRendererAdaptDirty = true;
    _frontCrossDisabledRendererAdaptDirty = true;
}

void CheckBox::fitRenderer(Sprite* renderer) {
    if (_ignoreSize) {
        // When size is ignored, each image shows at its own size.
        renderer->setScale(1.0f);
    } else {
        // Otherwise each axis is stretched separately: content 100x50 with a 25x25 texture gives
        // scale 4 by 2.
        const Size textureSize = renderer->getContentSize();
        // A zero-size texture, such as a blank sprite never loaded, would divide by zero. It gets
        // scale 1 and returns before positioning, keeping its old position.
        if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
            renderer->setScale(1.0f);
            return;
        }
        renderer->setScaleX(_contentSize.width / textureSize.width);
        renderer->setScaleY(_contentSize.height / textureSize.height);
    }
    // Centers the sprite: content 100x50 puts it at (50, 25).
    renderer->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

void CheckBox::adaptRenderers() {
    // Pointers are read at call time, so a sprite that replaced a removed one is the one fitted.
    const std::pair<bool*, Sprite*> renderers[] = {
        {&_backGroundBoxRendererAdaptDirty, _backGroundBoxRenderer},
        {&_backGroundSelectedBoxRendererAdaptDirty, _backGroundSelectedBoxRenderer},
        {&_frontCrossRendererAdaptDirty, _frontCrossRenderer},
        {&_backGroundBoxDisabledRendererAdaptDirty, _backGroundBoxDisabledRenderer},
        {&_frontCrossDisabledRendererAdaptDirty, _frontCrossDisabledRenderer},
    };
    for (const auto& entry : renderers) {
        // Only dirty sprites are fitted, and each flag is cleared so the next pass skips that
        // sprite.
        if (*entry.first) {
            fitRenderer(entry.second);
            *entry.first = false;
        }
    }
}

// The background sprite stands for the whole box in size queries, matching the content size set
// when the background loads.
Size CheckBox::getVirtualRendererSize() const { return _backGroundBoxRenderer->getContentSize(); }

Node* CheckBox::getVirtualRenderer() { return _backGroundBoxRenderer; }

// The clone starts with no images; copySpecialProperties loads them from the model.
Widget* CheckBox::createCloneInstance() { return CheckBox::create(); }

void CheckBox::copySpecialProperties(Widget* widget) {
    auto* checkBox = dynamic_cast<CheckBox*>(widget);
    // A model that is not a CheckBox copies nothing.
    if (!checkBox) {
        return;
    }
    // States the model never loaded have empty names and are skipped, so the clone keeps blank
    // sprites there.
    loadTextureBackGround(checkBox->_backGroundFileName, checkBox->_backGroundTexType);
    loadTextureBackGroundSelected(checkBox->_backGroundSelectedFileName, checkBox->_backGroundSelectedTexType);
    loadTextureFrontCross(checkBox->_frontCrossFileName, checkBox->_frontCrossTexType);
    loadTextureBackGroundDisabled(checkBox->_backGroundDisabledFileName, checkBox->_backGroundDisabledTexType);
    loadTextureFrontCrossDisabled(checkBox->_frontCrossDisabledFileName, checkBox->_frontCrossDisabledTexType);
    setSelected(checkBox->_isSelected);
    // Both callbacks are copied, so the clone reports to the same listeners as the model.
    _checkBoxEventCallback = checkBox->_checkBoxEventCallback;
    _ccEventCallback = checkBox->_ccEventCallback;
}

} // namespace kiln::ui
