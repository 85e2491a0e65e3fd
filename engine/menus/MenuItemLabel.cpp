/*
 * Wraps any label node as a menu item that grows while pressed and turns grey while disabled.
 * Selection and unselection run a tagged scale action, either toward 1.2 times the remembered
 * scale or back to that scale. Activation cancels the action and restores that scale before firing
 * the callback. The label is kept as a child, and its size becomes the item's size.
 */
#include "menus/MenuItemLabel.h"

#include <new>

#include "actions/ScaleTo.h"
#include "core/CreateAutoreleased.h"
#include "text/LabelProtocol.h"

namespace kiln {

const int MenuItemLabel::ZOOM_ACTION_TAG = static_cast<int>(0xC0C05002u);

namespace {

constexpr float kZoomDuration = 0.1f;
constexpr float kZoomFactor = 1.2f;

}  // namespace

MenuItemLabel* MenuItemLabel::create(Node* label, const MenuItemCallback& callback) {
    return createAutoreleased(new (std::nothrow) MenuItemLabel(), [&](MenuItemLabel* item) {
        return item->initWithLabel(label, callback);
    });
}

MenuItemLabel* MenuItemLabel::create(Node* label) { return create(label, MenuItemCallback()); }

bool MenuItemLabel::initWithLabel(Node* label, const MenuItemCallback& callback) {
    MenuItem::initWithCallback(callback);
    _originalScale = 1.0f;
    _colorBackup = Color3B::WHITE;
    setDisabledColor(Color3B(126, 126, 126));
    setLabel(label);
    // Cascading makes colour and opacity set on the item, such as the disabled grey, reach the
    // label child.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemLabel::setLabel(Node* node) {
    // Re-setting the current label would add it twice and then remove it.
    if (node == _label) {
        return;
    }
    // A label the tree refused is not kept: nothing would hold it.
    if (node != nullptr) {
        if (!linkChild(node, "MenuItemLabel::setLabel", [&] { addChild(node); })) {
            return;
        }
        // A bottom-left anchor puts the label's origin at the item's origin, so the item's content
        // box covers the label exactly.
        node->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        setContentSize(node->getContentSize());
    }
    if (_label != nullptr) {
        removeChild(_label, true);
    }
    _label = node;
}

void MenuItemLabel::setString(const std::string& label) {
    if (auto* protocol = dynamic_cast<LabelProtocol*>(_label)) {
        protocol->setString(label);
        setContentSize(_label->getContentSize());
    }
}

std::string MenuItemLabel::getString() const {
    if (auto* protocol = dynamic_cast<const LabelProtocol*>(_label)) {
        return protocol->getString();
    }
    return std::string();
}

void MenuItemLabel::activate() {
    if (!_enabled) {
        return;
    }
    // Stopping the zoom first keeps it from scaling the item after activation.
    stopAllActions();
    setScale(_originalScale);
    MenuItem::activate();
}

void MenuItemLabel::selected() {
    if (!_enabled) {
        return;
    }
    MenuItem::selected();
    // While a zoom is still running, the remembered scale is kept. Pressing at scale 1.1, while
    // the item shrinks back from 1.2, still targets 1.0 × 1.2 = 1.2, not 1.1 × 1.2 = 1.32.
    if (Action* action = getActionByTag(ZOOM_ACTION_TAG)) {
        stopAction(action);
    } else {
        _originalScale = getScale();
    }
    if (Action* zoom = ScaleTo::create(kZoomDuration, _originalScale * kZoomFactor)) {
        zoom->setTag(ZOOM_ACTION_TAG);
        runAction(zoom);
    }
}

void MenuItemLabel::unselected() {
    if (!_enabled) {
        return;
    }
    MenuItem::unselected();
    stopActionByTag(ZOOM_ACTION_TAG);
    if (Action* zoom = ScaleTo::create(kZoomDuration, _originalScale)) {
        zoom->setTag(ZOOM_ACTION_TAG);
        runAction(zoom);
    }
}

void MenuItemLabel::setEnabled(bool enabled) {
    if (_enabled != enabled) {
        if (!enabled) {
            // The backup is taken only on a change from enabled to disabled, so disabling twice
            // doesn't overwrite it with the grey.
            _colorBackup = getColor();
            setColor(_disabledColor);
        } else {
            setColor(_colorBackup);
        }
    }
    MenuItem::setEnabled(enabled);
}

}  // namespace kiln
