/*
 * Keeps an ordered list of rich elements and rebuilds their renderers only when marked dirty.
 * formatText turns each element into labels, a sprite or its custom node, and collects them into
 * rows in _elementRenders; _leftSpaceWidth holds the room left on the current row. formarRenderers
 * then stacks the rows from the top down inside the container node and sizes the widget. Changing
 * the elements, the container or the size mode only sets _formatTextDirty, and adaptRenderers runs
 * formatText to do the work. With content size ignored, every renderer goes on one row without
 * wrapping.
 */
#include "ui/RichText.h"

#include <algorithm>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "platform/FileUtils.h"
#include "scene/Sprite.h"
#include "text/Label.h"
#include "ui/Helper.h"

namespace kiln::ui {

RichText::RichText() = default;

RichText::~RichText() { _richElements.clear(); }

RichText* RichText::create() {
    return createAutoreleased(new (std::nothrow) RichText(), [&](RichText* widget) { return widget->init(); });
}

bool RichText::init() { return Widget::init(); }

std::string RichText::getDescription() const { return "RichText"; }

void RichText::initRenderer() {
    _elementRenderersContainer = Node::create();
    if (_elementRenderersContainer) {
        _elementRenderersContainer->setAnchorPoint(Vec2(0.5f, 0.5f));
        addProtectedChild(_elementRenderersContainer, 0, -1);
    }
}

void RichText::onProtectedChildRemoved(Node* child) {
    Widget::onProtectedChildRemoved(child);
    // The container a script took out is let go: the elements are laid out
    // again into a fresh one.
    if (child != _elementRenderersContainer) {
        return;
    }
    // Qualified so that a subclass override of initRenderer does not run here; the new container
    // then takes the widget's anchor instead of the middle that initRenderer sets.
    RichText::initRenderer();
    if (_elementRenderersContainer) {
        _elementRenderersContainer->setAnchorPoint(getAnchorPoint());
    }
    _formatTextDirty = true;
}

void RichText::insertElement(RichElement* element, int index) {
    if (!element) {
        return;
    }
    // An index equal to the size appends: with three elements, 0 to 3 are accepted.
    if (index < 0 || index > _richElements.size()) {
        log("RichText: insert index %d is outside 0..%d", index, static_cast<int>(_richElements.size()));
        return;
    }
    _richElements.insert(index, element);
    _formatTextDirty = true;
}

void RichText::pushBackElement(RichElement* element) {
    if (!element) {
        return;
    }
    _richElements.pushBack(element);
    _formatTextDirty = true;
}

void RichText::removeElement(int index) {
    // Only existing positions are valid; on an empty list every index is refused and the log reads
    // 0..-1.
    if (index < 0 || index >= _richElements.size()) {
        log("RichText: remove index %d is outside 0..%d", index, static_cast<int>(_richElements.size()) - 1);
        return;
    }
    _richElements.erase(index);
    _formatTextDirty = true;
}

void RichText::removeElement(RichElement* element) {
    _richElements.eraseObject(element);
    _formatTextDirty = true;
}

Node* RichText::makeLabel(const std::string& text, const std::string& fontName, float fontSize, bool ttf) const {
    if (ttf) {
        return Label::createWithTTF(text, fontName, fontSize, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP);
    }
    return Label::createWithSystemFont(text, fontName, fontSize, Size::ZERO, TextHAlignment::LEFT,
                                       TextVAlignment::TOP);
}

void RichText::formatText() {
    if (!_formatTextDirty) {
        return;
    }
    _elementRenderersContainer->removeAllChildren();
    _elementRenders.clear();
    addNewLine();
    for (ssize_t i = 0; i < _richElements.size(); ++i) {
        RichElement* element = _richElements.at(i);
        switch (element->_type) {
        case RichElement::Type::TEXT: {
            // A bare element (made by a script's "new") carries no text: its
            // kind says TEXT but it is not one.
            auto* text = dynamic_cast<RichElementText*>(element);
            if (!text) {
                break;
            }
            // Written as a negated test so that a NaN size is left out along with zero and
            // negative sizes.
            if (!(text->_fontSize > 0.0f)) {
                // No size to measure or wrap by.
                log("RichText: a text of font size %g is left out", static_cast<double>(text->_fontSize));
                break;
            }
            // With size ignored, the label is added whole to the one row; its width is never
            // measured against any room.
            if (_ignoreSize) {
                const bool ttf = FileUtils::getInstance()->isFileExist(text->_fontName);
                if (Node* renderer = makeLabel(text->_text, text->_fontName, text->_fontSize, ttf)) {
                    renderer->setColor(text->_color);
                    renderer->setOpacity(text->_opacity);
                    pushToContainer(renderer);
                }
            } else {
                handleTextRenderer(text->_text, text->_fontName, text->_fontSize, text->_color, text->_opacity);
            }
            break;
        }
        case RichElement::Type::IMAGE: {
            auto* image = dynamic_cast<RichElementImage*>(element);
            if (!image) {
                break;
            }
            handleImageRenderer(image->_filePath, image->_color, image->_opacity);
            break;
        }
        case RichElement::Type::CUSTOM: {
            auto* custom = dynamic_cast<RichElementCustomNode*>(element);
            if (!custom || !custom->_customNode) {
                break;
            }
            // Colour and opacity are applied to the node only in this mode; handleCustomRenderer
            // places it as it is.
            if (_ignoreSize) {
                custom->_customNode->setColor(custom->_color);
                custom->_customNode->setOpacity(custom->_opacity);
                pushToContainer(custom->_customNode);
            } else {
                handleCustomRenderer(custom->_customNode);
            }
            break;
        }
        }
    }
    formarRenderers();
    _formatTextDirty = false;
}

void RichText::handleImageRenderer(const std::string& filePath, const Color3B& color, GLubyte opacity) {
    Sprite* sprite = Sprite::create(filePath);
    if (!sprite) {
        log("RichText: the image \"%s\" could not be loaded and is left out", filePath.c_str());
        return;
    }
    // Like a custom node, the sprite gets the element's colour and opacity only with size ignored;
    // otherwise handleCustomRenderer just fits it into a row.
    if (_ignoreSize) {
        sprite->setColor(color);
        sprite->setOpacity(opacity);
        pushToContainer(sprite);
    } else {
        handleCustomRenderer(sprite);
    }
}

void RichText::handleTextRenderer(const std::string& text, const std::string& fontName, float fontSize,
                                  const Color3B& color, GLubyte opacity) {
    // A font name that is an existing file is taken as a TTF font, and its text is kept as one
    // line; system-font text is split at carriage returns and line feeds.
    const bool ttf = FileUtils::getInstance()->isFileExist(fontName);
    std::vector<std::string> lines;
    if (ttf) {
        lines.push_back(text);
    } else {
        std::string::size_type start = 0;
        while (start < text.size()) {
            // Empty pieces are dropped, so a CR LF pair is one break and blank lines vanish: both
            // a CR LF b and a LF LF b give the two lines a and b.
            const std::string::size_type stop = text.find_first_of("\r\n", start);
            const std::string line = text.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
            if (!line.empty()) {
                lines.push_back(line);
            }
            if (stop == std::string::npos) {
                break;
            }
            start = stop + 1;
        }
    }

    for (size_t index = 0; index < lines.size(); ++index) {
        // A line that overflows is cut into a head for this row and a tail
        // that starts the next, as often as it takes.
        std::string remaining = lines[index];
        while (!remaining.empty()) {
            Node* label = makeLabel(remaining, fontName, fontSize, ttf);
            if (!label) {
                break;
            }
            const float width = label->getContentSize().width;
            const float spaceBefore = _leftSpaceWidth;
            _leftSpaceWidth -= width;
            // It fits when room is left over: 100 of room and a 60-wide label leave 40, and the
            // label is placed.
            if (_leftSpaceWidth >= 0.0f) {
                label->setColor(color);
                label->setOpacity(opacity);
                pushToContainer(label);
                break;
            }
            const int characters = StringUtils::getCharacterCountInUTF8String(remaining);
            // The split is estimated from the room before this label, not from real glyph widths:
            // with 40 left and font size 20, four one-byte characters of 10 each fit.
            int fits = getContainStringCount(remaining, spaceBefore, fontSize);
            // An empty row takes at least one character, or a row narrower
            // than any character would wrap for ever.
            const bool rowEmpty = !_elementRenders.empty() && _elementRenders.back().empty();
            if (fits < 1 && rowEmpty) {
                fits = 1;
            }
            // Capped at the character count, so the tail length characters - fits is never
            // negative.
            fits = std::min(fits, characters);
            const std::string head = Helper::getSubStringOfUTF8String(remaining, 0, static_cast<size_t>(fits));
            const std::string tail = Helper::getSubStringOfUTF8String(remaining, static_cast<size_t>(fits),
                                                                      static_cast<size_t>(characters - fits));
            // The head goes on the current row only if at least one character fits; the cut is
            // made by characters, not bytes.
            if (fits >= 1) {
                if (Node* headLabel = makeLabel(head, fontName, fontSize, ttf)) {
                    headLabel->setColor(color);
                    headLabel->setOpacity(opacity);
                    pushToContainer(headLabel);
                }
            }
            addNewLine();
            // Nothing fitted in a row that already holds something: the whole
            // run starts the next row. Only an empty row that could take no
            // character (malformed text that cannot be cut) stops here.
            if (tail == remaining && rowEmpty) {
                break;
            }
            remaining = tail;
        }
        // Each break between split lines also starts a new row; the last line leaves the row open
        // for the next element.
        if (index + 1 < lines.size()) {
            addNewLine();
        }
    }
}

int RichText::getContainStringCount(const std::string& text, float maxWidth, float fontSize) {
    int count = 0;
    float width = 0.0f;
    // Walks by UTF-8 lead byte. A one-byte character counts half the font size, and the lead byte
    // of a two- to four-byte sequence counts the full size. With maxWidth 35 and size 20, the
    // characters a, b and one three-byte character reach widths 10, 20 and 40, so 2 is returned.
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        float charWidth = fontSize;
        size_t size = 0;
        if (lead >= 0x01 && lead <= 0x7F) {
            size = 1;
            charWidth = 0.5f * fontSize;
        } else if (lead >= 0xC0 && lead <= 0xDF) {
            size = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            size = 3;
        } else if (lead >= 0xF0 && lead <= 0xF6) {
            size = 4;
        }
        width += charWidth;
        // Strictly greater, so a character that ends exactly at maxWidth still counts.
        if (width > maxWidth) {
            break;
        }
        ++count;
        // A byte that starts no character still counts, and moves on by one
        // so that the walk ends.
        i += size == 0 ? 1 : size;
    }
    return count;
}

