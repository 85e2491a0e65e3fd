#pragma once

#include <cstdarg>
#include <string>

#include "core/Value.h"
#include "core/Vector.h"
#include "scene/Layer.h"

namespace kiln {

class MenuItem;

// A window-sized layer of menu items that turns single touches into item
// selection and activation, and lays its items out in a column, a row or a
// grid given by counts.
class Menu : public Layer {
public:
    enum class State {
        WAITING = 0,
        TRACKING_TOUCH = 1,
    };

    static const int DEFAULT_PADDING = 5;

    static Menu* create();
    // The list ends with a null pointer.
    static Menu* create(MenuItem* item, ...);
    static Menu* createWithArray(const Vector<MenuItem*>& arrayOfItems);
    static Menu* createWithItem(MenuItem* item);
    static Menu* createWithItems(MenuItem* firstItem, va_list args);

    bool init() override;
    bool initWithArray(const Vector<MenuItem*>& arrayOfItems);

    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);
    // Counts of items per row (top to bottom) / per column (left to right).
    void alignItemsInColumnsWithArray(const ValueVector& rows);
    void alignItemsInRowsWithArray(const ValueVector& columns);

    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool value) { _enabled = value; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;

    using Layer::addChild;
    void addChild(Node* child) override;
    void addChild(Node* child, int zOrder) override;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    using Layer::removeChild;
    void removeChild(Node* child, bool cleanup) override;

    void onEnter() override;
    void onExit() override;
    void setOpacityModifyRGB(bool value) override { (void)value; }
    bool isOpacityModifyRGB() const override { return false; }

    std::string getDescription() const override;

    State getState() const { return _state; }
    MenuItem* getSelectedItem() const { return _selectedItem; }

protected:
    Menu() = default;
    ~Menu() override = default;

    MenuItem* getItemForTouch(Touch* touch);

    bool _enabled = false;
    State _state = State::WAITING;
    // One of the children: not counted.
    MenuItem* _selectedItem = nullptr;
};

}  // namespace kiln
