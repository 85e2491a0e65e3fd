/*
 * Implements the base widget. Size and position are each kept both as absolute values and as
 * fractions of the parent's content size; one is recomputed from the other when the widget enters
 * the scene or its parent resizes, and each resize is passed down to child widgets. Touch input
 * arrives through a retained one-by-one listener. On a hit inside the widget and inside every
 * clipping ancestor, the widget highlights, can forward each phase to ancestor widgets, and calls
 * the touch and click callbacks. Cloning makes an instance, copies the common properties and then
 * subclass properties, and then clones child widgets recursively.
 */
#include "ui/Widget.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/SenderGuard.h"
#include "core/Touch.h"
#include "scene/EventDispatcher.h"
#include "ui/Layout.h"

namespace kiln::ui {

namespace {

// A non-positive whole gives 0 rather than infinity or NaN, so a parent of zero width yields a 0
// fraction; 50 of 200 gives 0.25.
float percentOf(float value, float whole) { return whole > 0.0f ? value / whole : 0.0f; }

} // namespace

Widget::Widget() = default;

Widget::~Widget() { cleanupWidget(); }

void Widget::cleanupWidget() {
    // The listener was retained in setTouchEnabled, so here it is unregistered and released;
    // clearing the pointer makes a second call a no-op.
    if (_touchListener) {
        if (_eventDispatcher) {
            _eventDispatcher->removeEventListener(_touchListener);
        }
        _touchListener->release();
        _touchListener = nullptr;
    }
    // If this widget holds the focus, the shared controller is deleted and the static focus is
    // cleared, so neither static keeps pointing at a destroyed widget.
    if (_focusedWidget == this) {
        delete _focusNavigationController;
        _focusNavigationController = nullptr;
        _focusedWidget = nullptr;
    } else if (_focusNavigationController && _focusNavigationController->_firstFocusedWidget == this) {
        // The controller would search from a dead widget at the next key.
        _focusNavigationController->_firstFocusedWidget = nullptr;
    }
}

Widget* Widget::create() {
    // Allocation is nothrow; init is handed to createAutoreleased as the setup step for the new
    // widget.
    return createAutoreleased(new (std::nothrow) Widget(), [&](Widget* widget) { return widget->init(); });
}

Ref* Widget::createInstance() { return create(); }

bool Widget::init() {
    if (!ProtectedNode::init()) {
        return false;
    }
    // initRenderer runs before setBright because setBright(true) calls
    // onPressStateChangedToNormal, a hook that subclasses override to update the renderers created
    // here.
    initRenderer();
    setBright(true);
    // The default focus-change handler forwards to onFocusChange; callers may replace it.
    onFocusChanged = [this](Widget* losing, Widget* gaining) { onFocusChange(losing, gaining); };
    onNextFocusedWidget = nullptr;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // _ignoreSize starts false, so this call switches it on and resizes the node to
    // getVirtualRendererSize.
    ignoreContentAdaptWithSize(true);
    return true;
}

std::string Widget::getDescription() const { return "Widget"; }

void Widget::onEnter() {
    // Size and position are resolved against the parent before the base onEnter, so percent layout
    // is applied as the widget enters.
    updateSizeAndPosition();
    ProtectedNode::onEnter();
}

void Widget::onExit() {
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Invisible widgets skip both adaptRenderers and the drawing of their children.
    if (_visible) {
        adaptRenderers();
        ProtectedNode::visit(renderer, parentTransform, parentFlags);
    }
}

// --- size and position against the parent ---

Size Widget::getParentSize() const { return _parent ? _parent->getContentSize() : Size::ZERO; }

void Widget::setContentSize(const Size& contentSize) {
    ProtectedNode::setContentSize(contentSize);
    // _customSize keeps the requested size even when the next step replaces the node size with the
    // renderer size.
    _customSize = contentSize;
    if (!_unifySize && _ignoreSize) {
        ProtectedNode::setContentSize(getVirtualRendererSize());
    }
    if (_running) {
        const Size parentSize = getParentSize();
        // The fraction is refreshed only while running; for example, a 100x50 request in a 400x200
        // parent gives (0.25, 0.25).
        _sizePercent = Vec2(percentOf(_customSize.width, parentSize.width),
                            percentOf(_customSize.height, parentSize.height));
    }
    // Runs on every call, even if the size did not change, so child widgets are relaid each time.
    onSizeChanged();
}

void Widget::setSize(const Size& size) { setContentSize(size); }

void Widget::setSizePercent(const Vec2& percent) {
    _sizePercent = percent;
    Size target = _customSize;
    // Outside the scene the target stays the previous custom size and only the fraction is stored
    // for later.
    if (_running) {
        const Size parentSize = getParentSize();
        target = Size(parentSize.width * percent.x, parentSize.height * percent.y);
    }
    if (_ignoreSize) {
        setContentSize(getVirtualRendererSize());
    } else {
        setContentSize(target);
    }
    // Assigned after setContentSize, which stores whatever it was given (the renderer size when
    // ignoring), so _customSize ends up as the target: (0.5, 1) of a 300x120 parent gives 150x120.
    _customSize = target;
}

void Widget::updateSizeAndPosition() { updateSizeAndPosition(getParentSize()); }

// The size and position types decide which value is the source: an absolute value recomputes its
// fraction, while a percent value recomputes the absolute value from the parent size passed in.
void Widget::updateSizeAndPosition(const Size& parentSize) {
    switch (_sizeType) {
    case SizeType::ABSOLUTE:
        // When ignoring, setContentSize also overwrites _customSize with the renderer size, and
        // the fraction below is then taken from that.
        if (_ignoreSize) {
            setContentSize(getVirtualRendererSize());
        } else {
            setContentSize(_customSize);
        }
        _sizePercent = Vec2(percentOf(_customSize.width, parentSize.width),
                            percentOf(_customSize.height, parentSize.height));
        break;
    case SizeType::PERCENT: {
        const Size target(parentSize.width * _sizePercent.x, parentSize.height * _sizePercent.y);
        if (_ignoreSize) {
            setContentSize(getVirtualRendererSize());
        } else {
            setContentSize(target);
        }
        // Reassigned for the same reason as in setSizePercent: setContentSize may have stored the
        // renderer size instead.
        _customSize = target;
        break;
    }
    }

    Vec2 position = getPosition();
    switch (_positionType) {
    case PositionType::ABSOLUTE:
        if (parentSize.width <= 0.0f || parentSize.height <= 0.0f) {
            _positionPercent = Vec2::ZERO;
        } else {
            _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
        }
        break;
    case PositionType::PERCENT:
        // For example, (0.5, 0.5) in a 400x300 parent places the widget at (200, 150).
        position = Vec2(parentSize.width * _positionPercent.x, parentSize.height * _positionPercent.y);
        break;
    }
    // Goes through the override, which recomputes the fraction again while running under a widget
    // parent.
    setPosition(position);
}

void Widget::setPosition(const Vec2& pos) {
    // The fraction is updated only when running and the parent is a widget; under any other parent
    // it keeps its old value.
    if (_running) {
        if (Widget* parent = getWidgetParent()) {
            const Size parentSize = parent->getContentSize();
            if (parentSize.width <= 0.0f || parentSize.height <= 0.0f) {
                _positionPercent = Vec2::ZERO;
            } else {
                _positionPercent = Vec2(pos.x / parentSize.width, pos.y / parentSize.height);
            }
        }
    }
    ProtectedNode::setPosition(pos);
}

void Widget::setPositionPercent(const Vec2& percent) {
    _positionPercent = percent;
    // Outside the scene only the fraction is stored; updateSizeAndPosition applies it on enter if
    // the position type is PERCENT.
    if (_running) {
        if (Widget* parent = getWidgetParent()) {
            const Size parentSize = parent->getContentSize();
            setPosition(Vec2(parentSize.width * percent.x, parentSize.height * percent.y));
        }
    }
}

void Widget::onSizeChanged() {
    // By index: a child's resize may not change this list, but stay safe.
    for (ssize_t i = 0; i < _children.size(); ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i))) {
            // Each child widget is sized against this widget's content size; children that are not
            // widgets are skipped.
            widget->updateSizeAndPosition(_contentSize);
        }
    }
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    // With unify on, the ignore flag is never changed; the requested size is simply applied again.
    if (_unifySize) {
        setContentSize(_customSize);
        return;
    }
    if (_ignoreSize == ignore) {
        return;
    }
    _ignoreSize = ignore;
    if (_ignoreSize) {
        setContentSize(getVirtualRendererSize());
    } else {
        setContentSize(_customSize);
    }
}

