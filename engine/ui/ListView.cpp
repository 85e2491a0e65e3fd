/*
 * Implements a scrolling list whose items are the widget children of its inner container, kept in
 * order in _items. Every add and insert path hands the child to the inner container's linkChild
 * and records it in _items only if that succeeds; removals erase it again. Changes to items,
 * gravity, margin, column count or size only set _refreshViewDirty. The next doLayout runs the
 * normal layout and then refreshView, which renumbers z-orders, rewrites each item's linear
 * parameter and resizes the inner container. Touch handling turns presses on an item into
 * selection events.
 */
#include "ui/ListView.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "core/SenderGuard.h"

namespace kiln::ui {

ListView::ListView() { setTouchEnabled(true); }

// Releases the retained item model.
ListView::~ListView() {
    _items.clear();
    if (_model) {
        _model->release();
        _model = nullptr;
    }
}

ListView* ListView::create() {
    return createAutoreleased(new (std::nothrow) ListView(), [&](ListView* view) { return view->init(); });
}

Ref* ListView::createInstance() { return create(); }

std::string ListView::getDescription() const { return "ListView"; }

bool ListView::init() {
    if (!ScrollView::init()) {
        return false;
    }
    setLayoutType(Type::VERTICAL);
    return true;
}

// The new model is retained before the old one is released, so passing the current model again
// keeps it alive; null is ignored.
void ListView::setItemModel(Widget* model) {
    if (!model) {
        return;
    }
    model->retain();
    if (_model) {
        _model->release();
    }
    _model = model;
}

// Rewrites an item's linear parameter to match the list's direction and gravity, and creates and
// attaches one only if the item has none. A gravity for the other axis leaves the existing gravity
// as it was.
void ListView::remedyLayoutParameter(Widget* item) {
    if (!item) {
        return;
    }
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter());
    const bool isNew = parameter == nullptr;
    if (_direction != Direction::VERTICAL && _direction != Direction::HORIZONTAL) {
        return;
    }
    if (isNew) {
        parameter = LinearLayoutParameter::create();
        if (!parameter) {
            return;
        }
    }
    const ssize_t index = getIndex(item);
    // Only items after the first group get _itemsMargin on their leading side; e.g. with lanes()
    // at 3, indices 0 to 2 get a zero margin and index 3 onward gets the gap. An item not yet in
    // _items has index -1 and gets no gap.
    const bool pastFirstGroup = index >= 0 && index / lanes() > 0;
    using LinearGravity = LinearLayoutParameter::LinearGravity;
    if (_direction == Direction::VERTICAL) {
        switch (_gravity) {
        case Gravity::LEFT:
            parameter->setGravity(LinearGravity::LEFT);
            break;
        case Gravity::RIGHT:
            parameter->setGravity(LinearGravity::RIGHT);
            break;
        case Gravity::CENTER_HORIZONTAL:
            parameter->setGravity(LinearGravity::CENTER_HORIZONTAL);
            break;
        default:
            break;
        }
        parameter->setMargin(pastFirstGroup ? Margin(0, _itemsMargin, 0, 0) : Margin());
    } else {
        switch (_gravity) {
        case Gravity::TOP:
            parameter->setGravity(LinearGravity::TOP);
            break;
        case Gravity::BOTTOM:
            parameter->setGravity(LinearGravity::BOTTOM);
            break;
        case Gravity::CENTER_VERTICAL:
            parameter->setGravity(LinearGravity::CENTER_VERTICAL);
            break;
        default:
            break;
        }
        parameter->setMargin(pastFirstGroup ? Margin(_itemsMargin, 0, 0, 0) : Margin());
    }
    if (isNew) {
        item->setLayoutParameter(parameter);
    }
}

void ListView::pushBackDefaultItem() {
    if (!_model) {
        return;
    }
    Widget* item = _model->clone();
    if (!item) {
        return;
    }
    // This runs before addChild, so the item is not yet indexed and gets the first-group margin;
    // the pending refresh recomputes it.
    remedyLayoutParameter(item);
    addChild(item);
    _refreshViewDirty = true;
}

void ListView::insertDefaultItem(ssize_t index) {
    if (!_model) {
        return;
    }
    // index may equal the size, which appends.
    if (index < 0 || index > _items.size()) {
        log("ListView: insert index %zd is outside 0..%zd", index, _items.size());
        return;
    }
    Widget* item = _model->clone();
    if (!item) {
        return;
    }
    if (!getInnerContainer()->linkChild(item, "ListView::insertDefaultItem", [&] { ScrollView::addChild(item); })) {
        return;
    }
    // The item is inserted before its parameter is remedied, so its real index decides its margin.
    _items.insert(index, item);
    remedyLayoutParameter(item);
    _refreshViewDirty = true;
}

