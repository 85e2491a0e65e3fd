/*
 * A Layout that scrolls its content by moving an inner Layout, _innerContainer, which receives
 * every child added, removed or looked up through the view. initRenderer makes that container, and
 * init uses it straight after Layout::init returns, so it has to exist by then. Touches reach the
 * view either directly through onTouchBegan/Moved/Ended/Cancelled or, when a child widget forwards
 * them, through interceptTouchEvent. Both routes feed the same press, move and release handlers.
 * Two tracked touches form a pinch that rescales the container about a pivot. update, scheduled in
 * onEnter, drives auto-scrolling, bouncing and the press timer, and scroll events go out to both
 * stored callbacks.
 */
#include "ui/ScrollView.h"

#include <algorithm>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/SenderGuard.h"
#include "core/Touch.h"

namespace kiln::ui {

// Touch is switched on in the constructor, before any init runs.
ScrollView::ScrollView() { setTouchEnabled(true); }

ScrollView::~ScrollView() = default;

ScrollView* ScrollView::create() {
    // With nothrow new, a failed allocation passes null to the helper instead of throwing.
    return createAutoreleased(new (std::nothrow) ScrollView(), [&](ScrollView* view) { return view->init(); });
}

Ref* ScrollView::createInstance() { return create(); }

std::string ScrollView::getDescription() const { return "ScrollView"; }

bool ScrollView::init() {
    if (!Layout::init()) {
        return false;
    }
    // Content that is moved outside the view's rectangle is clipped.
    setClippingEnabled(true);
    // The container's own touch handling is switched off here and again whenever the container is
    // rebuilt.
    _innerContainer->setTouchEnabled(false);
    return true;
}

void ScrollView::initRenderer() {
    Layout::initRenderer();
    makeInnerContainer();
    // With both limits at 1, setZoomScale clamps every request to 1 until the limits are changed.
    _minScale = 1.0f;
    _maxScale = 1.0f;
    // Divides the change in finger distance during an intercepted pinch: fingers spreading 100
    // units further raise the scale by 100 / 500 = 0.2.
    _radioScale = 500.0f;
}

void ScrollView::makeInnerContainer() {
    _innerContainer = Layout::create();
    // If creation fails, _innerContainer stays null; callers such as onProtectedChildRemoved check
    // for that.
    if (!_innerContainer) {
        return;
    }
    _innerContainer->setColor(Color3B::WHITE);
    _innerContainer->setOpacity(255);
    _innerContainer->setContentSize(Size::ZERO);
    // Cascading lets the view's colour and opacity reach the content through the container.
    _innerContainer->setCascadeColorEnabled(true);
    _innerContainer->setCascadeOpacityEnabled(true);
    // The container is a protected child (z-order 1, tag 1), so the addChild family, which
    // forwards into the container, never sees it.
    addProtectedChild(_innerContainer, 1, 1);
}

void ScrollView::onProtectedChildRemoved(Node* child) {
    Layout::onProtectedChildRemoved(child);
    if (child != _innerContainer) {
        return;
    }
    // A script took the container out, and the content with it: an empty one
    // of the same kind takes its place, fitted to the view.
    const Type layoutType = _innerContainer->getLayoutType();
    makeInnerContainer();
    if (!_innerContainer) {
        return;
    }
    // The new container gets the same setup as in init, and it keeps the old container's layout
    // type.
    _innerContainer->setTouchEnabled(false);
    _innerContainer->setLayoutType(layoutType);
    onSizeChanged();
}

void ScrollView::onEnter() {
    Layout::onEnter();
    scheduleUpdate();
}

void ScrollView::onSizeChanged() {
    Layout::onSizeChanged();
    const Size size = _contentSize;
    _topBoundary = size.height;
    _rightBoundary = size.width;
    _bottomBoundary = 0.0f;
    _leftBoundary = 0.0f;
    // Bounce boundaries sit one third in from each edge: a 300x600 view gives bounce top 400,
    // bottom 200, left 100 and right 200.
    const float bounceWidth = size.width / 3.0f;
    const float bounceHeight = size.height / 3.0f;
    _bounceTopBoundary = size.height - bounceHeight;
    _bounceBottomBoundary = bounceHeight;
    _bounceLeftBoundary = bounceWidth;
    _bounceRightBoundary = size.width - bounceWidth;
    if (!_innerContainer) {
        return;
    }
    const Size innerSize = _innerContainer->getContentSize();
    // The container is never smaller than the view on either axis.
    const float innerWidth = std::max(innerSize.width, size.width);
    const float innerHeight = std::max(innerSize.height, size.height);
    _innerContainer->setContentSize(Size(innerWidth, innerHeight));
    // y is the view height minus the container height: a 600-high view with 1000-high content puts
    // the container at y = -400.
    _innerContainer->setPosition(Vec2(0.0f, size.height - innerHeight));
}

void ScrollView::setInnerContainerSize(const Size& size) {
    const Size viewSize = _contentSize;
    // The container is dereferenced without a null check, so it must exist here.
    const Size oldSize = _innerContainer->getContentSize();
    const float innerWidth = std::max(size.width, viewSize.width);
    const float innerHeight = std::max(size.height, viewSize.height);
    _innerContainer->setContentSize(Size(innerWidth, innerHeight));

    switch (_direction) {
    case Direction::VERTICAL:
        // The shift is the height change: growing from 800 to 1000 high scrolls by -200.
        scrollChildren(0.0f, oldSize.height - innerHeight);
        break;
    case Direction::HORIZONTAL:
        // Horizontal growth is offset only while the container's right edge lies within the view's
        // width.
        if (_innerContainer->getRightBoundary() <= viewSize.width) {
            scrollChildren(oldSize.width - innerWidth, 0.0f);
        }
        break;
    case Direction::BOTH: {
        const float dx =
            _innerContainer->getRightBoundary() <= viewSize.width ? oldSize.width - innerWidth : 0.0f;
        scrollChildren(dx, oldSize.height - innerHeight);
        break;
    }
    default:
        break;
    }

    const Size innerSize = _innerContainer->getContentSize();
    const Vec2 anchor = _innerContainer->getAnchorPoint();
    // After the resize, each edge is pulled back into the view. The x that puts the left edge at 0
    // is anchor.x times the width.
    if (_innerContainer->getLeftBoundary() > 0.0f) {
        _innerContainer->setPosition(Vec2(anchor.x * innerSize.width, _innerContainer->getPosition().y));
    }
    // This puts the right edge on the view's right edge, using the part of the width to the right
    // of the anchor.
    if (_innerContainer->getRightBoundary() < viewSize.width) {
        _innerContainer->setPosition(
            Vec2(viewSize.width - (1.0f - anchor.x) * innerSize.width, _innerContainer->getPosition().y));
    }
    // This tests the position rather than the bottom boundary, then sets y to anchor.y times the
    // height.
    if (_innerContainer->getPosition().y > 0.0f) {
        _innerContainer->setPosition(Vec2(_innerContainer->getPosition().x, anchor.y * innerSize.height));
    }
    // This puts the top edge on the view's top edge.
    if (_innerContainer->getTopBoundary() < viewSize.height) {
        _innerContainer->setPosition(
            Vec2(_innerContainer->getPosition().x, viewSize.height - (1.0f - anchor.y) * innerSize.height));
    }
}

// Returns a reference into the container, which changes whenever the container is resized.
const Size& ScrollView::getInnerContainerSize() const { return _innerContainer->getContentSize(); }

// Only stores the direction; nothing is moved or laid out again.
void ScrollView::setDirection(Direction dir) { _direction = dir; }

// A second call replaces the earlier callback rather than adding to it.
void ScrollView::addEventListener(const ccScrollViewCallback& callback) { _eventCallback = callback; }

// --- children ---

// The short forms stay in this class: a subclass's item bookkeeping runs only
// for the forms it overrides itself.
void ScrollView::addChild(Node* child) {
    // A null child is ignored.
    if (child) {
        ScrollView::addChild(child, child->getLocalZOrder(), child->getTag());
    }
}

void ScrollView::addChild(Node* child, int localZOrder) {
    if (child) {
        ScrollView::addChild(child, localZOrder, child->getTag());
    }
}

// Children go into the container, so they move whenever it is scrolled or scaled.
void ScrollView::addChild(Node* child, int localZOrder, int tag) { _innerContainer->addChild(child, localZOrder, tag); }

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    _innerContainer->addChild(child, localZOrder, name);
}

