/*
 * Positions the children of a layout in one pass, either as a linear stack or relative to the
 * parent and to named siblings. The two linear managers share forEachLinearChild. It feeds each
 * widget child that holds a LinearLayoutParameter, with a running count and a lane number, to a
 * placing lambda. The lambda carries a boundary and an offset from one child to the next, so
 * children are placed strictly in container order. The relative manager keeps its current widget,
 * target and position in members: doLayout gathers the widgets, then repeatedly computes a base
 * position, adds margins and marks the widget placed. A widget whose sibling is not yet placed is
 * held back to a later pass.
 */
#include "ui/LayoutManager.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "ui/Layout.h"

namespace kiln::ui {

namespace {

// Builds a manager through createAutoreleased; the init callback does no work and reports success.
template <class T>
T* createManager() {
    return createAutoreleased(new (std::nothrow) T(), [](T*) { return true; });
}

// The lane count of a layout; counts below 2 mean one lane.
int64_t laneCount(LayoutProtocol* layout) {
    // Only a Layout carries a column count; any other protocol gives one lane. Clamping to at
    // least 1 keeps the later placed % lanes and width / lanes steps defined, so a column count of
    // 0 or -3 gives 1.
    auto* container = dynamic_cast<Layout*>(layout);
    const int64_t count = container ? container->getColumnCount() : 1;
    return count < 1 ? 1 : count;
}

using Gravity = LinearLayoutParameter::LinearGravity;

// One child a linear layout places, with what placing it reads.
struct LinearItem {
    Widget* child;
    Gravity gravity;
    // ap, cs and mg hold the child's anchor point, content size and parameter margin, read once
    // when the item is built.
    Vec2 ap;
    Size cs;
    Margin mg;
    int64_t placed;  // children placed before this one
    // lane is placed % lanes, so with 3 lanes the first six placed children get lanes 0, 1, 2, 0,
    // 1, 2.
    int64_t lane;
};

// Calls place(item) for each widget child that has a linear parameter, in
// order; other children take no place and no lane.
template <class Place>
void forEachLinearChild(LayoutProtocol* layout, int64_t lanes, Place place) {
    const Vector<Node*>& container = layout->getLayoutElements();
    int64_t placed = 0;
    for (ssize_t i = 0; i < container.size(); ++i) {
        auto* child = dynamic_cast<Widget*>(container.at(i));
        if (!child) {
            continue;
        }
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter());
        if (!parameter) {
            continue;
        }
        // placed is the count before this child, so the first linear child gets placed 0 and lane
        // 0.
        place(LinearItem{child, parameter->getGravity(), child->getAnchorPoint(), child->getContentSize(),
                         parameter->getMargin(), placed, placed % lanes});
        ++placed;
    }
}

} // namespace

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create() {
    return createManager<LinearVerticalLayoutManager>();
}

