/*
 * Implements a touch-driven menu layer that fills the window and owns MenuItem children. It turns
 * a touch into at most one item activation, and it has helpers that lay the children out in a
 * column, a row or a grid. A touch is claimed in onTouchBegan only when it lands on a visible,
 * enabled item; moves then switch the highlighted item, and the end of the touch unselects and
 * activates whatever is still selected. _state and _selectedItem carry the touch between these
 * callbacks, and removeChild and onExit reset them.
 */
#include "menus/Menu.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/CreateAutoreleased.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/Log.h"
#include "core/SenderGuard.h"
#include "core/StringUtils.h"
#include "core/Touch.h"
#include "menus/MenuItem.h"
#include "scene/EventDispatcher.h"
#include "scene/SceneServices.h"

namespace kiln {

namespace {

// Whole-number measure of a size; a NaN size counts as nothing.
int wholeOrZero(float value) { return std::isnan(value) ? 0 : static_cast<int>(value); }

// The counts of a grid layout, each at least 0.
std::vector<int> readCounts(const ValueVector& values) {
    std::vector<int> counts;
    counts.reserve(values.size());
    for (const Value& value : values) {
        counts.push_back(std::max(0, value.asInt()));
    }
    return counts;
}

}  // namespace

Menu* Menu::create() { return createWithArray(Vector<MenuItem*>()); }

// The arguments after item must be MenuItem pointers ending with nullptr; createWithItems stops at
// the first null.
Menu* Menu::create(MenuItem* item, ...) {
    va_list args;
    va_start(args, item);
    Menu* menu = createWithItems(item, args);
    va_end(args);
    return menu;
}

Menu* Menu::createWithItem(MenuItem* item) { return create(item, nullptr); }

// A null first item yields an empty menu without reading args at all.
Menu* Menu::createWithItems(MenuItem* firstItem, va_list args) {
    Vector<MenuItem*> items;
    if (firstItem != nullptr) {
        items.pushBack(firstItem);
        MenuItem* item = va_arg(args, MenuItem*);
        while (item != nullptr) {
            items.pushBack(item);
            item = va_arg(args, MenuItem*);
        }
    }
    return createWithArray(items);
}

Menu* Menu::createWithArray(const Vector<MenuItem*>& arrayOfItems) {
    return createAutoreleased(new (std::nothrow) Menu(),
                              [&](Menu* menu) { return menu->initWithArray(arrayOfItems); });
}

bool Menu::init() { return initWithArray(Vector<MenuItem*>()); }

bool Menu::initWithArray(const Vector<MenuItem*>& arrayOfItems) {
    if (!Layer::init()) {
        return false;
    }
    _enabled = true;
    const Size winSize = SceneServices::get()->getWinSize();
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(winSize);
    setPosition(Vec2(winSize.width / 2, winSize.height / 2));

    int z = 0;
    for (MenuItem* item : arrayOfItems) {
        addChild(item, z);
        ++z;
    }

    _selectedItem = nullptr;
    _state = State::WAITING;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    auto* listener = EventListenerTouchOneByOne::create();
    // Swallowing means a touch this menu claims in onTouchBegan is not passed on to listeners
    // below.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    // With no dispatcher the menu is built but never receives touches.
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    }
    return true;
}

void Menu::addChild(Node* child) { Layer::addChild(child); }

void Menu::addChild(Node* child, int zOrder) { Layer::addChild(child, zOrder); }

void Menu::addChild(Node* child, int zOrder, int tag) { Layer::addChild(child, zOrder, tag); }

void Menu::addChild(Node* child, int zOrder, const std::string& name) { Layer::addChild(child, zOrder, name); }

void Menu::removeChild(Node* child, bool cleanup) {
    // Clearing the selection here is what the re-check in onTouchEnded relies on when an item
    // removes itself.
    if (child != nullptr && child == _selectedItem) {
        _selectedItem = nullptr;
    }
    Layer::removeChild(child, cleanup);
}

void Menu::onEnter() { Layer::onEnter(); }

void Menu::onExit() {
    // Leaving mid-touch unselects the highlighted item and returns to WAITING, so a touch after
    // re-entry is not refused.
    if (_state == State::TRACKING_TOUCH) {
        if (_selectedItem != nullptr) {
            _selectedItem->unselected();
            _selectedItem = nullptr;
        }
        _state = State::WAITING;
    }
    Layer::onExit();
}