void ListView::pushBackCustomItem(Widget* item) {
    if (!item) {
        return;
    }
    remedyLayoutParameter(item);
    addChild(item);
    _refreshViewDirty = true;
}

void ListView::insertCustomItem(Widget* item, ssize_t index) {
    if (!item) {
        return;
    }
    if (index < 0 || index > _items.size()) {
        log("ListView: insert index %zd is outside 0..%zd", index, _items.size());
        return;
    }
    // Only a widget the inner container took is an item.
    if (!getInnerContainer()->linkChild(item, "ListView::insertCustomItem", [&] { ScrollView::addChild(item); })) {
        return;
    }
    _items.insert(index, item);
    remedyLayoutParameter(item);
    _refreshViewDirty = true;
}

void ListView::removeItem(ssize_t index) {
    Widget* item = getItem(index);
    if (!item) {
        return;
    }
    removeChild(item, true);
    _refreshViewDirty = true;
}

void ListView::removeLastItem() { removeItem(_items.size() - 1); }

void ListView::removeAllItems() { removeAllChildren(); }

Widget* ListView::getItem(ssize_t index) const { return _items.at(index); }

ssize_t ListView::getIndex(Widget* item) const { return item ? _items.getIndex(item) : -1; }

// --- children ---

void ListView::addChild(Node* child) {
    // Forwards with the child's own z-order and name, ending in the named overload.
    if (child) {
        addChild(child, child->getLocalZOrder(), child->getName());
    }
}

void ListView::addChild(Node* child, int localZOrder) {
    if (child) {
        addChild(child, localZOrder, child->getName());
    }
}

void ListView::addChild(Node* child, int localZOrder, int tag) {
    // Only a widget the inner container took is an item.
    if (getInnerContainer()->linkChild(child, "ListView::addChild",
                                       [&] { ScrollView::addChild(child, localZOrder, tag); })) {
        // Non-widget children are linked into the container but never become items.
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            _items.pushBack(widget);
        }
    }
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name) {
    // Only a widget the inner container took is an item.
    if (getInnerContainer()->linkChild(child, "ListView::addChild",
                                       [&] { ScrollView::addChild(child, localZOrder, name); })) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            _items.pushBack(widget);
        }
    }
}

// The item entry is erased before the base removal runs.
void ListView::removeChild(Node* child, bool cleanup) {
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        _items.eraseObject(widget);
    }
    ScrollView::removeChild(child, cleanup);
}

void ListView::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void ListView::removeAllChildrenWithCleanup(bool cleanup) {
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    _items.clear();
}

void ListView::onProtectedChildRemoved(Node* child) {
    // The check is taken before the base handler runs.
    const bool container = child == _innerContainer;
    ScrollView::onProtectedChildRemoved(child);
    // The items went with the container.
    if (container) {
        _items.clear();
    }
}

// --- arrangement ---

void ListView::setGravity(Gravity gravity) {
    if (_gravity == gravity) {
        return;
    }
    _gravity = gravity;
    _refreshViewDirty = true;
}

void ListView::setItemsMargin(float margin) {
    if (_itemsMargin == margin) {
        return;
    }
    _itemsMargin = margin;
    _refreshViewDirty = true;
}

// The inner container's column count is set on every call, but the list refreshes only when the
// count changed.
void ListView::setColumnCount(int64_t count) {
    if (count != _columnCount) {
        _refreshViewDirty = true;
    }
    _innerContainer->setColumnCount(count);
    _columnCount = count;
}

// Only the two linear directions are accepted; any other value returns before
// ScrollView::setDirection, leaving the direction and layout type unchanged.
void ListView::setDirection(Direction dir) {
    switch (dir) {
    case Direction::HORIZONTAL:
        setLayoutType(Type::HORIZONTAL);
        break;
    case Direction::VERTICAL:
        setLayoutType(Type::VERTICAL);
        break;
    default:
        return;
    }
    ScrollView::setDirection(dir);
}