// Stacks linear children downward from the layout's top edge. topBoundary is the y the next row
// hangs from, and with several lanes offset holds the x where the next child's lane starts.
void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size layoutSize = layout->getLayoutContentSize();
    const int64_t lanes = laneCount(layout);
    // With 3 lanes in a 300-wide layout, each lane is 100 wide.
    const float laneWidth = layoutSize.width / static_cast<float>(lanes);
    float topBoundary = layoutSize.height;
    float offset = 0.0f;

    forEachLinearChild(layout, lanes, [&](const LinearItem& item) {
        Widget* const child = item.child;
        const Gravity gravity = item.gravity;
        const Vec2& ap = item.ap;
        const Size& cs = item.cs;
        const Margin& mg = item.mg;
        const int64_t placed = item.placed;
        const int64_t lane = item.lane;
        float finalPosX;
        // With one lane, gravity only chooses the x within the full width, and the anchor terms
        // put the child's left edge, centre or right edge on that spot. Example: width 200, child
        // 50 wide, anchor x 0.5; RIGHT gives 200 - 25 = 175, so the right edge meets 200.
        if (lanes <= 1) {
            switch (gravity) {
            case Gravity::RIGHT:
                finalPosX = layoutSize.width - (1.0f - ap.x) * cs.width;
                break;
            case Gravity::CENTER_HORIZONTAL:
                finalPosX = layoutSize.width / 2.0f - cs.width * (0.5f - ap.x);
                break;
            default:
                finalPosX = ap.x * cs.width;
                break;
            }
        } else {
            // With several lanes, default gravity starts at the lane's left edge (offset), RIGHT
            // mirrors the same offset from the layout's right edge, and CENTER_HORIZONTAL centres
            // the child in its lane. Example: lane width 100, lane 1, child 40 wide, anchor 0.5
            // gives 200 - 30 - 20 = 150, the lane's middle.
            switch (gravity) {
            case Gravity::RIGHT:
                finalPosX = layoutSize.width - (1.0f - ap.x) * cs.width - offset;
                break;
            case Gravity::CENTER_HORIZONTAL:
                finalPosX = laneWidth * static_cast<float>(lane + 1) - 0.5f * (laneWidth - cs.width) -
                            (1.0f - ap.x) * cs.width;
                break;
            default:
                finalPosX = offset + ap.x * cs.width;
                break;
            }
        }
        // y hangs the child's top edge at topBoundary whatever the gravity; the top margin then
        // pushes it down and the left margin pushes it right.
        float finalPosY = topBoundary - (1.0f - ap.y) * cs.height;
        finalPosX += mg.left;
        finalPosY -= mg.top;
        child->setPosition(Vec2(finalPosX, finalPosY));
        if (lanes <= 1) {
            // The next child starts below this one's bottom edge and bottom margin; e.g. y 290,
            // height 20, anchor 0.5, bottom margin 4 gives 276.
            topBoundary = child->getPosition().y - ap.y * cs.height - mg.bottom;
        } else {
            // Only the child in the last lane of a row lowers topBoundary, so the row's depth
            // comes from that child alone.
            if (lane == lanes - 1) {
                topBoundary = child->getPosition().y - ap.y * cs.height - mg.bottom;
            }
            // offset moves to the left edge of the next child's lane plus this child's right
            // margin. After the last lane (placed + 1) % lanes is 0, so the next row starts at x
            // equal to that margin. With 3 lanes 100 wide, the offset after placed 0 is 100 plus
            // the right margin.
            offset = mg.right + laneWidth * static_cast<float>((placed + 1) % lanes);
        }
    });
}

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create() {
    return createManager<LinearHorizontalLayoutManager>();
}

// Lays linear children left to right. leftBoundary is the x where the next column begins, and with
// several lanes offset is the distance from the top or bottom edge to the next child's lane.
void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size layoutSize = layout->getLayoutContentSize();
    const int64_t lanes = laneCount(layout);
    float leftBoundary = 0.0f;
    float offset = 0.0f;

    forEachLinearChild(layout, lanes, [&](const LinearItem& item) {
        Widget* const child = item.child;
        const Gravity gravity = item.gravity;
        const Vec2& ap = item.ap;
        const Size& cs = item.cs;
        const Margin& mg = item.mg;
        const int64_t placed = item.placed;
        const int64_t lane = item.lane;
        // x puts the child's left edge at leftBoundary whatever the gravity; only y depends on
        // gravity.
        float finalPosX = leftBoundary + ap.x * cs.width;
        float finalPosY;
        // With one lane, BOTTOM sets the bottom edge on 0 and CENTER_VERTICAL centres the child in
        // the height. Any other value, NONE and TOP included, sets the top edge at the layout's
        // top.
        if (lanes <= 1) {
            switch (gravity) {
            case Gravity::BOTTOM:
                finalPosY = ap.y * cs.height;
                break;
            case Gravity::CENTER_VERTICAL:
                finalPosY = layoutSize.height / 2.0f - cs.height * (0.5f - ap.y);
                break;
            default:
                finalPosY = layoutSize.height - (1.0f - ap.y) * cs.height;
                break;
            }
        } else {
            switch (gravity) {
            case Gravity::BOTTOM:
                finalPosY = offset + ap.y * cs.height;
                break;
            case Gravity::CENTER_VERTICAL:
                // Centred lanes split the height into lanes + 1 equal parts and centre lane k on
                // division k + 1; e.g. height 300 with 2 lanes puts lane 0 at 100 and lane 1 at
                // 200.
                finalPosY = (layoutSize.height / static_cast<float>(lanes + 1)) * static_cast<float>(lane + 1) -
                            cs.height * (0.5f - ap.y);
                break;
            default:
                finalPosY = layoutSize.height - (1.0f - ap.y) * cs.height - offset;
                break;
            }
        }
        finalPosX += mg.left;
        finalPosY -= mg.top;
        child->setPosition(Vec2(finalPosX, finalPosY));
        if (lanes <= 1) {
            leftBoundary = child->getRightBoundary() + mg.right;
        } else {
            if (lane == lanes - 1) {
                // Only the last lane's child moves leftBoundary, to its right edge plus right
                // margin, so the column's width comes from that child.
                leftBoundary = child->getRightBoundary() + mg.right;
            }
            // offset steps by height / lanes per lane, plus this child's bottom margin, and
            // returns to the bottom margin alone after the last lane. With height 300 and 3 lanes
            // it is 100 after placed 0 and 200 after placed 1, each plus the margin.
            offset = mg.bottom + (layoutSize.height / static_cast<float>(lanes)) *
                                     static_cast<float>((placed + 1) % lanes);
        }
    });
}

