/*
 * Implements the base menu item: autoreleased creation, setup to a centred anchor in the enabled
 * and unselected state, the item's hit box, and activation. Activation is the only path to the
 * item's action. It does nothing while the item is disabled. Otherwise it runs the stored callback
 * and then, for items made by scripts, sends a menu-click event to the script engine. Selecting
 * and unselecting only flip the flag that subclasses build on.
 */
#include "menus/MenuItem.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/ScriptEngineManager.h"
#include "core/StringUtils.h"

namespace kiln {

MenuItem* MenuItem::create() { return create(MenuItemCallback()); }

MenuItem* MenuItem::create(const MenuItemCallback& callback) {
    return createAutoreleased(new (std::nothrow) MenuItem(),
                              [&](MenuItem* item) { return item->initWithCallback(callback); });
}

bool MenuItem::initWithCallback(const MenuItemCallback& callback) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    _enabled = true;
    _selected = false;
    return true;
}

// Example: position (100, 50), size 40×20 and anchor (0.5, 0.5) give a box at (80, 40) sized
// 40×20.
Rect MenuItem::rect() const {
    return Rect(_position.x - _contentSize.width * _anchorPoint.x,
                _position.y - _contentSize.height * _anchorPoint.y, _contentSize.width,
                _contentSize.height);
}

void MenuItem::activate() {
    if (!_enabled) {
        return;
    }
    if (_callback) {
        _callback(this);
    }
    if (_scriptType != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            ObjectScriptData data(this);
            ScriptEvent scriptEvent(kMenuClickedEvent, &data);
            engine->sendEvent(&scriptEvent);
        }
    }
}

void MenuItem::selected() { _selected = true; }

void MenuItem::unselected() { _selected = false; }

std::string MenuItem::getDescription() const { return StringUtils::format("<MenuItem | tag = %d>", _tag); }

void MenuItem::onExit() { Node::onExit(); }

}  // namespace kiln
