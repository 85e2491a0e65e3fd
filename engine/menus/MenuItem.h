#pragma once

#include <functional>
#include <string>

#include "scene/Node.h"

namespace kiln {

// Called with the activated item as the sender.
using MenuItemCallback = std::function<void(Ref*)>;

// A node that a menu selects and activates: a selected state, an enabled
// flag, a callback and, for items made by scripts, a script event.
class MenuItem : public Node {
public:
    static MenuItem* create();
    static MenuItem* create(const MenuItemCallback& callback);

    bool initWithCallback(const MenuItemCallback& callback);

    // The item's box in its parent's space.
    Rect rect() const;

    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool value) { _enabled = value; }
    virtual bool isSelected() const { return _selected; }

    void setCallback(const MenuItemCallback& callback) { _callback = callback; }

    std::string getDescription() const override;
    void onExit() override;

protected:
    MenuItem() = default;
    ~MenuItem() override = default;

    bool _selected = false;
    bool _enabled = false;
    MenuItemCallback _callback;
};

}  // namespace kiln