// The no-argument form always cleans up the removed children.
void ScrollView::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) { _innerContainer->removeAllChildrenWithCleanup(cleanup); }

void ScrollView::removeChild(Node* child, bool cleanup) { _innerContainer->removeChild(child, cleanup); }

// These are the container's children; the view's own protected children, including the container,
// are not listed.
Vector<Node*>& ScrollView::getChildren() { return _innerContainer->getChildren(); }

const Vector<Node*>& ScrollView::getChildren() const {
    // Going through a const pointer selects the container's const getChildren overload.
    const Layout* inner = _innerContainer;
    return inner->getChildren();
}

ssize_t ScrollView::getChildrenCount() const { return _innerContainer->getChildrenCount(); }

Node* ScrollView::getChildByTag(int tag) const { return _innerContainer->getChildByTag(tag); }

Node* ScrollView::getChildByName(const std::string& name) const { return _innerContainer->getChildByName(name); }

// The layout type belongs to the container, and the getter reads it from there as well.
void ScrollView::setLayoutType(Type type) { _innerContainer->setLayoutType(type); }

Layout::Type ScrollView::getLayoutType() const { return _innerContainer->getLayoutType(); }

// Only clears the dirty flag; the view does not arrange the children itself.
void ScrollView::doLayout() { _doLayoutDirty = false; }

