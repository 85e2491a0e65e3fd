/*
 * Moves focus through a tree of layouts, with findNextFocusedWidget as the entry point. A layout
 * that is receiving or holding focus hands it to a child chosen by onPassFocusToChild. A layout
 * asked to move on from a child steps through its children along its own axis with
 * stepFocusAmongChildren. It defers to the generic widget search once the move crosses its axis or
 * runs off its end. The _isFocusPassing flag carries the meaning "focus is entering" from one
 * layout's call to the next. Children are chosen by world-space centre distances, with nested
 * layouts measured through their descendants.
 */
#include <cfloat>
#include <climits>
#include <cmath>

#include "ui/Layout.h"

namespace kiln::ui {

namespace {

// Truncates toward zero into a 32-bit integer, saturating at its limits.
float truncatedDistance(float distance) {
    // NaN becomes 0, so a bad distance still compares.
    if (std::isnan(distance)) {
        return 0.0f;
    }
    if (distance >= static_cast<float>(INT_MAX)) {
        return static_cast<float>(INT_MAX);
    }
    if (distance <= static_cast<float>(INT_MIN)) {
        return static_cast<float>(INT_MIN);
    }
    // For example, 12.9 becomes 12 and -3.7 becomes -3.
    return static_cast<float>(static_cast<int>(distance));
}

} // namespace

Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    // Entered when a caller has marked focus as coming into this layout, or when the layout itself
    // holds focus.
    if (_isFocusPassing || isFocused()) {
        auto* parent = dynamic_cast<Layout*>(_parent);
        // Cleared first, so the flag never leaks into a later ordinary search.
        _isFocusPassing = false;
        if (_passFocusToChild) {
            Widget* widget = passFocusToChild(direction, current);
            if (!widget) {
                return nullptr;
            }
            // A layout result means no plain widget was reached; for example, passFocusToChild
            // returns this layout when none of its children can take focus. The search is then
            // handed to the parent in passing mode, and the parent picks from its own children.
            if (dynamic_cast<Layout*>(widget) && parent) {
                parent->_isFocusPassing = true;
                return parent->findNextFocusedWidget(direction, this);
            }
            return widget;
        }
        // A root layout that does not pass focus inward keeps the focus itself.
        if (!parent) {
            return this;
        }
        parent->_isFocusPassing = true;
        return parent->findNextFocusedWidget(direction, this);
    }
    if (!current) {
        return nullptr;
    }
    // Only a focused widget, or a layout reached on the way back up, starts a move; in any other
    // case focus stays where it is.
    if (current->isFocused() || dynamic_cast<Layout*>(current)) {
        // A move across the layout's axis goes to the generic search from this layout. The
        // exception is when this layout sits at the outer edge in that direction and no ancestor
        // loops on that axis; then current keeps focus.
        auto crossRule = [&]() -> Widget* {
            if (!isLastWidgetInContainer(this, direction) || isWidgetAncestorSupportLoopFocus(current, direction)) {
                return Widget::findNextFocusedWidget(direction, this);
            }
            return current;
        };
        if (_layoutType == Type::VERTICAL) {
            switch (direction) {
            case FocusDirection::DOWN:
                return getNextFocusedWidget(direction, current);
            case FocusDirection::UP:
                return getPreviousFocusedWidget(direction, current);
            case FocusDirection::LEFT:
            case FocusDirection::RIGHT:
                return crossRule();
            }
            return current;
        }
        if (_layoutType == Type::HORIZONTAL) {
            switch (direction) {
            case FocusDirection::RIGHT:
                return getNextFocusedWidget(direction, current);
            case FocusDirection::LEFT:
                return getPreviousFocusedWidget(direction, current);
            case FocusDirection::UP:
            case FocusDirection::DOWN:
                return crossRule();
            }
            return current;
        }
        // Absolute and relative layouts do not move focus among their children.
        return current;
    }
    return current;
}