RelativeLayoutManager* RelativeLayoutManager::create() { return createManager<RelativeLayoutManager>(); }

// Lists every widget child in order, clears the placed flag of those with a relative parameter,
// and adds one to _unlayoutChildCount per widget. Widgets without a relative parameter are still
// listed and counted. The count relies on starting at zero, which is where doLayout's loop leaves
// it.
Vector<Widget*> RelativeLayoutManager::getAllWidgets(LayoutProtocol* layout) {
    const Vector<Node*>& container = layout->getLayoutElements();
    Vector<Widget*> widgets;
    for (ssize_t i = 0; i < container.size(); ++i) {
        auto* child = dynamic_cast<Widget*>(container.at(i));
        if (!child) {
            continue;
        }
        if (auto* parameter = dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter())) {
            parameter->_put = false;
        }
        ++_unlayoutChildCount;
        widgets.pushBack(child);
    }
    return widgets;
}

// Returns the first collected sibling whose own relative name equals the name this widget points
// at, and stores that sibling's parameter in _relativeWidgetLP for the placed check. No parameter,
// an empty target name or no match gives null and leaves _relativeWidgetLP as it was.
Widget* RelativeLayoutManager::getRelativeWidget(Widget* widget) {
    auto* parameter = dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
    if (!parameter) {
        return nullptr;
    }
    const std::string& name = parameter->getRelativeToWidgetName();
    if (name.empty()) {
        return nullptr;
    }
    for (ssize_t i = 0; i < _widgetChildren.size(); ++i) {
        Widget* sibling = _widgetChildren.at(i);
        auto* rlp = dynamic_cast<RelativeLayoutParameter*>(sibling->getLayoutParameter());
        if (rlp && rlp->getRelativeName() == name) {
            _relativeWidgetLP = rlp;
            return sibling;
        }
    }
    return nullptr;
}

