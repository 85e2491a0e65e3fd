/*
 * Implements ImageView, which draws its image through one Scale9Sprite kept as a protected child,
 * plus three free helpers. Loading records the image's natural size and marks the renderer dirty,
 * and so do size changes and mode switches; adaptRenderers later rescales or resizes the renderer
 * once and clears the flag. Nine-slice mode and ignoring the content size interact: turning
 * nine-slice on forces ignoring off and remembers the earlier choice in _prevIgnoreSize.
 */
#include "ui/ImageView.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "scene/Sprite.h"
#include "ui/Scale9Sprite.h"

namespace kiln::ui {

// Success is judged by the renderer's sprite changing, since initWithFile reports nothing here; a
// null renderer fails without logging.
bool loadIntoScale9(Scale9Sprite* renderer, const std::string& name, Widget::TextureResType type,
                    const char* owner) {
    if (!renderer) {
        return false;
    }
    Sprite* before = renderer->getSprite();
    bool loaded = false;
    switch (type) {
    case Widget::TextureResType::LOCAL:
        // A missing file leaves the renderer's source sprite as it was.
        renderer->initWithFile(name);
        loaded = renderer->getSprite() && renderer->getSprite() != before;
        break;
    case Widget::TextureResType::PLIST:
        loaded = renderer->initWithSpriteFrameName(name) && renderer->getSprite() &&
                 renderer->getSprite() != before;
        break;
    }
    if (!loaded) {
        log("%s: could not load the image \"%s\"", owner, name.c_str());
    }
    return loaded;
}

void keepIgnoreSizeAcrossScale9(Widget* widget, bool scale9Enabled, bool& prevIgnoreSize) {
    if (scale9Enabled) {
        // The old value is read before writing, since the next call changes the value being saved.
        const bool ignoreBefore = widget->isIgnoreContentAdaptWithSize();
        widget->ignoreContentAdaptWithSize(false);
        prevIgnoreSize = ignoreBefore;
    } else {
        widget->ignoreContentAdaptWithSize(prevIgnoreSize);
    }
}

// Example: a 50×25 image in a 100×100 widget gets scale 2 across and 4 up.
bool stretchToSize(Node* renderer, const Size& textureSize, const Size& contentSize) {
    if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
        renderer->setScale(1.0f);
        return false;
    }
    renderer->setScaleX(contentSize.width / textureSize.width);
    renderer->setScaleY(contentSize.height / textureSize.height);
    return true;
}

ImageView::ImageView() = default;

ImageView::~ImageView() = default;

ImageView* ImageView::create() {
    return createAutoreleased(new (std::nothrow) ImageView(), [&](ImageView* widget) { return widget->init(); });
}

ImageView* ImageView::create(const std::string& imageFileName, TextureResType texType) {
    return createAutoreleased(new (std::nothrow) ImageView(), [&](ImageView* widget) {
        return widget->init(imageFileName, texType);
    });
}

Ref* ImageView::createInstance() { return create(); }

bool ImageView::init() {
    if (!Widget::init()) {
        return false;
    }
    _imageTexType = TextureResType::LOCAL;
    return true;
}

bool ImageView::init(const std::string& imageFileName, TextureResType texType) {
    if (!Widget::init()) {
        return false;
    }
    // The load's result is not checked, so a missing image still yields an initialised, empty
    // widget.
    loadTexture(imageFileName, texType);
    return true;
}

std::string ImageView::getDescription() const { return "ImageView"; }

void ImageView::initRenderer() {
    _imageRenderer = Scale9Sprite::create();
    if (_imageRenderer) {
        _imageRenderer->setScale9Enabled(false);
        addProtectedChild(_imageRenderer, -1, -1);
    }
}

void ImageView::onProtectedChildRemoved(Node* child) {
    Widget::onProtectedChildRemoved(child);
    // A renderer a script took out is let go: a blank one takes its place,
    // and the next loadTexture loads anew.
    if (child != _imageRenderer) {
        return;
    }
    // Qualified so that this class's renderer is built even when a subclass overrides
    // initRenderer.
    ImageView::initRenderer();
    if (_imageRenderer) {
        _imageRenderer->setScale9Enabled(_scale9Enabled);
    }
    // Clearing the name keeps loadTexture's same-name shortcut from skipping a reload into the new
    // renderer.
    _textureFile.clear();
    _imageTextureSize = Size::ZERO;
    _imageRendererAdaptDirty = true;
}