Widget* ScrollView::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    const Type type = getLayoutType();
    if (type == Type::VERTICAL || type == Type::HORIZONTAL) {
        // For linear layouts the container searches its own children. Other types go straight to
        // Widget's search, skipping Layout's.
        return _innerContainer->findNextFocusedWidget(direction, current);
    }
    return Widget::findNextFocusedWidget(direction, current);
}

// --- touches ---

bool ScrollView::onTouchBegan(Touch* touch, Event* unusedEvent) {
    const bool pass = Layout::onTouchBegan(touch, unusedEvent);
    // The press is handled only when the touch hit this view and no intercepted sequence is
    // running.
    if (!_isInterceptTouch && _touchHit) {
        handlePressLogic(touch);
    }
    return pass;
}

void ScrollView::onTouchMoved(Touch* touch, Event* unusedEvent) {
    trackZoomTouch(touch);
    if (_zoomTouches.size() == 2) {
        // Scale becomes current scale times current distance over start distance: start 100, now
        // 150, scale 1 gives 1.5, before clamping. A zero start distance is skipped to avoid
        // dividing by it.
        if (_zoomStartDistance > 0.0f) {
            setZoomScale(pinchDistance() * getZoomScale() / _zoomStartDistance);
        }
    } else if (_zoomTouches.size() == 1) {
        // With one touch this is a drag; with three or more tracked touches a move does nothing.
        Layout::onTouchMoved(touch, unusedEvent);
        if (!_isInterceptTouch) {
            handleMoveLogic(touch);
        }
    }
}

void ScrollView::onTouchEnded(Touch* touch, Event* unusedEvent) {
    Layout::onTouchEnded(touch, unusedEvent);
    // A pinch gets no release handling. _zooming is read before forgetZoomTouch can clear it on
    // the next lines.
    if (!_isInterceptTouch && !_zooming) {
        handleReleaseLogic(touch);
    }
    _isInterceptTouch = false;
    setHighlighted(false);
    forgetZoomTouch(touch);
}

void ScrollView::onTouchCancelled(Touch* touch, Event* unusedEvent) {
    Layout::onTouchCancelled(touch, unusedEvent);
    // Same as an end, except that the highlight is not reset.
    if (!_isInterceptTouch && !_zooming) {
        handleReleaseLogic(touch);
    }
    _isInterceptTouch = false;
    forgetZoomTouch(touch);
}

void ScrollView::handlePressLogic(Touch*) {
    // A new press stops any running auto-scroll or bounce and restarts the press timer.
    stopAutoScrollChildren();
    stopBounceChildren();
    _pressTime = 0.0f;
    _pressed = true;
}

void ScrollView::handleMoveLogic(Touch* touch) {
    // Both points go into view space, so the delta is the move since the previous touch event.
    // Each direction scrolls only its own axes, and any other direction ignores the move.
    const Vec2 touchPoint = convertToNodeSpace(touch->getLocation());
    const Vec2 previousPoint = convertToNodeSpace(touch->getPreviousLocation());
    const Vec2 delta = touchPoint - previousPoint;
    switch (_direction) {
    case Direction::VERTICAL:
        scrollChildren(0.0f, delta.y);
        break;
    case Direction::HORIZONTAL:
        scrollChildren(delta.x, 0.0f);
        break;
    case Direction::BOTH:
        scrollChildren(delta.x, delta.y);
        break;
    default:
        break;
    }
}