// Writes the position before margins into _finalPositionX/Y and returns false only when the widget
// must wait for its sibling. Parent aligns use the layout's size; LOCATION aligns use the found
// sibling's edges and keep (0, 0) when no sibling is found.
bool RelativeLayoutManager::caculateFinalPositionWithRelativeWidget(LayoutProtocol* layout) {
    using Align = RelativeLayoutParameter::RelativeAlign;
    _finalPositionX = 0.0f;
    _finalPositionY = 0.0f;
    const Vec2 ap = _widget->getAnchorPoint();
    const Size cs = _widget->getContentSize();
    Widget* relativeWidget = getRelativeWidget(_widget);
    auto* parameter = dynamic_cast<RelativeLayoutParameter*>(_widget->getLayoutParameter());
    const Align align = parameter ? parameter->getAlign() : Align::NONE;
    const Size layoutSize = layout->getLayoutContentSize();
    // The enum's numeric order is relied on: 10 to 21 are exactly the LOCATION_* aligns, and 0 to
    // 9 are NONE and the parent and centre aligns.
    const int alignValue = static_cast<int>(align);

    if (alignValue >= 10 && alignValue <= 21 && relativeWidget) {
        // A sibling not yet placed in this pass still has its old position, so the widget is
        // deferred to a later pass.
        if (_relativeWidgetLP && !_relativeWidgetLP->_put) {
            return false;
        }
    }

    const float w = cs.width;
    const float h = cs.height;
    // Each parent align puts the named edge or centre of the child on the matching edge or centre
    // of the layout; e.g. PARENT_TOP_RIGHT in a 200x100 layout with a 40x20 child and anchor (0.5,
    // 0.5) gives (180, 90). LOCATION aligns fall to default here.
    switch (align) {
    case Align::NONE:
    case Align::PARENT_TOP_LEFT:
        _finalPositionX = ap.x * w;
        _finalPositionY = layoutSize.height - (1.0f - ap.y) * h;
        break;
    case Align::PARENT_TOP_CENTER_HORIZONTAL:
        _finalPositionX = layoutSize.width * 0.5f - w * (0.5f - ap.x);
        _finalPositionY = layoutSize.height - (1.0f - ap.y) * h;
        break;
    case Align::PARENT_TOP_RIGHT:
        _finalPositionX = layoutSize.width - (1.0f - ap.x) * w;
        _finalPositionY = layoutSize.height - (1.0f - ap.y) * h;
        break;
    case Align::PARENT_LEFT_CENTER_VERTICAL:
        _finalPositionX = ap.x * w;
        _finalPositionY = layoutSize.height * 0.5f - h * (0.5f - ap.y);
        break;
    case Align::CENTER_IN_PARENT:
        _finalPositionX = layoutSize.width * 0.5f - w * (0.5f - ap.x);
        _finalPositionY = layoutSize.height * 0.5f - h * (0.5f - ap.y);
        break;
    case Align::PARENT_RIGHT_CENTER_VERTICAL:
        _finalPositionX = layoutSize.width - (1.0f - ap.x) * w;
        _finalPositionY = layoutSize.height * 0.5f - h * (0.5f - ap.y);
        break;
    case Align::PARENT_LEFT_BOTTOM:
        _finalPositionX = ap.x * w;
        _finalPositionY = ap.y * h;
        break;
    case Align::PARENT_BOTTOM_CENTER_HORIZONTAL:
        _finalPositionX = layoutSize.width * 0.5f - w * (0.5f - ap.x);
        _finalPositionY = ap.y * h;
        break;
    case Align::PARENT_RIGHT_BOTTOM:
        _finalPositionX = layoutSize.width - (1.0f - ap.x) * w;
        _finalPositionY = ap.y * h;
        break;
    default:
        break;
    }
    // Parent aligns, and LOCATION aligns with no sibling, are finished at this point.
    if (alignValue < 10 || alignValue > 21 || !relativeWidget) {
        return true;
    }

    const float rl = relativeWidget->getLeftBoundary();
    const float rr = relativeWidget->getRightBoundary();
    const float rt = relativeWidget->getTopBoundary();
    const float rb = relativeWidget->getBottomBoundary();
    const Size rs = relativeWidget->getContentSize();
    // ABOVE sets the child's bottom on the sibling's top, BELOW its top on the sibling's bottom,
    // LEFT_OF its right on the sibling's left, and RIGHT_OF its left on the sibling's right; the
    // suffix aligns the other axis. E.g. sibling top 100, child height 20, anchor y 0.5: ABOVE
    // gives y 110.
    switch (align) {
    case Align::LOCATION_ABOVE_LEFTALIGN:
        _finalPositionX = rl + ap.x * w;
        _finalPositionY = rt + ap.y * h;
        break;
    case Align::LOCATION_ABOVE_CENTER:
        // rl + rs.width * 0.5 is the sibling's horizontal middle, and ap.x * w - w * 0.5 moves
        // from the child's centre to its anchor.
        _finalPositionX = rl + rs.width * 0.5f + ap.x * w - w * 0.5f;
        _finalPositionY = rt + ap.y * h;
        break;
    case Align::LOCATION_ABOVE_RIGHTALIGN:
        _finalPositionX = rr - (1.0f - ap.x) * w;
        _finalPositionY = rt + ap.y * h;
        break;
    case Align::LOCATION_LEFT_OF_TOPALIGN:
        _finalPositionX = rl - (1.0f - ap.x) * w;
        _finalPositionY = rt - (1.0f - ap.y) * h;
        break;
    case Align::LOCATION_LEFT_OF_CENTER:
        _finalPositionX = rl - (1.0f - ap.x) * w;
        _finalPositionY = rb + rs.height * 0.5f + ap.y * h - h * 0.5f;
        break;
    case Align::LOCATION_LEFT_OF_BOTTOMALIGN:
        _finalPositionX = rl - (1.0f - ap.x) * w;
        _finalPositionY = rb + ap.y * h;
        break;
    case Align::LOCATION_RIGHT_OF_TOPALIGN:
        _finalPositionX = rr + ap.x * w;
        _finalPositionY = rt - (1.0f - ap.y) * h;
        break;
    case Align::LOCATION_RIGHT_OF_CENTER:
        _finalPositionX = rr + ap.x * w;
        _finalPositionY = rb + rs.height * 0.5f + ap.y * h - h * 0.5f;
        break;
    case Align::LOCATION_RIGHT_OF_BOTTOMALIGN:
        _finalPositionX = rr + ap.x * w;
        _finalPositionY = rb + ap.y * h;
        break;
    case Align::LOCATION_BELOW_LEFTALIGN:
        _finalPositionX = rl + ap.x * w;
        _finalPositionY = rb - (1.0f - ap.y) * h;
        break;
    case Align::LOCATION_BELOW_CENTER:
        _finalPositionX = rl + rs.width * 0.5f + ap.x * w - w * 0.5f;
        _finalPositionY = rb - (1.0f - ap.y) * h;
        break;
    case Align::LOCATION_BELOW_RIGHTALIGN:
        _finalPositionX = rr - (1.0f - ap.x) * w;
        _finalPositionY = rb - (1.0f - ap.y) * h;
        break;
    default:
        break;
    }
    return true;
}

