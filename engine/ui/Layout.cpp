/*
 * Implements Layout, a container widget that positions its widget children through a layout
 * manager chosen by its type and can show a background image and a solid or gradient colour
 * beneath them. Adding or removing children, or changing the type, column count or size, only sets
 * _doLayoutDirty; doLayout then sorts the children, runs a fresh manager once and clears the flag.
 * Backgrounds are protected children made on demand: the colour layer sits at z -2 under the image
 * at -1, and their settings are kept in fields so that a renderer made later starts with them.
 */
#include "ui/Layout.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/DrawNode.h"
#include "scene/LayerColor.h"
#include "scene/LayerGradient.h"
#include "ui/LayoutManager.h"
#include "ui/Scale9Sprite.h"

namespace kiln::ui {

Layout::Layout() = default;

Layout::~Layout() {
    if (_clippingStencil) {
        // The layout holds a reference to the stencil and gives it back here.
        _clippingStencil->release();
        _clippingStencil = nullptr;
    }
}

Layout* Layout::create() {
    return createAutoreleased(new (std::nothrow) Layout(), [&](Layout* layout) { return layout->init(); });
}

Ref* Layout::createInstance() { return create(); }

bool Layout::init() {
    if (!Widget::init()) {
        return false;
    }
    ignoreContentAdaptWithSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    // Passing focus to a child picks the nearest child widget in the given direction.
    onPassFocusToChild = [this](FocusDirection direction, Widget* widget) {
        return findNearestChildWidgetIndex(direction, widget);
    };
    return true;
}

std::string Layout::getDescription() const { return "Layout"; }

void Layout::onEnter() {
    Widget::onEnter();
    // The stencil gets the enter and exit calls passed on by hand, and entering marks layout and
    // clipping for recomputation.
    if (_clippingStencil) {
        _clippingStencil->onEnter();
    }
    _doLayoutDirty = true;
    _clippingRectDirty = true;
}

void Layout::onExit() {
    Widget::onExit();
    if (_clippingStencil) {
        _clippingStencil->onExit();
    }
}

// --- children ---

void Layout::addChild(Node* child) {
    if (child) {
        // The shorter overloads keep the child's own z-order and tag and ignore a null child.
        addChild(child, child->getLocalZOrder(), child->getTag());
    }
}

void Layout::addChild(Node* child, int localZOrder) {
    if (child) {
        addChild(child, localZOrder, child->getTag());
    }
}

void Layout::addChild(Node* child, int localZOrder, int tag) {
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        // The parameter is supplied before the child joins, so the manager finds one of the right
        // kind.
        supplyTheLayoutParameterLackToChild(widget);
    }
    Widget::addChild(child, localZOrder, tag);
    _doLayoutDirty = true;
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name) {
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        supplyTheLayoutParameterLackToChild(widget);
    }
    Widget::addChild(child, localZOrder, name);
    _doLayoutDirty = true;
}

void Layout::removeChild(Node* child, bool cleanup) {
    Widget::removeChild(child, cleanup);
    _doLayoutDirty = true;
}

void Layout::removeAllChildren() {
    Widget::removeAllChildren();
    _doLayoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup) {
    Widget::removeAllChildrenWithCleanup(cleanup);
    _doLayoutDirty = true;
}

// A child's parameter of the matching kind is kept; one of the other kind, or none, is replaced by
// a fresh default. Example: a child carrying a LinearLayoutParameter added to a RELATIVE layout
// gets a new RelativeLayoutParameter and loses its linear settings. Other layout types leave the
// parameter alone.
void Layout::supplyTheLayoutParameterLackToChild(Widget* child) {
    if (!child) {
        return;
    }
    LayoutParameter* current = child->getLayoutParameter();
    switch (_layoutType) {
    case Type::HORIZONTAL:
    case Type::VERTICAL:
        if (!dynamic_cast<LinearLayoutParameter*>(current)) {
            child->setLayoutParameter(LinearLayoutParameter::create());
        }
        break;
    case Type::RELATIVE:
        if (!dynamic_cast<RelativeLayoutParameter*>(current)) {
            child->setLayoutParameter(RelativeLayoutParameter::create());
        }
        break;
    default:
        break;
    }
}

// --- arrangement ---

void Layout::setLayoutType(Type type) {
    _layoutType = type;
    // Children already present are brought in line with the new type.
    for (ssize_t i = 0; i < _children.size(); ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i))) {
            supplyTheLayoutParameterLackToChild(widget);
        }
    }
    _doLayoutDirty = true;
}

void Layout::setColumnCount(int64_t count) {
    _columnCount = count;
    _doLayoutDirty = true;
}

void Layout::forceDoLayout() {
    requestDoLayout();
    doLayout();
}