void RichText::handleCustomRenderer(Node* renderer) {
    const Size size = renderer->getContentSize();
    // A node that does not fit starts a new row and takes its width from the full row: with 30 of
    // room, a 50-wide node and a row width of 100, the new row keeps 50. A node wider than a full
    // row still goes there, and the room goes negative.
    _leftSpaceWidth -= size.width;
    if (_leftSpaceWidth < 0.0f) {
        addNewLine();
        pushToContainer(renderer);
        _leftSpaceWidth -= size.width;
    } else {
        pushToContainer(renderer);
    }
}

void RichText::addNewLine() {
    _leftSpaceWidth = _customSize.width;
    _elementRenders.emplace_back();
}

void RichText::pushToContainer(Node* renderer) {
    if (_elementRenders.empty()) {
        return;
    }
    _elementRenders.back().pushBack(renderer);
}

void RichText::formarRenderers() {
    // Only the first row exists here. Renderers go left to right at y 0 by their unscaled sizes,
    // and the container takes their summed width and the tallest height.
    if (_ignoreSize) {
        float newContentSizeWidth = 0.0f;
        float newContentSizeHeight = 0.0f;
        Vector<Node*>& row = _elementRenders.front();
        float nextPosX = 0.0f;
        for (ssize_t j = 0; j < row.size(); ++j) {
            Node* renderer = row.at(j);
            renderer->setAnchorPoint(Vec2::ZERO);
            renderer->setPosition(nextPosX, 0.0f);
            _elementRenderersContainer->addChild(renderer, 1);
            const Size size = renderer->getContentSize();
            newContentSizeWidth += size.width;
            newContentSizeHeight = std::max(newContentSizeHeight, size.height);
            nextPosX += size.width;
        }
        _elementRenderersContainer->setContentSize(Size(newContentSizeWidth, newContentSizeHeight));
    } else {
        float newContentSizeHeight = 0.0f;
        // Each row is as tall as its tallest renderer after vertical scaling.
        std::vector<float> maxHeights(_elementRenders.size(), 0.0f);
        for (size_t i = 0; i < _elementRenders.size(); ++i) {
            Vector<Node*>& row = _elementRenders[i];
            float maxHeight = 0.0f;
            for (ssize_t j = 0; j < row.size(); ++j) {
                Node* renderer = row.at(j);
                maxHeight = std::max(renderer->getContentSize().height * renderer->getScaleY(), maxHeight);
            }
            maxHeights[i] = maxHeight;
            newContentSizeHeight += maxHeights[i];
        }
        // Vertical space is added once per row, the last included: rows of 20 and 30 with a space
        // of 4 give a height of 58.
        newContentSizeHeight += _verticalSpace * static_cast<float>(_elementRenders.size());

        // The content size itself is set below, through the node, so that
        // the anchor point in points follows the new height.
        _customSize.height = newContentSizeHeight;
        // Rows are placed from the top down, each row's bottom lying its height plus the space
        // below the previous one: with the numbers above, at 34 and then at 0.
        float nextPosY = newContentSizeHeight;
        for (size_t i = 0; i < _elementRenders.size(); ++i) {
            Vector<Node*>& row = _elementRenders[i];
            float nextPosX = 0.0f;
            nextPosY -= (maxHeights[i] + _verticalSpace);
            for (ssize_t j = 0; j < row.size(); ++j) {
                Node* renderer = row.at(j);
                renderer->setAnchorPoint(Vec2::ZERO);
                const float scaledHeight = renderer->getContentSize().height * renderer->getScaleY();
                float offset = 0.0f;
                // Offset from the row's bottom: gravity 1 aligns renderers to the bottom, 2
                // centres them in the row, and any other value aligns them to the top.
                if (_gravity == 1) {
                    offset = 0.0f;
                } else if (_gravity == 2) {
                    offset = (maxHeights[i] - scaledHeight) / 2.0f;
                } else {
                    offset = maxHeights[i] - scaledHeight;
                }
                renderer->setPosition(nextPosX, nextPosY + offset);
                _elementRenderersContainer->addChild(renderer, 1);
                nextPosX += renderer->getContentSize().width * renderer->getScaleX();
            }
        }
        _elementRenderersContainer->setContentSize(Size(_contentSize.width, newContentSizeHeight));
    }

    _elementRenders.clear();
    // With size ignored the widget takes the container's size; otherwise it keeps the custom width
    // with the height computed above.
    if (_ignoreSize) {
        setContentSize(getVirtualRendererSize());
    } else {
        setContentSize(_customSize);
    }
    updateContentSizeWithTextureSize(_contentSize);
    placeContainer();
}

void RichText::placeContainer() {
    // The container is as large as the widget and shares its anchor: placed
    // at the widget's anchor point it covers the widget's own box, whatever
    // the anchor (at the middle this is the widget's centre).
    if (_elementRenderersContainer) {
        _elementRenderersContainer->setPosition(_contentSize.width * _anchorPoint.x,
                                                _contentSize.height * _anchorPoint.y);
    }
}

void RichText::adaptRenderers() { formatText(); }

void RichText::setAnchorPoint(const Vec2& pt) {
    // The container follows the anchor and is moved, so it keeps covering the widget's box.
    Widget::setAnchorPoint(pt);
    if (_elementRenderersContainer) {
        _elementRenderersContainer->setAnchorPoint(pt);
        placeContainer();
    }
}

Size RichText::getVirtualRendererSize() const {
    return _elementRenderersContainer ? _elementRenderersContainer->getContentSize() : Size::ZERO;
}

void RichText::ignoreContentAdaptWithSize(bool ignore) {
    if (_ignoreSize != ignore) {
        _formatTextDirty = true;
        Widget::ignoreContentAdaptWithSize(ignore);
    }
}

} // namespace kiln::ui