// Subclasses pass their texture size here; it becomes the content size only when unifying or
// ignoring, and otherwise the requested size stays.
void Widget::updateContentSizeWithTextureSize(const Size& size) {
    if (_unifySize || _ignoreSize) {
        setContentSize(size);
    } else {
        setContentSize(_customSize);
    }
}

Node* Widget::getVirtualRenderer() { return this; }

Size Widget::getVirtualRendererSize() const { return _contentSize; }

float Widget::getLeftBoundary() const {
    // Uses the unsigned scale, so flipping does not move the bounds; x 100, anchor 0.5, width 40
    // and scale 1 give left 80 and right 120.
    return getPosition().x - getAnchorPoint().x * _contentSize.width * getScaleX();
}

float Widget::getBottomBoundary() const {
    return getPosition().y - getAnchorPoint().y * _contentSize.height * getScaleY();
}

float Widget::getRightBoundary() const { return getLeftBoundary() + _contentSize.width * getScaleX(); }

float Widget::getTopBoundary() const { return getBottomBoundary() + _contentSize.height * getScaleY(); }

Vec2 Widget::getWorldPosition() const {
    // Converts the anchor point, in local coordinates, to world space.
    return convertToWorldSpace(Vec2(_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height));
}

// --- bright and press states ---

void Widget::setEnabled(bool enabled) { _enabled = enabled; }