Widget* Layout::handOverFocus(FocusDirection direction, Widget* current, Widget* target) {
    // A layout target is entered with the passing flag set, so it picks one of its own children. A
    // plain widget gets the focus event directly.
    if (auto* layout = dynamic_cast<Layout*>(target)) {
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusEvent(current, target);
    return target;
}

Widget* Layout::getNextFocusedWidget(FocusDirection direction, Widget* current) {
    return stepFocusAmongChildren(direction, current, true);
}

Widget* Layout::getPreviousFocusedWidget(FocusDirection direction, Widget* current) {
    return stepFocusAmongChildren(direction, current, false);
}

Widget* Layout::stepFocusAmongChildren(FocusDirection direction, Widget* current, bool forward) {
    // Focus-disabled children are skipped by searching on from them; the
    // bound ends a ring in which no child can take the focus.
    for (ssize_t tries = 0; tries <= _children.size() + 1; ++tries) {
        // Example going forward over A, B and C, with current A and only C focus-enabled. The
        // first pass lands on B, which is skipped by making it current. The second pass reaches C
        // and hands focus over.
        const ssize_t position = _children.getIndex(current);
        // A widget that is not a child steps to the first child going forward
        // and leaves the children going back.
        const ssize_t index = forward ? position + 1 : (position < 0 ? -1 : position - 1);
        Widget* target = nullptr;
        if (index >= 0 && index < _children.size()) {
            // When the child at index is not a widget, a later or wrapped widget child is taken
            // instead.
            target = getChildWidgetByIndex(index);
            if (!target) {
                return current;
            }
        } else if (_loopFocus) {
            // With looping on but no focus-enabled child there is nothing to wrap to. A layout
            // then keeps itself; any other current is replaced by the recorded _focusedWidget.
            if (!checkFocusEnabledChild()) {
                return dynamic_cast<Layout*>(current) ? current : _focusedWidget;
            }
            // The wrap goes to the first child going forward or the last going back. A last child
            // that is not a widget is resolved by the forward-then-front search.
            target = getChildWidgetByIndex(forward ? 0 : _children.size() - 1);
        } else {
            // Past the end without looping: at the outer edge of every enclosing layout, only a
            // looping ancestor lets the generic search continue. Inside a larger container, the
            // move leaves this layout.
            if (isLastWidgetInContainer(current, direction)) {
                if (isWidgetAncestorSupportLoopFocus(this, direction)) {
                    return Widget::findNextFocusedWidget(direction, this);
                }
                return dynamic_cast<Layout*>(current) ? current : _focusedWidget;
            }
            return Widget::findNextFocusedWidget(direction, this);
        }
        if (!target) {
            return current;
        }
        if (target->isFocusEnabled()) {
            return handOverFocus(direction, current, target);
        }
        // A focus-disabled target becomes the new starting point, so the next pass searches on
        // from it.
        current = target;
    }
    return current;
}

bool Layout::isLastWidgetInContainer(Widget* widget, FocusDirection direction) const {
    auto* parent = widget ? dynamic_cast<Layout*>(widget->getParent()) : nullptr;
    // A widget without a layout parent counts as being at the edge, which ends the recursion.
    if (!parent) {
        return true;
    }
    const auto& siblings = parent->getChildren();
    const ssize_t index = siblings.getIndex(widget);
    const ssize_t count = siblings.size();
    // Example: an HBox holds [X, Y] and is a child of a VBox with no layout parent. Y moving RIGHT
    // is last (index 1 of 2), and the VBox gives way on the cross axis up to its non-layout
    // parent, so the result is true.
    if (parent->getLayoutType() == Type::HORIZONTAL) {
        switch (direction) {
        case FocusDirection::LEFT:
            return index == 0 && isLastWidgetInContainer(parent, direction);
        case FocusDirection::RIGHT:
            return index == count - 1 && isLastWidgetInContainer(parent, direction);
        case FocusDirection::UP:
        case FocusDirection::DOWN:
            return isLastWidgetInContainer(parent, direction);
        }
        return false;
    }
    if (parent->getLayoutType() == Type::VERTICAL) {
        switch (direction) {
        case FocusDirection::UP:
            return index == 0 && isLastWidgetInContainer(parent, direction);
        case FocusDirection::DOWN:
            return index == count - 1 && isLastWidgetInContainer(parent, direction);
        case FocusDirection::LEFT:
        case FocusDirection::RIGHT:
            return isLastWidgetInContainer(parent, direction);
        }
        return false;
    }
    // Absolute and relative parents never count as an edge.
    return false;
}

bool Layout::isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const {
    // Starts at the widget's parent and gives up at the first ancestor that is not a layout.
    for (Node* node = widget ? widget->getParent() : nullptr; node; node = node->getParent()) {
        auto* layout = dynamic_cast<Layout*>(node);
        if (!layout) {
            return false;
        }
        // The nearest looping ancestor decides alone. It answers yes only for moves along its own
        // axis, and ancestors above it are not consulted.
        if (layout->isLoopFocus()) {
            const Type type = layout->getLayoutType();
            if (type == Type::HORIZONTAL) {
                return direction == FocusDirection::LEFT || direction == FocusDirection::RIGHT;
            }
            if (type == Type::VERTICAL) {
                return direction == FocusDirection::UP || direction == FocusDirection::DOWN;
            }
            return false;
        }
    }
    return false;
}

Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current) {
    // With no focus-enabled child the layout keeps focus itself, which findNextFocusedWidget
    // treats as a layout result and passes upward.
    if (!checkFocusEnabledChild()) {
        return this;
    }
    // The search is measured from _focusedWidget; the current argument is only the source named in
    // the focus event.
    Widget* previous = _focusedWidget;
    findProperSearchingFunctor(direction, previous);
    const int index = onPassFocusToChild ? onPassFocusToChild(direction, previous) : 0;
    Widget* widget = getChildWidgetByIndex(index);
    if (!widget) {
        return this;
    }
    if (auto* layout = dynamic_cast<Layout*>(widget)) {
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusEvent(current, widget);
    return widget;
}

// Leaves onPassFocusToChild unchanged when there is no base widget or no plain widget anywhere
// below.
void Layout::findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget) {
    if (!baseWidget) {
        return;
    }
    Widget* first = findFirstNonLayoutWidget();
    if (!first) {
        return;
    }
    // Comparing the base widget's centre with the first plain descendant's centre shows which side
    // focus comes from. Moving LEFT with the base at x 500 and that widget at x 100, the base lies
    // to the right, so the nearest child is chosen. Coming from the other side picks the farthest
    // child.
    const Vec2 previous = getWorldCenterPoint(baseWidget);
    const Vec2 widgetPosition = getWorldCenterPoint(first);
    auto nearest = [this](FocusDirection d, Widget* w) { return findNearestChildWidgetIndex(d, w); };
    auto farthest = [this](FocusDirection d, Widget* w) { return findFarthestChildWidgetIndex(d, w); };
    switch (direction) {
    case FocusDirection::LEFT:
        onPassFocusToChild = previous.x > widgetPosition.x ? std::function<int(FocusDirection, Widget*)>(nearest)
                                                           : std::function<int(FocusDirection, Widget*)>(farthest);
        break;
    case FocusDirection::RIGHT:
        onPassFocusToChild = previous.x > widgetPosition.x ? std::function<int(FocusDirection, Widget*)>(farthest)
                                                           : std::function<int(FocusDirection, Widget*)>(nearest);
        break;
    case FocusDirection::UP:
        onPassFocusToChild = previous.y < widgetPosition.y ? std::function<int(FocusDirection, Widget*)>(nearest)
                                                           : std::function<int(FocusDirection, Widget*)>(farthest);
        break;
    case FocusDirection::DOWN:
        onPassFocusToChild = previous.y > widgetPosition.y ? std::function<int(FocusDirection, Widget*)>(nearest)
                                                           : std::function<int(FocusDirection, Widget*)>(farthest);
        break;
    }
}