void ImageView::loadTexture(const std::string& fileName, TextureResType texType) {
    // Asking again for the image already shown, with the same type, does nothing.
    if (fileName.empty() || (_textureFile == fileName && _imageTexType == texType)) {
        return;
    }
    // A failed load is not recorded: the old image stays, and a later call
    // with the same name tries again.
    if (!loadIntoScale9(_imageRenderer, fileName, texType, "ImageView")) {
        return;
    }
    _textureFile = fileName;
    _imageTexType = texType;
    _imageTextureSize = _imageRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    updateContentSizeWithTextureSize(_imageTextureSize);
    _imageRendererAdaptDirty = true;
}

void ImageView::setTextureRect(const Rect& rect) {
    // In nine-slice mode the rectangle is dropped, not stored for later.
    if (_scale9Enabled) {
        return;
    }
    if (Sprite* sprite = _imageRenderer->getSprite()) {
        sprite->setTextureRect(rect);
    }
}

void ImageView::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) {
        return;
    }
    _scale9Enabled = enabled;
    _imageRenderer->setScale9Enabled(_scale9Enabled);
    keepIgnoreSizeAcrossScale9(this, _scale9Enabled, _prevIgnoreSize);
    // The stored insets are applied after the flag changes, because setCapInsets forwards them
    // only while nine-slice is on.
    setCapInsets(_capInsets);
    _imageRendererAdaptDirty = true;
}

void ImageView::ignoreContentAdaptWithSize(bool ignore) {
    // While nine-slice is on, a request to ignore the size is dropped; a request not to ignore it
    // is still applied and remembered, so it comes back when nine-slice is switched off.
    if (!_scale9Enabled || !ignore) {
        Widget::ignoreContentAdaptWithSize(ignore);
        _prevIgnoreSize = ignore;
    }
}

void ImageView::setCapInsets(const Rect& capInsets) {
    _capInsets = capInsets;
    if (_scale9Enabled) {
        _imageRenderer->setCapInsets(capInsets);
    }
}

void ImageView::setGLProgramState(GLProgramState* glProgramState) {
    Widget::setGLProgramState(glProgramState);
    _imageRenderer->setGLProgramState(glProgramState);
}

void ImageView::onSizeChanged() {
    Widget::onSizeChanged();
    _imageRendererAdaptDirty = true;
}

void ImageView::adaptRenderers() {
    if (_imageRendererAdaptDirty) {
        imageTextureScaleChangedWithSize();
        _imageRendererAdaptDirty = false;
    }
}

Size ImageView::getVirtualRendererSize() const { return _imageTextureSize; }

Node* ImageView::getVirtualRenderer() { return _imageRenderer; }

void ImageView::imageTextureScaleChangedWithSize() {
    // Three cases: an ignored size keeps the natural size at scale 1, nine-slice stretches through
    // its preferred size, and a plain image is scaled per axis to fill the widget.
    if (_ignoreSize) {
        if (!_scale9Enabled) {
            _imageRenderer->setScale(1.0f);
        }
    } else if (_scale9Enabled) {
        _imageRenderer->setPreferredSize(_contentSize);
        _imageRenderer->setScale(1.0f);
    } else {
        if (!stretchToSize(_imageRenderer, _imageRenderer->getContentSize(), _contentSize)) {
            // An image of no area leaves the renderer at scale 1 and where it was, rather than
            // centring it.
            return;
        }
    }
    _imageRenderer->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

Widget* ImageView::createCloneInstance() { return ImageView::create(); }

void ImageView::copySpecialProperties(Widget* widget) {
    auto* imageView = dynamic_cast<ImageView*>(widget);
    if (!imageView) {
        return;
    }
    _prevIgnoreSize = imageView->_prevIgnoreSize;
    // The mode is set before the insets so that the insets reach the renderer when the model uses
    // nine-slice.
    setScale9Enabled(imageView->_scale9Enabled);
    loadTexture(imageView->_textureFile, imageView->_imageTexType);
    setCapInsets(imageView->_capInsets);
}

} // namespace kiln::ui