void Layout::doLayout() {
    if (!_doLayoutDirty) {
        return;
    }
    // Children are sorted first so that the manager sees them in draw order.
    sortAllChildren();
    // A new manager is made for each pass; for a type without one nothing is moved, yet the flag
    // is still cleared.
    if (LayoutManager* manager = createLayoutManager()) {
        manager->doLayout(this);
    }
    _doLayoutDirty = false;
}

LayoutManager* Layout::createLayoutManager() {
    switch (_layoutType) {
    case Type::VERTICAL:
        return LinearVerticalLayoutManager::create();
    case Type::HORIZONTAL:
        return LinearHorizontalLayoutManager::create();
    case Type::RELATIVE:
        return RelativeLayoutManager::create();
    default:
        return nullptr;
    }
}

void Layout::onSizeChanged() {
    Widget::onSizeChanged();
    // The stencil, background image and colour layers all follow the new size; a nine-slice image
    // is resized through its preferred size, while a plain one is only recentred.
    setStencilClippingSize(_contentSize);
    _doLayoutDirty = true;
    _clippingRectDirty = true;
    if (_backGroundImage) {
        _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
        if (_backGroundScale9Enabled) {
            _backGroundImage->setPreferredSize(_contentSize);
        }
    }
    if (_colorRender) {
        _colorRender->setContentSize(_contentSize);
    }
    if (_gradientRender) {
        _gradientRender->setContentSize(_contentSize);
    }
}

void Layout::onProtectedChildRemoved(Node* child) {
    Widget::onProtectedChildRemoved(child);
    // The backgrounds are optional: one a script took out is forgotten, as
    // its removal through this layout would, and a setter makes a new one.
    if (child == _backGroundImage) {
        _backGroundImage = nullptr;
        _backGroundImageFileName.clear();
        _backGroundImageTextureSize = Size::ZERO;
    } else if (child == _colorRender) {
        _colorRender = nullptr;
        // Resetting the type to NONE keeps a later setBackGroundColorType to the same type from
        // being skipped by its equality check.
        _colorType = BackGroundColorType::NONE;
    } else if (child == _gradientRender) {
        _gradientRender = nullptr;
        _colorType = BackGroundColorType::NONE;
    }
}

// --- background image ---