int Layout::findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget) {
    if (!baseWidget || baseWidget == this) {
        return findFirstFocusEnabledWidgetIndex();
    }
    const int d = static_cast<int>(direction);
    // Direction values outside the four handled ones fall back to index 0.
    if (d < 0 || d > 3) {
        return 0;
    }
    float distance = FLT_MAX;
    int found = 0;
    const Vec2 widgetPosition = getWorldCenterPoint(baseWidget);
    for (ssize_t index = 0; index < _children.size(); ++index) {
        auto* widget = dynamic_cast<Widget*>(_children.at(index));
        if (widget && widget->isFocusEnabled()) {
            float length;
            // A nested layout is scored by its closest focusable descendant rather than by its own
            // centre.
            if (auto* layout = dynamic_cast<Layout*>(widget)) {
                length = layout->calculateNearestDistance(baseWidget);
            } else {
                length = (getWorldCenterPoint(widget) - widgetPosition).length();
            }
            // The strict comparison keeps the earlier child on ties. With no focus-enabled child,
            // the result stays 0.
            if (length < distance) {
                found = static_cast<int>(index);
                distance = length;
            }
        }
    }
    return found;
}

int Layout::findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget) {
    if (!baseWidget || baseWidget == this) {
        return findFirstFocusEnabledWidgetIndex();
    }
    const int d = static_cast<int>(direction);
    if (d < 0 || d > 3) {
        return 0;
    }
    float distance = -FLT_MAX;
    int found = 0;
    const Vec2 widgetPosition = getWorldCenterPoint(baseWidget);
    for (ssize_t index = 0; index < _children.size(); ++index) {
        auto* widget = dynamic_cast<Widget*>(_children.at(index));
        if (widget && widget->isFocusEnabled()) {
            float length;
            if (auto* layout = dynamic_cast<Layout*>(widget)) {
                length = layout->calculateFarthestDistance(baseWidget);
            } else {
                length = (getWorldCenterPoint(widget) - widgetPosition).length();
            }
            if (length > distance) {
                found = static_cast<int>(index);
                distance = length;
            }
        }
    }
    return found;
}