void Widget::setBright(bool bright) {
    _bright = bright;
    // Resetting to NONE first stops setBrightStyle from returning early, so the normal hook always
    // runs when brightness is turned on.
    if (_bright) {
        _brightStyle = BrightStyle::NONE;
        setBrightStyle(BrightStyle::NORMAL);
    } else {
        // Only the disabled hook runs; _brightStyle keeps its previous value.
        onPressStateChangedToDisabled();
    }
}

void Widget::setBrightStyle(BrightStyle style) {
    if (_brightStyle == style) {
        return;
    }
    _brightStyle = style;
    switch (_brightStyle) {
    case BrightStyle::NORMAL:
        onPressStateChangedToNormal();
        break;
    case BrightStyle::HIGHLIGHT:
        onPressStateChangedToPressed();
        break;
    // NONE is only stored and calls no hook.
    default:
        break;
    }
}

void Widget::setHighlighted(bool highlight) {
    if (highlight == _highlight) {
        return;
    }
    _highlight = highlight;
    if (_bright) {
        setBrightStyle(_highlight ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
    } else {
        // While not bright, _highlight is still recorded but only the disabled hook runs.
        onPressStateChangedToDisabled();
    }
}

// The base widget has no renderer, so these subclass hooks are empty here.
void Widget::onPressStateChangedToNormal() {}
void Widget::onPressStateChangedToPressed() {}
void Widget::onPressStateChangedToDisabled() {}
void Widget::initRenderer() {}
void Widget::adaptRenderers() {}

// --- flipping and scale ---

void Widget::setFlippedX(bool flippedX) {
    // The unsigned scale is read before the flag changes and then set again, so the node's sign
    // follows the new flag: scale 2 flipped is stored as -2, and getScaleX still reports 2.
    const float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}

void Widget::setFlippedY(bool flippedY) {
    const float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}

void Widget::setScaleX(float scaleX) { ProtectedNode::setScaleX(_flippedX ? -scaleX : scaleX); }

void Widget::setScaleY(float scaleY) { ProtectedNode::setScaleY(_flippedY ? -scaleY : scaleY); }

void Widget::setScale(float scale) {
    setScaleX(scale);
    setScaleY(scale);
    // Z has no flip, so it is set directly.
    setScaleZ(scale);
}

void Widget::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

float Widget::getScaleX() const {
    const float scale = ProtectedNode::getScaleX();
    return _flippedX ? -scale : scale;
}

float Widget::getScaleY() const {
    const float scale = ProtectedNode::getScaleY();
    return _flippedY ? -scale : scale;
}

// Reports X only, which can differ from Y.
float Widget::getScale() const { return getScaleX(); }

// --- touch ---

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == _touchEnabled) {
        return;
    }
    _touchEnabled = enabled;
    if (_touchEnabled) {
        // If the listener cannot be created, touch stays disabled.
        _touchListener = EventListenerTouchOneByOne::create();
        if (!_touchListener) {
            _touchEnabled = false;
            return;
        }
        _touchListener->retain();
        // A new listener always swallows, even if swallowing was turned off on an earlier
        // listener.
        _touchListener->setSwallowTouches(true);
        // These handlers capture this; the listener is unregistered and released when touch is
        // disabled and in cleanupWidget.
        _touchListener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        _touchListener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        _touchListener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        _touchListener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        if (_eventDispatcher) {
            _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
        }
    } else {
        if (_eventDispatcher) {
            _eventDispatcher->removeEventListener(_touchListener);
        }
        if (_touchListener) {
            _touchListener->release();
        }
        _touchListener = nullptr;
    }
}

void Widget::setSwallowTouches(bool swallow) {
    // Without a listener this does nothing, and isSwallowTouches reports false.
    if (_touchListener) {
        _touchListener->setSwallowTouches(swallow);
    }
}