std::string Menu::getDescription() const { return StringUtils::format("<Menu | Tag = %d>", _tag); }

// --- touches ---

bool Menu::onTouchBegan(Touch* touch, Event* event) {
    (void)event;
    // Only one touch is tracked at a time: while TRACKING_TOUCH, any new touch is declined.
    if (_state != State::WAITING || !_visible || !_enabled) {
        return false;
    }
    // A hidden ancestor hides the menu even when the menu itself is visible, so such touches are
    // declined too.
    for (Node* c = _parent; c != nullptr; c = c->getParent()) {
        if (!c->isVisible()) {
            return false;
        }
    }
    _selectedItem = getItemForTouch(touch);
    if (_selectedItem != nullptr) {
        _state = State::TRACKING_TOUCH;
        _selectedItem->selected();
        return true;
    }
    return false;
}

void Menu::onTouchEnded(Touch* touch, Event* event) {
    (void)touch;
    (void)event;
    // The item's callback may drop the last other reference to the menu.
    SenderGuard guard(this);
    if (_selectedItem != nullptr) {
        _selectedItem->unselected();
        // Unselecting may remove the item; re-check before activating.
        if (_selectedItem != nullptr) {
            _selectedItem->activate();
        }
    }
    _state = State::WAITING;
}

void Menu::onTouchCancelled(Touch* touch, Event* event) {
    (void)touch;
    (void)event;
    SenderGuard guard(this);
    if (_selectedItem != nullptr) {
        _selectedItem->unselected();
    }
    _state = State::WAITING;
}

void Menu::onTouchMoved(Touch* touch, Event* event) {
    (void)event;
    MenuItem* currentItem = getItemForTouch(touch);
    // Dragging off every item leaves _selectedItem null, so releasing there activates nothing;
    // dragging back onto an item selects it again.
    if (currentItem != _selectedItem) {
        if (_selectedItem != nullptr) {
            _selectedItem->unselected();
        }
        _selectedItem = currentItem;
        if (_selectedItem != nullptr) {
            _selectedItem->selected();
        }
    }
}

MenuItem* Menu::getItemForTouch(Touch* touch) {
    const Vec2 touchLocation = touch->getLocation();
    // Searches from the last child to the first, so where items overlap the later one wins;
    // non-items, hidden items and disabled items are skipped.
    for (auto it = _children.rbegin(); it != _children.rend(); ++it) {
        auto* child = dynamic_cast<MenuItem*>(*it);
        if (child == nullptr || !child->isVisible() || !child->isEnabled()) {
            continue;
        }
        const Vec2 local = child->convertToNodeSpace(touchLocation);
        const Size& size = child->getContentSize();
        // The hit box spans (0, 0) to the content size in the child's own coordinates, which
        // convertToNodeSpace maps the touch into.
        const Rect r(0, 0, size.width, size.height);
        if (r.containsPoint(local)) {
            return child;
        }
    }
    return nullptr;
}

// --- layout ---

void Menu::alignItemsVertically() { alignItemsVerticallyWithPadding(DEFAULT_PADDING); }

