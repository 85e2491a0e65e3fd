#pragma once

#include <string>

#include "core/Types.h"
#include "menus/MenuItem.h"

namespace kiln {

// A menu item that shows any label node: zooms while pressed and greys out
// while disabled.
class MenuItemLabel : public MenuItem {
public:
    static const int ZOOM_ACTION_TAG;

    static MenuItemLabel* create(Node* label, const MenuItemCallback& callback);
    static MenuItemLabel* create(Node* label);

    bool initWithLabel(Node* label, const MenuItemCallback& callback);

    // Sets the text when the label implements the label interface.
    void setString(const std::string& label);
    std::string getString() const;

    const Color3B& getDisabledColor() const { return _disabledColor; }
    void setDisabledColor(const Color3B& color) { _disabledColor = color; }
    Node* getLabel() const { return _label; }
    void setLabel(Node* node);

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    MenuItemLabel() = default;
    ~MenuItemLabel() override = default;

    Color3B _colorBackup;
    float _originalScale = 1.0f;
    Color3B _disabledColor;
    Node* _label = nullptr;
};

}  // namespace kiln