void ScrollView::handleReleaseLogic(Touch*) {
    endRecordSlidAction();
    _pressed = false;
}

void ScrollView::update(float dt) {
    if (_autoScrolling) {
        // Each step runs only while its flag is set. _pressTime keeps growing until the next press
        // resets it.
        autoScrollChildren(dt);
    }
    if (_bouncing) {
        bounceChildren(dt);
    }
    if (_pressed) {
        _pressTime += dt;
    }
}

void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    const Vec2 touchPoint = touch->getLocation();
    switch (event) {
    case TouchEventType::BEGAN:
        // Marks the sequence as intercepted, so the view's direct handlers skip their own press,
        // move and release logic until the flag is cleared.
        _isInterceptTouch = true;
        _touchBeganPosition = touchPoint;
        handlePressLogic(touch);
        pushDownEvent();
        break;
    case TouchEventType::MOVED: {
        trackZoomTouch(touch);
        // Distance the finger has moved from where the child saw the touch begin.
        const float offset = (sender->getTouchBeganPosition() - touchPoint).length();
        if (_zoomTouches.size() == 2) {
            const float distance = pinchDistance();
            // This pinch path adds to the scale instead of multiplying it. A change of 50 raises
            // the scale by 50 / 500 = 0.1, and the start distance is then reset so the next step
            // is measured from the new spread.
            if (std::abs(distance - _zoomStartDistance) > _childTouchCancelDistance) {
                setZoomScale(getZoomScale() + (distance - _zoomStartDistance) / _radioScale);
                _zoomStartDistance = distance;
            }
        } else if (_zoomTouches.size() == 1 && !_zooming) {
            _touchMovePosition = touchPoint;
            // Past the threshold the child loses its highlight and the view scrolls; below it the
            // child keeps its press. moveEvent fires either way.
            if (offset > _childTouchCancelDistance) {
                sender->setHighlighted(false);
                handleMoveLogic(touch);
            }
            moveEvent();
        }
        // Also runs while pinching, so a child under a pinching finger loses its highlight too.
        if (offset > _childTouchCancelDistance) {
            sender->setHighlighted(false);
        }
        break;
    }
    case TouchEventType::ENDED:
    case TouchEventType::CANCELED:
        _touchEndPosition = touchPoint;
        if (_zooming) {
            // A pinch only clears the pressed state and skips the release handling.
            _pressed = false;
        } else {
            handleReleaseLogic(touch);
        }
        if (sender->isSwallowTouches()) {
            // The intercept flag is cleared here only when the child swallows touches.
            _isInterceptTouch = false;
        }
        // One ending per touch: an end is reported as an end (with its
        // click), a cancel as a cancel.
        if (event == TouchEventType::ENDED) {
            releaseUpEvent();
        } else {
            cancelUpEvent();
        }
        // Forgotten last, so the _zooming test above still saw the pinch.
        forgetZoomTouch(touch);
        break;
    }
}

// --- zoom ---

void ScrollView::trackZoomTouch(Touch* touch) {
    // Null or already tracked touches are ignored, so repeated move events do not add duplicates.
    if (!touch || _zoomTouches.contains(touch)) {
        return;
    }
    _zoomTouches.pushBack(touch);
    if (_zoomTouches.size() == 2) {
        Touch* first = _zoomTouches.at(0);
        Touch* second = _zoomTouches.at(1);
        const Vec2 a = convertToNodeSpace(first->getLocation());
        const Vec2 b = convertToNodeSpace(second->getLocation());
        // The pinch centre is stored in this view's space; setZoomScale later uses it as the
        // pivot.
        _zoomCenter = (a + b) * 0.5f;
        _zoomStartDistance = pinchDistance();
        _zooming = true;
    } else {
        // Any count other than two clears the flag, so both a first and a third touch end the
        // pinch.
        _zooming = false;
    }
}

void ScrollView::forgetZoomTouch(Touch* touch) {
    _zoomTouches.eraseObject(touch);
    // The pinch is over once every finger has lifted; a view that kept the
    // flag would ignore the release of every later drag.
    if (_zoomTouches.empty()) {
        _zooming = false;
    }
}