// Applies the margin sides that face the edges the widget was aligned to: top subtracts, bottom
// adds, left adds and right subtracts. Centred axes and CENTER_IN_PARENT take no margin, and a
// widget with no relative parameter keeps its position.
void RelativeLayoutManager::caculateFinalPositionWithRelativeAlign() {
    using Align = RelativeLayoutParameter::RelativeAlign;
    auto* parameter = dynamic_cast<RelativeLayoutParameter*>(_widget->getLayoutParameter());
    if (!parameter) {
        return;
    }
    const Margin mg = parameter->getMargin();
    switch (parameter->getAlign()) {
    case Align::NONE:
    case Align::PARENT_TOP_LEFT:
    case Align::LOCATION_RIGHT_OF_TOPALIGN:
        _finalPositionX += mg.left;
        _finalPositionY -= mg.top;
        break;
    case Align::PARENT_TOP_CENTER_HORIZONTAL:
    case Align::LOCATION_BELOW_CENTER:
        _finalPositionY -= mg.top;
        break;
    case Align::PARENT_TOP_RIGHT:
    case Align::LOCATION_LEFT_OF_TOPALIGN:
        _finalPositionX -= mg.right;
        _finalPositionY -= mg.top;
        break;
    case Align::PARENT_LEFT_CENTER_VERTICAL:
    case Align::LOCATION_RIGHT_OF_CENTER:
        _finalPositionX += mg.left;
        break;
    case Align::CENTER_IN_PARENT:
        break;
    case Align::PARENT_RIGHT_CENTER_VERTICAL:
    case Align::LOCATION_LEFT_OF_CENTER:
        _finalPositionX -= mg.right;
        break;
    case Align::PARENT_LEFT_BOTTOM:
    case Align::LOCATION_RIGHT_OF_BOTTOMALIGN:
        _finalPositionX += mg.left;
        _finalPositionY += mg.bottom;
        break;
    case Align::PARENT_BOTTOM_CENTER_HORIZONTAL:
    case Align::LOCATION_ABOVE_CENTER:
        _finalPositionY += mg.bottom;
        break;
    case Align::PARENT_RIGHT_BOTTOM:
    case Align::LOCATION_LEFT_OF_BOTTOMALIGN:
        _finalPositionX -= mg.right;
        _finalPositionY += mg.bottom;
        break;
    case Align::LOCATION_ABOVE_LEFTALIGN:
        _finalPositionX += mg.left;
        _finalPositionY += mg.bottom;
        break;
    case Align::LOCATION_ABOVE_RIGHTALIGN:
        _finalPositionX -= mg.right;
        _finalPositionY += mg.bottom;
        break;
    case Align::LOCATION_BELOW_LEFTALIGN:
        _finalPositionX += mg.left;
        _finalPositionY -= mg.top;
        break;
    case Align::LOCATION_BELOW_RIGHTALIGN:
        _finalPositionX -= mg.right;
        _finalPositionY -= mg.top;
        break;
    }
}

// Each outer pass walks all collected widgets and places every unplaced one whose sibling is
// already placed. There are as many passes as widget children, so a waiting widget gets another
// chance in each later pass. The members are cleared at the end so no widget pointer is kept after
// the layout.
void RelativeLayoutManager::doLayout(LayoutProtocol* layout) {
    _widgetChildren = getAllWidgets(layout);
    while (_unlayoutChildCount > 0) {
        for (ssize_t i = 0; i < _widgetChildren.size(); ++i) {
            _widget = _widgetChildren.at(i);
            auto* parameter = dynamic_cast<RelativeLayoutParameter*>(_widget->getLayoutParameter());
            if (parameter && !parameter->_put) {
                _relativeWidgetLP = nullptr;
                if (caculateFinalPositionWithRelativeWidget(layout)) {
                    caculateFinalPositionWithRelativeAlign();
                    _widget->setPosition(Vec2(_finalPositionX, _finalPositionY));
                    // Marking the widget placed lets widgets that name it go ahead later in this
                    // pass or in the next.
                    parameter->_put = true;
                }
            }
        }
        --_unlayoutChildCount;
    }
    _widgetChildren.clear();
    _widget = nullptr;
}

} // namespace kiln::ui