bool Widget::isSwallowTouches() const { return _touchListener && _touchListener->isSwallowTouches(); }

bool Widget::hitTest(const Vec2& pt) {
    // Converting to node space accounts for position, anchor, scale and rotation, so the test is
    // against the local content rectangle.
    const Vec2 local = convertToNodeSpace(pt);
    return Rect(0, 0, _contentSize.width, _contentSize.height).containsPoint(local);
}

bool Widget::isClippingParentContainsPoint(const Vec2& pt) {
    // Records whether any clipping ancestor was found for this test.
    _affectByClipping = false;
    Widget* parent = getWidgetParent();
    Layout* clippingParent = nullptr;
    while (parent) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (layout && layout->isClippingEnabled()) {
            clippingParent = layout;
            break;
        }
        parent = parent->getWidgetParent();
    }
    if (!clippingParent) {
        return true;
    }
    _affectByClipping = true;
    // The point must lie inside the nearest clipping layout and, recursively, inside that layout's
    // own clipping ancestors.
    if (!clippingParent->hitTest(pt)) {
        return false;
    }
    return clippingParent->isClippingParentContainsPoint(pt);
}

namespace {

// Every ancestor widget must be enabled, and every ancestor node (widget or not) must be visible.
bool ancestorsAllowTouch(Widget* widget) {
    for (Widget* ancestor = Widget::getAncensterWidget(widget); ancestor;
         ancestor = Widget::getAncensterWidget(ancestor)) {
        if (!ancestor->isEnabled()) {
            return false;
        }
    }
    for (Node* node = widget->getParent(); node; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

} // namespace

bool Widget::onTouchBegan(Touch* touch, Event*) {
    _touchHit = false;
    if (isVisible() && isEnabled() && ancestorsAllowTouch(this)) {
        // The began position is stored only when the visibility and enabled checks pass.
        _touchBeganPosition = touch->getLocation();
        if (hitTest(_touchBeganPosition) && isClippingParentContainsPoint(_touchBeganPosition)) {
            _touchHit = true;
        }
    }
    if (!_touchHit) {
        // Returns whether this widget claims the touch; a miss leaves the highlight and callbacks
        // untouched.
        return false;
    }
    SenderGuard guard(this);
    // The order is highlight, then ancestors, then this widget's callback.
    setHighlighted(true);
    if (_propagateTouchEvents) {
        propagateTouchEvent(TouchEventType::BEGAN, this, touch);
    }
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
    SenderGuard guard(this);
    _touchMovePosition = touch->getLocation();
    // The highlight follows whether the touch is still inside the widget; clipping ancestors are
    // not checked here.
    setHighlighted(hitTest(_touchMovePosition));
    if (_propagateTouchEvents) {
        propagateTouchEvent(TouchEventType::MOVED, this, touch);
    }
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event*) {
    SenderGuard guard(this);
    _touchEndPosition = touch->getLocation();
    if (_propagateTouchEvents) {
        propagateTouchEvent(TouchEventType::ENDED, this, touch);
    }
    // Read before clearing: a release counts as a click only if the touch was inside at its last
    // move.
    const bool highlight = _highlight;
    setHighlighted(false);
    if (highlight) {
        releaseUpEvent();
    } else {
        cancelUpEvent();
    }
}

void Widget::onTouchCancelled(Touch*, Event*) {
    SenderGuard guard(this);
    setHighlighted(false);
    // Cancellation is not propagated to ancestors.
    cancelUpEvent();
}

void Widget::propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // Goes to the nearest ancestor widget and skips any nodes between that are not widgets.
    if (Widget* ancestor = getAncensterWidget(this)) {
        ancestor->interceptTouchEvent(event, sender, touch);
    }
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // By default this forwards up the chain of direct widget parents and stops at the first parent
    // that is not a widget, unless a subclass overrides it.
    if (Widget* parent = getWidgetParent()) {
        parent->interceptTouchEvent(event, sender, touch);
    }
}

void Widget::pushDownEvent() {
    SenderGuard guard(this);
    if (_touchEventCallback) {
        _touchEventCallback(this, TouchEventType::BEGAN);
    }
}

void Widget::moveEvent() {
    SenderGuard guard(this);
    if (_touchEventCallback) {
        _touchEventCallback(this, TouchEventType::MOVED);
    }
}

void Widget::releaseUpEvent() {
    SenderGuard guard(this);
    if (_touchEventCallback) {
        // ENDED is reported before the click listener runs.
        _touchEventCallback(this, TouchEventType::ENDED);
    }
    if (_clickEventListener) {
        _clickEventListener(this);
    }
}

void Widget::cancelUpEvent() {
    SenderGuard guard(this);
    if (_touchEventCallback) {
        _touchEventCallback(this, TouchEventType::CANCELED);
    }
}

// Each of these setters replaces the previous callback; only one of each kind is kept.
void Widget::addTouchEventListener(const ccWidgetTouchCallback& callback) { _touchEventCallback = callback; }

void Widget::addClickEventListener(const ccWidgetClickCallback& callback) { _clickEventListener = callback; }

void Widget::addCCSEventListener(const ccWidgetEventCallback& callback) { _ccEventCallback = callback; }

// --- tree ---

Widget* Widget::getWidgetParent() { return dynamic_cast<Widget*>(_parent); }

Widget* Widget::getAncensterWidget(Node* node) {
    if (!node) {
        return nullptr;
    }
    // The search starts at the parent, so the node itself is never returned.
    for (Node* parent = node->getParent(); parent; parent = parent->getParent()) {
        if (auto* widget = dynamic_cast<Widget*>(parent)) {
            return widget;
        }
    }
    return nullptr;
}

// --- layout parameters ---

void Widget::setLayoutParameter(LayoutParameter* parameter) {
    if (!parameter) {
        return;
    }
    _layoutParameterDictionary.insert(static_cast<int>(parameter->getLayoutType()), parameter);
    // The parameter set last decides the kind that getLayoutParameter() returns.
    _layoutParameterType = parameter->getLayoutType();
}

LayoutParameter* Widget::getLayoutParameter() const {
    // Looks up the parameter of the current kind.
    return _layoutParameterDictionary.at(static_cast<int>(_layoutParameterType));
}

LayoutParameter* Widget::getLayoutParameter(LayoutParameter::Type type) const {
    return _layoutParameterDictionary.at(static_cast<int>(type));
}

// --- cloning ---

Widget* Widget::clone() {
    Widget* copy = createCloneInstance();
    if (!copy) {
        return nullptr;
    }
    // Properties are copied before children, so subclass state is in place before child clones are
    // added.
    copy->copyProperties(this);
    copy->copyClonedWidgetChildren(this);
    return copy;
}

Widget* Widget::createCloneInstance() { return Widget::create(); }

void Widget::copyClonedWidgetChildren(Widget* model) {
    const auto& children = model->getChildren();
    for (ssize_t i = 0; i < children.size(); ++i) {
        // Only widget children are cloned; other nodes are skipped, and so are failed clones.
        if (auto* widget = dynamic_cast<Widget*>(children.at(i))) {
            if (Widget* copy = widget->clone()) {
                addChild(copy);
            }
        }
    }
}

void Widget::copySpecialProperties(Widget*) {}

void Widget::copyProperties(Widget* model) {
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    setActionTag(model->getActionTag());
    // Assigned directly, not through the setter, so the flag is copied without the setter's
    // resize; setContentSize then applies it.
    _ignoreSize = model->_ignoreSize;
    setContentSize(model->_contentSize);
    // setContentSize stored the model's content size, so the model's requested size is restored
    // here.
    _customSize = model->_customSize;
    _sizeType = model->getSizeType();
    _sizePercent = model->_sizePercent;
    _positionType = model->_positionType;
    _positionPercent = model->_positionPercent;
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    // The getters drop the flip sign, so plain scales are set here, and setFlippedX and
    // setFlippedY below apply the sign once.
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationSkewX(model->getRotationSkewX());
    setRotationSkewY(model->getRotationSkewY());
    setFlippedX(model->isFlippedX());
    setFlippedY(model->isFlippedY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    // The copied callbacks are copies of the model's, so their captured state is the same.
    _touchEventCallback = model->_touchEventCallback;
    _clickEventListener = model->_clickEventListener;
    _focused = model->_focused;
    _focusEnabled = model->_focusEnabled;
    _propagateTouchEvents = model->_propagateTouchEvents;

    // Subclass properties are copied after the common ones and before layout parameters.
    copySpecialProperties(model);

    for (const auto& entry : model->_layoutParameterDictionary) {
        // Each parameter is cloned so that the copy does not share them with the model.
        if (LayoutParameter* parameter = entry.second->clone()) {
            setLayoutParameter(parameter);
        }
    }
    // The model's current kind stays current in the copy.
    _layoutParameterType = model->_layoutParameterType;
}

void Widget::updateChildrenDisplayedRGBA() {
    // Sets the widget's current colour and opacity again through its own setters.
    setColor(getColor());
    setOpacity(getOpacity());
}

} // namespace kiln::ui