void Layout::addBackGroundImage() {
    _backGroundImage = Scale9Sprite::create();
    if (!_backGroundImage) {
        return;
    }
    _backGroundImage->setScale9Enabled(false);
    // At z -1 the image draws above the colour layers added at -2.
    addProtectedChild(_backGroundImage, -1, -1);
    _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

void Layout::setBackGroundImage(const std::string& fileName, TextureResType texType) {
    if (fileName.empty()) {
        return;
    }
    if (!_backGroundImage) {
        addBackGroundImage();
        if (!_backGroundImage) {
            return;
        }
        // A freshly made renderer takes the stored nine-slice flag before the image is loaded into
        // it.
        _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
    }
    // The name and type are recorded before loading, whatever the load's outcome, unlike in
    // ImageView.
    _backGroundImageFileName = fileName;
    _bgImageTexType = texType;
    switch (texType) {
    case TextureResType::LOCAL:
        _backGroundImage->initWithFile(fileName);
        break;
    case TextureResType::PLIST:
        _backGroundImage->initWithSpriteFrameName(fileName);
        break;
    }
    if (_backGroundScale9Enabled) {
        _backGroundImage->setPreferredSize(_contentSize);
    }
    // The natural size is read after loading, and the stored colour and opacity are applied to
    // whatever was loaded.
    _backGroundImageTextureSize = _backGroundImage->getContentSize();
    _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    if (_backGroundScale9Enabled == enabled) {
        return;
    }
    _backGroundScale9Enabled = enabled;
    if (!_backGroundImage) {
        // Without a renderer, one is made and the stored file is reloaded into it; with no stored
        // name, setBackGroundImage returns at once and leaves a blank renderer.
        addBackGroundImage();
        if (!_backGroundImage) {
            return;
        }
        setBackGroundImage(_backGroundImageFileName, _bgImageTexType);
    }
    _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
    // The stored insets are re-applied; they reach the renderer only while nine-slice is on.
    setBackGroundImageCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets) {
    _backGroundImageCapInsets = capInsets;
    if (_backGroundScale9Enabled && _backGroundImage) {
        _backGroundImage->setCapInsets(capInsets);
    }
}

void Layout::removeBackGroundImage() {
    if (!_backGroundImage) {
        return;
    }
    removeProtectedChild(_backGroundImage, true);
    _backGroundImage = nullptr;
    // Clearing the name keeps a later nine-slice switch from reloading the removed image.
    _backGroundImageFileName = "";
    _backGroundImageTextureSize = Size::ZERO;
}

void Layout::setBackGroundImageColor(const Color3B& color) {
    _backGroundImageColor = color;
    if (_backGroundImage) {
        _backGroundImage->setColor(color);
    }
}

void Layout::setBackGroundImageOpacity(GLubyte opacity) {
    _backGroundImageOpacity = opacity;
    if (_backGroundImage) {
        _backGroundImage->setOpacity(opacity);
    }
}

// --- background colour ---

void Layout::setBackGroundColorType(BackGroundColorType type) {
    if (_colorType == type) {
        return;
    }
    auto dropSolid = [this]() {
        if (_colorRender) {
            removeProtectedChild(_colorRender, true);
            _colorRender = nullptr;
        }
    };
    auto dropGradient = [this]() {
        if (_gradientRender) {
            removeProtectedChild(_gradientRender, true);
            _gradientRender = nullptr;
        }
    };
    // The renderers of the old type are removed first, and NONE removes both. Example: going from
    // SOLID to GRADIENT removes the colour layer, then builds a gradient from the stored start and
    // end colours, opacity and vector.
    switch (_colorType) {
    case BackGroundColorType::NONE:
        dropSolid();
        dropGradient();
        break;
    case BackGroundColorType::SOLID:
        dropSolid();
        break;
    case BackGroundColorType::GRADIENT:
        dropGradient();
        break;
    }
    _colorType = type;
    switch (_colorType) {
    case BackGroundColorType::SOLID:
        _colorRender = LayerColor::create();
        if (_colorRender) {
            _colorRender->setContentSize(_contentSize);
            _colorRender->setOpacity(_cOpacity);
            _colorRender->setColor(_cColor);
            addProtectedChild(_colorRender, -2, -1);
        }
        break;
    case BackGroundColorType::GRADIENT:
        _gradientRender = LayerGradient::create();
        if (_gradientRender) {
            _gradientRender->setContentSize(_contentSize);
            _gradientRender->setOpacity(_cOpacity);
            _gradientRender->setStartColor(_gStartColor);
            _gradientRender->setEndColor(_gEndColor);
            _gradientRender->setVector(_alongVector);
            addProtectedChild(_gradientRender, -2, -1);
        }
        break;
    default:
        break;
    }
}

void Layout::setBackGroundColor(const Color3B& color) {
    // The colour is stored even without a layer, so a later switch to SOLID uses it.
    _cColor = color;
    if (_colorRender) {
        _colorRender->setColor(color);
    }
}

void Layout::setBackGroundColor(const Color3B& startColor, const Color3B& endColor) {
    _gStartColor = startColor;
    _gEndColor = endColor;
    if (_gradientRender) {
        _gradientRender->setStartColor(startColor);
        _gradientRender->setEndColor(endColor);
    }
}

void Layout::setBackGroundColorOpacity(GLubyte opacity) {
    // One opacity is shared by both colour kinds and goes only to the layer of the current type.
    _cOpacity = opacity;
    switch (_colorType) {
    case BackGroundColorType::SOLID:
        if (_colorRender) {
            _colorRender->setOpacity(opacity);
        }
        break;
    case BackGroundColorType::GRADIENT:
        if (_gradientRender) {
            _gradientRender->setOpacity(opacity);
        }
        break;
    default:
        break;
    }
}

void Layout::setBackGroundColorVector(const Vec2& vector) {
    _alongVector = vector;
    if (_gradientRender) {
        _gradientRender->setVector(vector);
    }
}

// --- cloning ---

Widget* Layout::createCloneInstance() { return Layout::create(); }

void Layout::copyClonedWidgetChildren(Widget* model) { Widget::copyClonedWidgetChildren(model); }

void Layout::copySpecialProperties(Widget* widget) {
    auto* layout = dynamic_cast<Layout*>(widget);
    if (!layout) {
        return;
    }
    // Nine-slice is set before the image so that the image loads into a renderer already in the
    // right mode, and the colour type is set before the colours, which then reach the new layer.
    setBackGroundImageScale9Enabled(layout->_backGroundScale9Enabled);
    setBackGroundImage(layout->_backGroundImageFileName, layout->_bgImageTexType);
    setBackGroundImageCapInsets(layout->_backGroundImageCapInsets);
    setBackGroundColorType(layout->_colorType);
    setBackGroundColor(layout->_cColor);
    setBackGroundColor(layout->_gStartColor, layout->_gEndColor);
    setBackGroundColorOpacity(layout->_cOpacity);
    setBackGroundColorVector(layout->_alongVector);
    setLayoutType(layout->_layoutType);
    setClippingEnabled(layout->_clippingEnabled);
    setClippingType(layout->_clippingType);
    // The focus and touch flags are copied directly, with no setter run.
    _loopFocus = layout->_loopFocus;
    _passFocusToChild = layout->_passFocusToChild;
    _isInterceptTouch = layout->_isInterceptTouch;
}

} // namespace kiln::ui