float Layout::calculateNearestDistance(Widget* baseWidget) {
    float distance = FLT_MAX;
    const Vec2 widgetPosition = getWorldCenterPoint(baseWidget);
    for (ssize_t i = 0; i < _children.size(); ++i) {
        Node* node = _children.at(i);
        float length;
        // Nested layouts are measured whether or not they are focus-enabled; only plain widgets
        // must be.
        if (auto* layout = dynamic_cast<Layout*>(node)) {
            length = truncatedDistance(layout->calculateNearestDistance(baseWidget));
        } else if (auto* widget = dynamic_cast<Widget*>(node); widget && widget->isFocusEnabled()) {
            length = truncatedDistance((getWorldCenterPoint(widget) - widgetPosition).length());
        } else {
            continue;
        }
        if (length < distance) {
            distance = length;
        }
    }
    // With nothing measurable the result is FLT_MAX, which an enclosing layout's truncatedDistance
    // turns into INT_MAX.
    return distance;
}

float Layout::calculateFarthestDistance(Widget* baseWidget) {
    float distance = -FLT_MAX;
    const Vec2 widgetPosition = getWorldCenterPoint(baseWidget);
    for (ssize_t i = 0; i < _children.size(); ++i) {
        Node* node = _children.at(i);
        float length;
        if (auto* layout = dynamic_cast<Layout*>(node)) {
            length = truncatedDistance(layout->calculateFarthestDistance(baseWidget));
        } else if (auto* widget = dynamic_cast<Widget*>(node); widget && widget->isFocusEnabled()) {
            length = truncatedDistance((getWorldCenterPoint(widget) - widgetPosition).length());
        } else {
            continue;
        }
        if (length > distance) {
            distance = length;
        }
    }
    // With nothing measurable the result is -FLT_MAX, which an enclosing layout truncates to
    // INT_MIN.
    return distance;
}