// Example: heights 40 and 20 at scale 1 with padding 5 give height -5 + 45 + 25 = 65 and a
// starting y of 32.5. The first child goes to 12.5, and the second to -12.5 - 10 = -22.5.
void Menu::alignItemsVerticallyWithPadding(float padding) {
    float height = -padding;
    for (Node* child : _children) {
        height += child->getContentSize().height * child->getScaleY() + padding;
    }
    float y = height / 2.0f;
    for (Node* child : _children) {
        const float h = child->getContentSize().height * child->getScaleY();
        child->setPosition(Vec2(0, y - h / 2.0f));
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontally() { alignItemsHorizontallyWithPadding(DEFAULT_PADDING); }

// Same scheme as the vertical one, along x: children go left to right from -width/2, each placed
// at x + w/2, using scaled widths.
void Menu::alignItemsHorizontallyWithPadding(float padding) {
    float width = -padding;
    for (Node* child : _children) {
        width += child->getContentSize().width * child->getScaleX() + padding;
    }
    float x = -width / 2.0f;
    for (Node* child : _children) {
        const float w = child->getContentSize().width * child->getScaleX();
        child->setPosition(Vec2(x + w / 2.0f, 0));
        x += w + padding;
    }
}

// Grid by rows: each count is how many children go in that row, top row first, and each row
// spreads its children evenly over the window width. Example: counts [2, 1], heights 30, 20, 40
// and window width 480 give height 75 and y 37. Row one uses cells of 160 and places its children
// at (-80, 22) and (80, 27); y then drops by 35 to 2, and row two places its child at (0, -18).
void Menu::alignItemsInColumnsWithArray(const ValueVector& rows) {
    const std::vector<int> counts = readCounts(rows);
    const auto childCount = static_cast<size_t>(_children.size());

    // The counts decide which children are placed: a child past their sum
    // stays where it is, and a row is only as long as its count.
    size_t placed = 0;
    // Rows are 5 apart; starting at -5 drops the gap after the last row.
    int height = -5;
    for (int count : counts) {
        int rowHeight = 0;
        for (int i = 0; i < count && placed < childCount; ++i, ++placed) {
            rowHeight = std::max(rowHeight, wholeOrZero(_children.at(static_cast<ssize_t>(placed))->getContentSize().height));
        }
        if (count > 0) {
            height += rowHeight + 5;
        }
        if (placed == childCount) {
            break;
        }
    }
    size_t total = 0;
    for (int count : counts) {
        total += static_cast<size_t>(count);
    }
    // A mismatch is only logged; the layout goes on with what the counts cover.
    if (total != childCount) {
        log("Menu: column layout counts %zu items for %zu children", total, childCount);
    }

    const Size winSize = SceneServices::get()->getWinSize();
    auto y = static_cast<float>(height / 2);
    size_t index = 0;
    for (int count : counts) {
        if (count <= 0) {
            continue;
        }
        if (index >= childCount) {
            break;
        }
        // count + 1 cells leave a margin of one cell on each side of the row.
        const float cell = winSize.width / static_cast<float>(count + 1);
        float x = cell;
        int rowHeight = 0;
        for (int i = 0; i < count && index < childCount; ++i, ++index) {
            Node* child = _children.at(static_cast<ssize_t>(index));
            const float h = child->getContentSize().height;
            rowHeight = std::max(rowHeight, wholeOrZero(h));
            child->setPosition(Vec2(x - winSize.width / 2, y - h / 2));
            x += cell;
        }
        y -= static_cast<float>(rowHeight + 5);
    }
}

// Grid by columns: each count is how many children go in that column, left column first. The first
// pass records each column's widest child and a running height, and the second places each child
// at its column's centre and steps down.
void Menu::alignItemsInRowsWithArray(const ValueVector& columns) {
    const std::vector<int> counts = readCounts(columns);
    const auto childCount = static_cast<size_t>(_children.size());

    std::vector<int> columnWidths;
    std::vector<int> columnHeights;
    int width = -10;
    size_t placed = 0;
    for (int count : counts) {
        int columnWidth = 0;
        // Each child adds its height plus 5, so the -5 start drops the gap after the last child.
        int columnHeight = -5;
        for (int i = 0; i < count && placed < childCount; ++i, ++placed) {
            const Size& size = _children.at(static_cast<ssize_t>(placed))->getContentSize();
            columnWidth = std::max(columnWidth, wholeOrZero(size.width));
            columnHeight += wholeOrZero(size.height + 5);
        }
        columnWidths.push_back(columnWidth);
        columnHeights.push_back(columnHeight);
        if (count > 0) {
            width += columnWidth + 10;
        }
    }
    size_t total = 0;
    for (int count : counts) {
        total += static_cast<size_t>(count);
    }
    if (total != childCount) {
        log("Menu: row layout counts %zu items for %zu children", total, childCount);
    }

    const Size winSize = SceneServices::get()->getWinSize();
    auto x = static_cast<float>(-width / 2);
    size_t index = 0;
    for (size_t column = 0; column < counts.size(); ++column) {
        const int count = counts[column];
        if (count <= 0) {
            continue;
        }
        if (index >= childCount) {
            break;
        }
        auto y = static_cast<float>(columnHeights[column]);
        for (int i = 0; i < count && index < childCount; ++i, ++index) {
            Node* child = _children.at(static_cast<ssize_t>(index));
            child->setPosition(
                Vec2(x + static_cast<float>(columnWidths[column] / 2), y - winSize.height / 2));
            y -= child->getContentSize().height + 10;
        }
        x += static_cast<float>(columnWidths[column] + 5);
    }
}

}  // namespace kiln