float ScrollView::pinchDistance() const {
    if (_zoomTouches.size() < 2) {
        return 0.0f;
    }
    // Measured in the container's space: at container scale 2 with no other transform, fingers 200
    // view units apart read as 100.
    const Vec2 a = _innerContainer->convertToNodeSpace(_zoomTouches.at(0)->getLocation());
    const Vec2 b = _innerContainer->convertToNodeSpace(_zoomTouches.at(1)->getLocation());
    return (a - b).length();
}

float ScrollView::getZoomScale() const { return _innerContainer->getScale(); }

void ScrollView::setZoomScale(float scale) {
    // Compares the unclamped request, so a request beyond the limits still goes through the pivot
    // correction.
    if (_innerContainer->getScale() == scale) {
        return;
    }
    Vec2 pivot;
    if (_zoomStartDistance == 0.0f) {
        const Size innerSize = _innerContainer->getContentSize();
        // Without a pinch, the pivot is the point at half the container's size, taken in this
        // view's coordinates.
        pivot = convertToWorldSpace(Vec2(innerSize.width / 2.0f, innerSize.height / 2.0f));
    } else {
        // The midpoint was recorded in this view's space.
        pivot = convertToWorldSpace(_zoomCenter);
    }
    // The pivot is pinned in content coordinates, the clamped scale is applied, and the view then
    // scrolls by however far that content point moved, so it stays under the pivot.
    const Vec2 nodePoint = _innerContainer->convertToNodeSpace(pivot);
    _innerContainer->setScale(std::min(std::max(scale, _minScale), _maxScale));
    const Vec2 moved = _innerContainer->convertToWorldSpace(nodePoint);
    const Vec2 offset = convertToNodeSpace(pivot) - convertToNodeSpace(moved);
    scrollChildrenBoth(offset.x, offset.y);
}

// --- events ---

void ScrollView::fireScrollEvent(EventType type) {
    SenderGuard guard(this);
    if (_eventCallback) {
        // The typed callback runs first, then the integer form with the same event.
        _eventCallback(this, type);
    }
    if (_ccEventCallback) {
        _ccEventCallback(this, static_cast<int>(type));
    }
}

void ScrollView::scrollToTopEvent() { fireScrollEvent(EventType::SCROLL_TO_TOP); }
void ScrollView::scrollToBottomEvent() { fireScrollEvent(EventType::SCROLL_TO_BOTTOM); }
void ScrollView::scrollToLeftEvent() { fireScrollEvent(EventType::SCROLL_TO_LEFT); }
void ScrollView::scrollToRightEvent() { fireScrollEvent(EventType::SCROLL_TO_RIGHT); }
void ScrollView::scrollingEvent() { fireScrollEvent(EventType::SCROLLING); }
void ScrollView::bounceTopEvent() { fireScrollEvent(EventType::BOUNCE_TOP); }
void ScrollView::bounceBottomEvent() { fireScrollEvent(EventType::BOUNCE_BOTTOM); }
void ScrollView::bounceLeftEvent() { fireScrollEvent(EventType::BOUNCE_LEFT); }
void ScrollView::bounceRightEvent() { fireScrollEvent(EventType::BOUNCE_RIGHT); }

// --- cloning ---

Widget* ScrollView::createCloneInstance() { return ScrollView::create(); }

void ScrollView::copyClonedWidgetChildren(Widget* model) { Layout::copyClonedWidgetChildren(model); }

void ScrollView::copySpecialProperties(Widget* widget) {
    // A model that is not a ScrollView copies nothing, not even the Layout properties.
    auto* scrollView = dynamic_cast<ScrollView*>(widget);
    if (!scrollView) {
        return;
    }
    Layout::copySpecialProperties(widget);
    // The container size is applied under this view's current direction, before the model's
    // direction is copied on the next line.
    setInnerContainerSize(scrollView->getInnerContainerSize());
    setDirection(scrollView->_direction);
    setBounceEnabled(scrollView->_bounceEnabled);
    setInertiaScrollEnabled(scrollView->_inertiaScrollEnabled);
    // The clone reports to the same callbacks as its model.
    _eventCallback = scrollView->_eventCallback;
    _ccEventCallback = scrollView->_ccEventCallback;
}

} // namespace kiln::ui