int Layout::findFirstFocusEnabledWidgetIndex() {
    for (ssize_t index = 0; index < _children.size(); ++index) {
        auto* widget = dynamic_cast<Widget*>(_children.at(index));
        if (widget && widget->isFocusEnabled()) {
            return static_cast<int>(index);
        }
    }
    // Also returns 0 when no child is focus-enabled.
    return 0;
}

Widget* Layout::findFirstNonLayoutWidget() {
    for (ssize_t i = 0; i < _children.size(); ++i) {
        Node* node = _children.at(i);
        // Depth-first: a nested layout is searched fully before its later siblings.
        if (auto* layout = dynamic_cast<Layout*>(node)) {
            if (Widget* found = layout->findFirstNonLayoutWidget()) {
                return found;
            }
        } else if (auto* widget = dynamic_cast<Widget*>(node)) {
            return widget;
        }
    }
    return nullptr;
}

Widget* Layout::getChildWidgetByIndex(ssize_t index) const {
    const ssize_t size = _children.size();
    // Negative indices start at 0. Example: for children [sprite, W1, sprite] and index 2, nothing
    // is found from 2 on, so the wrap finds W1.
    for (ssize_t i = std::max<ssize_t>(index, 0); i < size; ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i))) {
            return widget;
        }
    }
    for (ssize_t i = 0; i < std::min(index, size); ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i))) {
            return widget;
        }
    }
    return nullptr;
}

bool Layout::checkFocusEnabledChild() const {
    for (ssize_t i = 0; i < _children.size(); ++i) {
        auto* widget = dynamic_cast<Widget*>(_children.at(i));
        if (widget && widget->isFocusEnabled()) {
            return true;
        }
    }
    return false;
}

Vec2 Layout::getWorldCenterPoint(Widget* widget) const {
    auto* layout = dynamic_cast<Layout*>(widget);
    // A layout's centre comes from its accumulated size rather than its content size, measured
    // from its node-space origin.
    const Size size = layout ? layout->getLayoutAccumulatedSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

Size Layout::getLayoutAccumulatedSize() const {
    Size layoutSize = Size::ZERO;
    int widgetCount = 0;
    for (ssize_t i = 0; i < _children.size(); ++i) {
        Node* node = _children.at(i);
        if (auto* layout = dynamic_cast<Layout*>(node)) {
            layoutSize = layoutSize + layout->getLayoutAccumulatedSize();
        } else if (auto* widget = dynamic_cast<Widget*>(node)) {
            ++widgetCount;
            Margin margin;
            if (LayoutParameter* parameter = widget->getLayoutParameter()) {
                margin = parameter->getMargin();
            }
            // Each margin pair adds half of its sum.
            layoutSize = layoutSize + widget->getContentSize() +
                         Size(margin.right + margin.left, margin.top + margin.bottom) * 0.5f;
        }
    }
    // Only plain widgets overlap along the cross axis; without any there is
    // nothing to take off (and no count to divide by).
    if (widgetCount > 0) {
        if (_layoutType == Type::HORIZONTAL) {
            // Example: three 100 by 40 widgets in a horizontal layout sum to 300 by 120. Taking
            // off 120 / 3 * 2 = 80 leaves 300 by 40, the height of the row.
            layoutSize = layoutSize - Size(0, layoutSize.height / widgetCount * (widgetCount - 1));
        }
        if (_layoutType == Type::VERTICAL) {
            // The same reduction on the other axis: a vertical layout keeps the average width of
            // its plain widgets.
            layoutSize = layoutSize - Size(layoutSize.width / widgetCount * (widgetCount - 1), 0);
        }
    }
    return layoutSize;
}

} // namespace kiln::ui
