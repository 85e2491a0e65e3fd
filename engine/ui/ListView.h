/*
 * Declares a ScrollView subclass that keeps its items in a Vector beside the scroll container,
 * with a model widget for default items and settings for gravity, margin and column count. Items
 * are added at the end or at an index, either copied from the model or given as custom widgets;
 * the Node child-adding and child-removal functions are overridden as well. A dirty flag, true at
 * construction and set again by requestRefreshView, marks a pending refresh. Touch events from
 * children reach interceptTouchEvent, and one stored callback is told when an item selection
 * starts or ends.
 */
#pragma once

#include <functional>
#include <string>

#include "ui/ScrollView.h"

namespace kiln::ui {

// A scroll view whose content is an ordered list of items stacked along the
// scroll axis (in lanes when the column count is 2 or more), spaced by a
// margin, with the inner container sized to fit; reports the touched item.
class ListView : public ScrollView {
public:
    enum class Gravity { LEFT = 0, RIGHT, CENTER_HORIZONTAL, TOP, BOTTOM, CENTER_VERTICAL };
    enum class EventType { ON_SELECTED_ITEM_START = 0, ON_SELECTED_ITEM_END };
    using ccListViewCallback = std::function<void(Ref*, EventType)>;

    static ListView* create();
    static Ref* createInstance();

    void setItemModel(Widget* model);
    void pushBackDefaultItem();
    void insertDefaultItem(ssize_t index);
    void pushBackCustomItem(Widget* item);
    void insertCustomItem(Widget* item, ssize_t index);
    void removeLastItem();
    void removeItem(ssize_t index);
    void removeAllItems();
    Widget* getItem(ssize_t index) const;
    Vector<Widget*>& getItems() { return _items; }
    ssize_t getIndex(Widget* item) const;

    void setGravity(Gravity gravity);
    Gravity getGravity() const { return _gravity; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }
    void setColumnCount(int64_t count);
    int64_t getColumnCount() const { return _columnCount; }

    // Only sets the dirty flag; it does no layout work itself.
    void requestRefreshView() { _refreshViewDirty = true; }
    void refreshView();

    using ScrollView::addEventListener;
    // Without the using-declaration above, this overload would hide ScrollView's addEventListener
    // overloads.
    void addEventListener(const ccListViewCallback& callback);
    ssize_t getCurSelectedIndex() const { return _curSelectedIndex; }
    void setCurSelectedIndex(int index);

    void setDirection(Direction dir) override;
    void doLayout() override;

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void removeChild(Node* child, bool cleanup = true) override;

    std::string getDescription() const override;
    bool init() override;

protected:
    ListView();
    ~ListView() override;

    void updateInnerContainerSize();
    void remedyLayoutParameter(Widget* item);
    void onSizeChanged() override;
    void onProtectedChildRemoved(Node* child) override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;
    void selectedItemEvent(TouchEventType event);
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    // Gives the number of lanes used for stacking: a column count below 1 counts as one lane, so 0
    // or -2 give 1, while 3 gives 3.
    int64_t lanes() const { return _columnCount < 1 ? 1 : _columnCount; }

    Widget* _model = nullptr;
    Vector<Widget*> _items;
    Gravity _gravity = Gravity::CENTER_VERTICAL;
    float _itemsMargin = 0.0f;
    // Starts at 0, the first item, before any selection is made.
    ssize_t _curSelectedIndex = 0;
    bool _refreshViewDirty = true;
    ccListViewCallback _eventCallback;
};

} // namespace kiln::ui