// Each z-order is reset to the item's position in _items, so drawing order follows list order.
void ListView::refreshView() {
    for (ssize_t i = 0; i < _items.size(); ++i) {
        Widget* item = _items.at(i);
        item->setLocalZOrder(static_cast<int>(i));
        remedyLayoutParameter(item);
    }
    updateInnerContainerSize();
}

// Sums one size per group, taken from the group's first item, plus _itemsMargin between groups;
// e.g. 7 items in 3 lanes read items 0, 3 and 6 and add two margins. An empty list gives 0.
void ListView::updateInnerContainerSize() {
    const ssize_t count = _items.size();
    const int64_t laneCount = lanes();
    float total = 0.0f;
    int64_t groups = 0;
    for (ssize_t i = 0; i < count; i += static_cast<ssize_t>(laneCount)) {
        const Size size = _items.at(i)->getContentSize();
        total += _direction == Direction::HORIZONTAL ? size.width : size.height;
        ++groups;
    }
    if (groups > 1) {
        total += _itemsMargin * static_cast<float>(groups - 1);
    }
    switch (_direction) {
    case Direction::VERTICAL:
        setInnerContainerSize(Size(_contentSize.width, total));
        break;
    case Direction::HORIZONTAL:
        setInnerContainerSize(Size(total, _contentSize.height));
        break;
    default:
        break;
    }
}

// The base layout runs first, then any pending refresh.
void ListView::doLayout() {
    Layout::doLayout();
    if (_refreshViewDirty) {
        refreshView();
        _refreshViewDirty = false;
    }
}

void ListView::onSizeChanged() {
    ScrollView::onSizeChanged();
    _refreshViewDirty = true;
}

// --- selection ---

void ListView::addEventListener(const ccListViewCallback& callback) { _eventCallback = callback; }

// BEGAN maps to the start event and every other touch type to the end event; both the typed
// callback and the int callback are told.
void ListView::selectedItemEvent(TouchEventType event) {
    const EventType type =
        event == TouchEventType::BEGAN ? EventType::ON_SELECTED_ITEM_START : EventType::ON_SELECTED_ITEM_END;
    SenderGuard guard(this);
    if (_eventCallback) {
        _eventCallback(this, type);
    }
    if (_ccEventCallback) {
        _ccEventCallback(this, static_cast<int>(type));
    }
}

// Fires a start event and then an end event, as a tap would.
void ListView::setCurSelectedIndex(int index) {
    _curSelectedIndex = index;
    // The items take their arranged places before the listeners hear of it.
    doLayout();
    _innerContainer->forceDoLayout();
    selectedItemEvent(TouchEventType::BEGAN);
    selectedItemEvent(TouchEventType::ENDED);
}

void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    ScrollView::interceptTouchEvent(event, sender, touch);
    // A move neither changes the selection nor fires an event.
    if (event == TouchEventType::MOVED) {
        return;
    }
    // Climbs from the touched widget to its ancestor directly inside the inner container, so a
    // touch on a nested child selects the item holding it. If that ancestor is not in _items, the
    // index becomes -1.
    Widget* parent = sender;
    while (parent) {
        if (parent->getParent() == _innerContainer) {
            _curSelectedIndex = getIndex(parent);
            break;
        }
        parent = dynamic_cast<Widget*>(parent->getParent());
    }
    // Only a highlighted sender produces a selection event.
    if (sender->isHighlighted()) {
        selectedItemEvent(event);
    }
}

// --- cloning ---

Widget* ListView::createCloneInstance() { return ListView::create(); }

// Clones each item of the model list and appends it, so item order is kept.
void ListView::copyClonedWidgetChildren(Widget* model) {
    auto* listView = dynamic_cast<ListView*>(model);
    if (!listView) {
        return;
    }
    const Vector<Widget*>& items = listView->getItems();
    for (ssize_t i = 0; i < items.size(); ++i) {
        Widget* item = items.at(i)->clone();
        if (item) {
            remedyLayoutParameter(item);
            addChild(item);
        }
    }
    _refreshViewDirty = true;
}

// Any other kind of widget is ignored entirely, base properties included. The item model is shared
// and retained, not cloned, and the callback is copied.
void ListView::copySpecialProperties(Widget* widget) {
    auto* listView = dynamic_cast<ListView*>(widget);
    if (!listView) {
        return;
    }
    ScrollView::copySpecialProperties(widget);
    setItemModel(listView->_model);
    setItemsMargin(listView->_itemsMargin);
    setGravity(listView->_gravity);
    _eventCallback = listView->_eventCallback;
}

} // namespace kiln::ui
