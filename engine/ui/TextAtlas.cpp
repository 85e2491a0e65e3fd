/*
 * Shows a string drawn from a character-map image as the widget's one protected Label, centred and
 * scaled to the widget. setProperty stores the map file, cell size, first character and string, so
 * that a label rebuilt after removal and a clone can be given the same content. Changes push the
 * label's size to the widget and set a dirty flag that adaptRenderers clears after fitting the
 * label.
 */
#include "ui/TextAtlas.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "text/Label.h"

namespace kiln::ui {

TextAtlas::TextAtlas() = default;

TextAtlas::~TextAtlas() = default;

TextAtlas* TextAtlas::create() {
    return createAutoreleased(new (std::nothrow) TextAtlas(), [&](TextAtlas* widget) { return widget->init(); });
}

TextAtlas* TextAtlas::create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap) {
    return createAutoreleased(new (std::nothrow) TextAtlas(), [&](TextAtlas* widget) {
        // setProperty runs only after init has created the label it writes to.
        if (!widget->init()) {
            return false;
        }
        widget->setProperty(stringValue, charMapFile, itemWidth, itemHeight, startCharMap);
        return true;
    });
}

Ref* TextAtlas::createInstance() { return create(); }

std::string TextAtlas::getDescription() const { return "TextAtlas"; }

void TextAtlas::initRenderer() {
    _labelAtlasRenderer = Label::create();
    if (_labelAtlasRenderer) {
        // The centre anchor matches the centred position set in labelAtlasScaleChangedWithSize.
        _labelAtlasRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
        addProtectedChild(_labelAtlasRenderer, -1, -1);
    }
}

void TextAtlas::onProtectedChildRemoved(Node* child) {
    Widget::onProtectedChildRemoved(child);
    // A label a script took out is let go: a fresh one, with this widget's
    // character map and text, takes its place.
    if (child != _labelAtlasRenderer) {
        return;
    }
    TextAtlas::initRenderer();
    _labelAtlasRendererAdaptDirty = true;
    // The content is replayed only when a character map was set before; otherwise the new label
    // stays blank.
    if (_labelAtlasRenderer && !_charMapFileName.empty()) {
        setProperty(_stringValue, _charMapFileName, _itemWidth, _itemHeight, _startCharMap);
    }
}

void TextAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startCharMap) {
    // All five values are stored before use, so a rebuilt label or a clone can replay them.
    _stringValue = stringValue;
    _charMapFileName = charMapFile;
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _startCharMap = startCharMap;
    // The first byte of startCharMap is the map's first character, read as unsigned so bytes above
    // 127 stay positive; an empty string gives 0, and "0" gives 48.
    const int firstChar = startCharMap.empty() ? 0 : static_cast<unsigned char>(startCharMap[0]);
    _labelAtlasRenderer->setCharMap(charMapFile, itemWidth, itemHeight, firstChar);
    _labelAtlasRenderer->setString(stringValue);
    updateContentSizeWithTextureSize(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::setString(const std::string& value) {
    // An unchanged string skips the remeasure and refit.
    if (value == _labelAtlasRenderer->getString()) {
        return;
    }
    // The string is stored too, so a label rebuilt after removal shows the current text.
    _stringValue = value;
    _labelAtlasRenderer->setString(value);
    updateContentSizeWithTextureSize(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

const std::string& TextAtlas::getString() const { return _labelAtlasRenderer->getString(); }

ssize_t TextAtlas::getStringLength() const { return _labelAtlasRenderer->getStringLength(); }

void TextAtlas::onSizeChanged() {
    Widget::onSizeChanged();
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::adaptRenderers() {
    if (_labelAtlasRendererAdaptDirty) {
        labelAtlasScaleChangedWithSize();
        _labelAtlasRendererAdaptDirty = false;
    }
}

Size TextAtlas::getVirtualRendererSize() const { return _labelAtlasRenderer->getContentSize(); }

Node* TextAtlas::getVirtualRenderer() { return _labelAtlasRenderer; }

void TextAtlas::labelAtlasScaleChangedWithSize() {
    // When ignoring size the label keeps its natural size, centred.
    if (_ignoreSize) {
        _labelAtlasRenderer->setScale(1.0f);
    } else {
        const Size textureSize = _labelAtlasRenderer->getContentSize();
        // A label with no size cannot be scaled; it stays at scale 1 and is not repositioned.
        if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
            _labelAtlasRenderer->setScale(1.0f);
            return;
        }
        // Stretches the label to fill the widget on each axis.
        _labelAtlasRenderer->setScaleX(_contentSize.width / textureSize.width);
        _labelAtlasRenderer->setScaleY(_contentSize.height / textureSize.height);
    }
    _labelAtlasRenderer->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

Widget* TextAtlas::createCloneInstance() { return TextAtlas::create(); }

void TextAtlas::copySpecialProperties(Widget* widget) {
    auto* label = dynamic_cast<TextAtlas*>(widget);
    if (!label) {
        return;
    }
    // The copy goes through setProperty, so the clone's label gets the same map, cells, first
    // character and string.
    setProperty(label->_stringValue, label->_charMapFileName, label->_itemWidth, label->_itemHeight,
                label->_startCharMap);
}

} // namespace kiln::ui
