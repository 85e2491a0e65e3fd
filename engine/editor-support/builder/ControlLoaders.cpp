/*
 * Property handlers for extension controls and scroll views. Each handler checks the property
 * name, applies the values it knows to the node, and passes every other name to the loader it
 * derives from, so a button falls through ControlLoader to NodeLoader and names they do not know
 * still get the base handling. Per-state button properties are spelled "name|n"; splitState pulls
 * the name and state out of that form before the name is compared. Nodes are cast to the concrete
 * types without checks, which holds only for nodes made by the matching createNode.
 */
#include "editor-support/builder/ControlLoaders.h"

#include <string>

#include "editor-support/builder/CCBFile.h"
#include "extensions/ControlButton.h"
#include "extensions/ScrollView.h"

namespace kilnbuilder {

namespace {
using kiln::extension::Control;
using kiln::extension::ControlButton;

// The state a "name|n" property is for, with the name before the bar; false
// when the name has no known state.
bool splitState(const std::string& full, std::string& name, Control::State& state) {
    // rfind takes the last bar, so "a|b|1" splits into name "a|b" and state NORMAL. Exactly one
    // character must follow it: for "title|2" the bar is at 5 and the size is 7, which passes;
    // "title|12" and "title|" fail.
    size_t bar = full.rfind('|');
    if (bar == std::string::npos || bar + 2 != full.size()) {
        return false;
    }
    // Only the digits 1 to 3 map to a state; on any other character, or any earlier failure, name
    // and state are left untouched.
    switch (full[bar + 1]) {
    case '1':
        state = Control::State::NORMAL;
        break;
    case '2':
        state = Control::State::HIGHLIGHTED;
        break;
    case '3':
        state = Control::State::DISABLED;
        break;
    default:
        return false;
    }
    name = full.substr(0, bar);
    return true;
}

// Unchecked cast: the callers assume the node was made by ControlButtonLoader::createNode.
ControlButton* button(kiln::Node* node) { return static_cast<ControlButton*>(node); }
} // namespace

// Shared by every loader derived from ControlLoader, so a button's enabled and selected flags are
// set here after ControlButtonLoader passes them down.
void ControlLoader::onHandlePropTypeCheck(kiln::Node* node, kiln::Node* parent, const char* propertyName, bool check,
                                          CCBReader* reader) {
    std::string name = propertyName;
    if (name == "enabled") {
        static_cast<Control*>(node)->setEnabled(check);
    } else if (name == "selected") {
        static_cast<Control*>(node)->setSelected(check);
    } else {
        NodeLoader::onHandlePropTypeCheck(node, parent, propertyName, check, reader);
    }
}

void ControlLoader::onHandlePropTypeBlockControl(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                 BlockControlData* data, CCBReader* reader) {
    if (std::string(propertyName) == "ccControl") {
        // The handler is added only when the data, its handler and its target are all present;
        // otherwise ccControl is dropped without reaching NodeLoader. The stored event bits are
        // cast straight to Control::EventType.
        if (data != nullptr && data->mSELControlHandler != nullptr && data->_target != nullptr) {
            static_cast<Control*>(node)->addTargetWithActionForControlEvents(
                data->_target, data->mSELControlHandler, static_cast<Control::EventType>(data->mControlEvents));
        }
    } else {
        NodeLoader::onHandlePropTypeBlockControl(node, parent, propertyName, data, reader);
    }
}

// Parent and reader are not used.
kiln::Node* ControlButtonLoader::createNode(kiln::Node*, CCBReader*) { return ControlButton::create(); }

void ControlButtonLoader::onHandlePropTypeCheck(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                bool check, CCBReader* reader) {
    // zoomOnTouchDown is for buttons only; the rest go to ControlLoader, which handles enabled and
    // selected before NodeLoader.
    if (std::string(propertyName) == "zoomOnTouchDown") {
        button(node)->setZoomOnTouchDown(check);
    } else {
        ControlLoader::onHandlePropTypeCheck(node, parent, propertyName, check, reader);
    }
}

void ControlButtonLoader::onHandlePropTypeString(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                 const char* text, CCBReader* reader) {
    std::string name;
    Control::State state;
    // ControlLoader does not handle strings, so names other than title with a state end in
    // NodeLoader's handler. "title|3" sets the disabled title.
    if (splitState(propertyName, name, state) && name == "title") {
        button(node)->setTitleForState(text, state);
    } else {
        ControlLoader::onHandlePropTypeString(node, parent, propertyName, text, reader);
    }
}

void ControlButtonLoader::onHandlePropTypeFontTTF(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                  const char* fontTTF, CCBReader* reader) {
    std::string name;
    Control::State state;
    // The font and size handlers follow the same form: "titleTTF|1" sets the normal-state font,
    // "titleTTFSize|2" the highlighted size.
    if (splitState(propertyName, name, state) && name == "titleTTF") {
        button(node)->setTitleTTFForState(fontTTF, state);
    } else {
        ControlLoader::onHandlePropTypeFontTTF(node, parent, propertyName, fontTTF, reader);
    }
}

void ControlButtonLoader::onHandlePropTypeFloatScale(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                     float value, CCBReader* reader) {
    std::string name;
    Control::State state;
    if (splitState(propertyName, name, state) && name == "titleTTFSize") {
        button(node)->setTitleTTFSizeForState(value, state);
    } else {
        ControlLoader::onHandlePropTypeFloatScale(node, parent, propertyName, value, reader);
    }
}

void ControlButtonLoader::onHandlePropTypePoint(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                const kiln::Vec2& point, CCBReader* reader) {
    if (std::string(propertyName) == "labelAnchorPoint") {
        button(node)->setLabelAnchorPoint(point);
    } else {
        ControlLoader::onHandlePropTypePoint(node, parent, propertyName, point, reader);
    }
}

void ControlButtonLoader::onHandlePropTypeSize(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                               const kiln::Size& size, CCBReader* reader) {
    // Only this exact name sets the preferred size; a size under any other name, including
    // contentSize, goes to ControlLoader and so to NodeLoader.
    if (std::string(propertyName) == "preferedSize") {
        button(node)->setPreferredSize(size);
    } else {
        ControlLoader::onHandlePropTypeSize(node, parent, propertyName, size, reader);
    }
}

void ControlButtonLoader::onHandlePropTypeSpriteFrame(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                      kiln::SpriteFrame* spriteFrame, CCBReader* reader) {
    std::string name;
    Control::State state;
    if (splitState(propertyName, name, state) && name == "backgroundSpriteFrame") {
        // A null frame under a matching name is dropped: the state keeps its background and
        // nothing is passed on.
        if (spriteFrame != nullptr) {
            button(node)->setBackgroundSpriteFrameForState(spriteFrame, state);
        }
    } else {
        ControlLoader::onHandlePropTypeSpriteFrame(node, parent, propertyName, spriteFrame, reader);
    }
}

void ControlButtonLoader::onHandlePropTypeColor3(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                 kiln::Color3B color, CCBReader* reader) {
    std::string name;
    Control::State state;
    // "titleColor|1" colours the normal title; a colour with no state suffix falls through.
    if (splitState(propertyName, name, state) && name == "titleColor") {
        button(node)->setTitleColorForState(color, state);
    } else {
        ControlLoader::onHandlePropTypeColor3(node, parent, propertyName, color, reader);
    }
}

kiln::Node* ScrollViewLoader::createNode(kiln::Node*, CCBReader*) { return kiln::extension::ScrollView::create(); }

void ScrollViewLoader::onHandlePropTypeSize(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                            const kiln::Size& size, CCBReader* reader) {
    // contentSize sets the view size instead of going to NodeLoader, so the node's own content
    // size is not set here.
    if (std::string(propertyName) == "contentSize") {
        static_cast<kiln::extension::ScrollView*>(node)->setViewSize(size);
    } else {
        NodeLoader::onHandlePropTypeSize(node, parent, propertyName, size, reader);
    }
}

void ScrollViewLoader::onHandlePropTypeCCBFile(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                               kiln::Node* fileNode, CCBReader* reader) {
    if (std::string(propertyName) == "container") {
        auto* view = static_cast<kiln::extension::ScrollView*>(node);
        // The inset is updated after the container is swapped in; a null document node leaves the
        // old container.
        if (fileNode != nullptr) {
            view->setContainer(fileNode);
            view->updateInset();
        }
    } else {
        NodeLoader::onHandlePropTypeCCBFile(node, parent, propertyName, fileNode, reader);
    }
}

void ScrollViewLoader::onHandlePropTypeCheck(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                             bool check, CCBReader* reader) {
    std::string name = propertyName;
    auto* view = static_cast<kiln::extension::ScrollView*>(node);
    if (name == "clipsToBounds") {
        view->setClippingToBounds(check);
    } else if (name == "bounces") {
        view->setBounceable(check);
    } else {
        NodeLoader::onHandlePropTypeCheck(node, parent, propertyName, check, reader);
    }
}

void ScrollViewLoader::onHandlePropTypeFloat(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                             float value, CCBReader* reader) {
    // Set straight on the node rather than through NodeLoader's float handling.
    if (std::string(propertyName) == "scale") {
        node->setScale(value);
    } else {
        NodeLoader::onHandlePropTypeFloat(node, parent, propertyName, value, reader);
    }
}

void ScrollViewLoader::onHandlePropTypeIntegerLabeled(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                      int value, CCBReader* reader) {
    // Unknown values are not forwarded to NodeLoader; for example 3 is simply dropped.
    if (std::string(propertyName) == "direction") {
        // Only the directions the view knows; others leave it as it is.
        if (value >= -1 && value <= 2) {
            static_cast<kiln::extension::ScrollView*>(node)->setDirection(
                static_cast<kiln::extension::ScrollView::Direction>(value));
        }
    } else {
        NodeLoader::onHandlePropTypeIntegerLabeled(node, parent, propertyName, value, reader);
    }
}

} // namespace kilnbuilder
