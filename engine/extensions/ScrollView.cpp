/*
 * Implements a clipped scroll and zoom view. Its content lives in one container node whose
 * position is the content offset and whose scale is the zoom. One touch drags the container after
 * a small move threshold, and two touches zoom around their midpoint. A fling keeps moving the
 * container each frame with decaying speed and, once slow or past the bounce inset, animates it
 * back inside the limits. The delegate hears each offset change, and drawing wraps the children
 * between renderer commands that set and restore a scissor around the view.
 */
#include "extensions/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "actions/CallFuncN.h"
#include "actions/MoveTo.h"
#include "actions/Sequence.h"
#include "core/CreateAutoreleased.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/Scheduler.h"
#include "core/Touch.h"
#include "platform/Device.h"
#include "platform/NativeView.h"
#include "renderer/GLFrame.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "scene/EventDispatcher.h"
#include "scene/SceneServices.h"

namespace kiln::extension {

namespace {
// Each deceleration frame multiplies the fling step by 0.95. A step of 20 points falls to 1 or
// less after 59 frames, when the fling stops.
constexpr float SCROLL_DEACCEL_RATE = 0.95f;
constexpr float SCROLL_DEACCEL_DIST = 1.0f;
// Duration in seconds of animated offset and zoom changes.
constexpr float BOUNCE_DURATION = 0.15f;
// A bounceable view lets the container pass each limit by this fraction of the view size, for
// example 60 points on a view 300 wide.
constexpr float INSET_RATIO = 0.2f;
// A single touch must move this many inches before it counts as a drag.
constexpr float MOVE_INCH = 7.0f / 160.0f;
// Drag movement on an axis already past its limit is scaled down, so 10 points become 3.5.
constexpr float OUT_OF_RANGE_DAMPING = 0.35f;

// Converts points to inches as points times the view's mean scale over the DPI. 10 points at scale
// 2 on a 320 DPI device give 0.0625 inch, past the drag threshold. Without a native view the scale
// is taken as 1.
float convertDistanceFromPointToInch(float pointDis) {
    NativeViewHost* view = NativeViewLayer::getInstance()->getGLView();
    float factor = view ? (view->getScaleX() + view->getScaleY()) / 2 : 1.0f;
    return pointDis * factor / static_cast<float>(Device::getDPI());
}
}

// A bare container from the start, so that a view made without its
// initialisation (a script's "new") answers every call.
ScrollView::ScrollView() {
    // Layer::addChild is called directly, since this class's own addChild routes other nodes into
    // the container.
    _container = Node::create();
    _container->setAnchorPoint(Vec2(0.0f, 0.0f));
    Layer::addChild(_container);
}

// Releases only the delegate that setDelegate retained; a delegate that is not a Ref, or is the
// view itself, was never retained.
ScrollView::~ScrollView() { releaseDelegate(); }

ScrollView* ScrollView::create(Size size, Node* container) {
    return createAutoreleased(new (std::nothrow) ScrollView(), [&](ScrollView* view) { return view->initWithViewSize(size, container); });
}

ScrollView* ScrollView::create() {
    return createAutoreleased(new (std::nothrow) ScrollView(), [&](ScrollView* view) { return view->init(); });
}

// The default is a 200 by 200 view with a container it makes itself.
bool ScrollView::init() { return initWithViewSize(Size(200, 200), nullptr); }

bool ScrollView::initWithViewSize(Size size, Node* container) {
    if (!Layer::init()) {
        return false;
    }
    // The container made by the constructor or by an earlier init is dropped, unless the caller
    // hands back the same node.
    if (_container && _container != container) {
        removeChild(_container, true);
    }
    _container = container;
    if (!_container) {
        // Anchor 0,0 makes the container's position its lower-left corner, which is how every
        // offset and limit here is measured.
        _container = Layer::create();
        _container->ignoreAnchorPointForPosition(false);
        _container->setAnchorPoint(Vec2(0.0f, 0.0f));
    }
    // Only the view size is set here; the bounce insets are computed when setContentSize is
    // called.
    setViewSize(size);
    setTouchEnabled(true);
    _touches.reserve(15);
    // Drops any delegate retained before a repeated init.
    setDelegate(nullptr);
    _bounceable = true;
    _clippingToBounds = true;
    _direction = Direction::BOTH;
    _container->setPosition(Vec2(0.0f, 0.0f));
    _touchLength = 0.0f;
    // Because _container is the child, this call reaches Layer::addChild rather than putting the
    // container into itself.
    addChild(_container);
    // Zoom is clamped to these limits, so it stays at 1 until they are changed.
    _minScale = _maxScale = 1.0f;
    return true;
}

void ScrollView::setDelegate(ScrollViewDelegate* delegate) {
    releaseDelegate();
    _delegate = delegate;
    // A view that is its own delegate (the table view) must not hold itself.
    Ref* ref = dynamic_cast<Ref*>(delegate);
    // A delegate that is not a Ref is kept as a plain pointer without a retain.
    if (ref && ref != this) {
        ref->retain();
        _retainedDelegate = ref;
    }
}

void ScrollView::releaseDelegate() {
    KILN_SAFE_RELEASE_NULL(_retainedDelegate);
}

void ScrollView::cleanup() {
    // The delegate is often the layer holding this view: let go of it when
    // the tree is torn down, or the two would keep each other alive.
    if (_retainedDelegate) {
        releaseDelegate();
        _delegate = nullptr;
    }
    Layer::cleanup();
}

// The view rectangle in container space divides the offset and size by the zoom. Offset (-100, 0),
// zoom 2 and a 200 by 200 view give x 50 and width 100. The node's bounding box is in its parent's
// space, so the test fits direct children of the container.
bool ScrollView::isNodeVisible(Node* node) {
    Vec2 offset = getContentOffset();
    Size size = getViewSize();
    float scale = getZoomScale();
    Rect viewRect(-offset.x / scale, -offset.y / scale, size.width / scale, size.height / scale);
    return viewRect.intersectsRect(node->getBoundingBox());
}

// Pauses the container and its direct children; resume runs in the opposite order.
void ScrollView::pause(Ref* /*sender*/) {
    _container->pause();
    for (Node* child : _container->getChildren()) {
        child->pause();
    }
}

void ScrollView::resume(Ref* /*sender*/) {
    for (Node* child : _container->getChildren()) {
        child->resume();
    }
    _container->resume();
}

// An invisible ancestor anywhere up the tree makes the view refuse new touches.
bool ScrollView::hasVisibleParents() const {
    for (const Node* parent = getParent(); parent; parent = parent->getParent()) {
        if (!parent->isVisible()) {
            return false;
        }
    }
    return true;
}

void ScrollView::setTouchEnabled(bool enabled) {
    EventDispatcher* dispatcher = _eventDispatcher;
    // The old listener is removed first, so enabling twice leaves a single listener.
    if (_touchListener) {
        dispatcher->removeEventListener(_touchListener);
        _touchListener = nullptr;
    }
    if (enabled) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
        // The listener's priority follows this node's place in the scene graph, and its lambdas
        // call the handlers on this view.
        dispatcher->addEventListenerWithSceneGraphPriority(listener, this);
        _touchListener = listener;
    } else {
        // Disabling forgets every tracked touch and ends any drag.
        _dragging = false;
        _touchMoved = false;
        _touches.clear();
    }
}

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    // The animated path does no clamping; the move runs to the given offset.
    if (animated) {
        setContentOffsetInDuration(offset, BOUNCE_DURATION);
        return;
    }
    if (!_bounceable) {
        const Vec2 minOffset = minContainerOffset();
        const Vec2 maxOffset = maxContainerOffset();
        // Without bounce the offset is clamped. A view 200 tall with content 500 tall at scale 1
        // has limits -300 and 0, so -400 becomes -300.
        offset.x = std::max(minOffset.x, std::min(maxOffset.x, offset.x));
        offset.y = std::max(minOffset.y, std::min(maxOffset.y, offset.y));
    }
    _container->setPosition(offset);
    // The delegate hears every direct offset change, including each deceleration frame.
    if (_delegate) {
        _delegate->scrollViewDidScroll(this);
    }
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float dt) {
    FiniteTimeAction* scroll = MoveTo::create(dt, offset);
    // The callback at the end of the move stops the per-frame reports that performedAnimatedScroll
    // gives while the move runs.
    FiniteTimeAction* expire = CallFuncN::create([this](Node* node) { stoppedAnimatedScroll(node); });
    _container->runAction(Sequence::createWithTwoActions(scroll, expire));
    schedule(static_cast<SEL_SCHEDULE>(&ScrollView::performedAnimatedScroll));
}

Vec2 ScrollView::getContentOffset() { return _container->getPosition(); }

void ScrollView::setZoomScale(float s) {
    // The early return compares the requested scale before it is clamped.
    if (_container->getScale() == s) {
        return;
    }
    Vec2 oldCenter, newCenter;
    Vec2 center;
    // Zoom centres on the view's middle outside a pinch, and on the pinch midpoint while
    // _touchLength holds a two-finger distance.
    if (_touchLength == 0.0f) {
        center = Vec2(_viewSize.width * 0.5f, _viewSize.height * 0.5f);
        center = convertToWorldSpace(center);
    } else {
        center = convertToWorldSpace(_touchPoint);
    }
    // The centre is taken into container space before scaling and back to world space after. Their
    // difference shifts the container, so the point under the centre stays put.
    oldCenter = _container->convertToNodeSpace(center);
    _container->setScale(std::max(_minScale, std::min(_maxScale, s)));
    newCenter = _container->convertToWorldSpace(oldCenter);
    const Vec2 offset = center - newCenter;
    if (_delegate) {
        // The zoom is reported before the offset correction, and that correction then reports a
        // scroll as well.
        _delegate->scrollViewDidZoom(this);
    }
    setContentOffset(_container->getPosition() + offset);
}

float ScrollView::getZoomScale() { return _container->getScale(); }

void ScrollView::setZoomScale(float s, bool animated) {
    if (animated) {
        setZoomScaleInDuration(s, BOUNCE_DURATION);
    } else {
        setZoomScale(s);
    }
}

void ScrollView::setZoomScaleInDuration(float s, float dt) {
    if (dt > 0) {
        if (_container->getScale() != s) {
            // The zoomScale tween feeds each value to updateTweenAction, which sets the zoom.
            runAction(ActionTween::create(dt, "zoomScale", _container->getScale(), s));
        }
    } else {
        setZoomScale(s);
    }
}

void ScrollView::updateTweenAction(float value, const std::string& /*key*/) { setZoomScale(value); }

void ScrollView::setViewSize(Size size) {
    _viewSize = size;
    // Node::setContentSize is used because this class's setContentSize resizes the container
    // instead.
    Node::setContentSize(size);
}

Node* ScrollView::getContainer() { return _container; }

void ScrollView::setContainer(Node* container) {
    if (!container) {
        return;
    }
    // Removes every direct child of the view: the old container and anything added with
    // Layer::addChild. A null container changes nothing.
    removeAllChildrenWithCleanup(true);
    _container = container;
    _container->ignoreAnchorPointForPosition(false);
    _container->setAnchorPoint(Vec2(0.0f, 0.0f));
    addChild(_container);
    setViewSize(_viewSize);
}

void ScrollView::relocateContainer(bool animated) {
    Vec2 oldPoint, min, max;
    float newX, newY;
    min = minContainerOffset();
    max = maxContainerOffset();
    oldPoint = _container->getPosition();
    newX = oldPoint.x;
    newY = oldPoint.y;
    // Only the axes the view scrolls along are clamped.
    if (_direction == Direction::BOTH || _direction == Direction::HORIZONTAL) {
        // X is raised to min and then lowered to max, and Y is clamped in the opposite order.
        // Content smaller than the view therefore ends at max 0 on X, the left edge, and at min on
        // Y. With a view 200 tall and content 100 tall, min.y is 100, so the content's top meets
        // the view's top.
        newX = std::max(newX, min.x);
        newX = std::min(newX, max.x);
    }
    if (_direction == Direction::BOTH || _direction == Direction::VERTICAL) {
        newY = std::min(newY, max.y);
        newY = std::max(newY, min.y);
    }
    // Nothing moves and no delegate call happens when the container is already inside the limits.
    if (newY != oldPoint.y || newX != oldPoint.x) {
        setContentOffset(Vec2(newX, newY), animated);
    }
}

// The largest offset keeps the content's lower-left corner at the view's origin.
Vec2 ScrollView::maxContainerOffset() { return Vec2(0.0f, 0.0f); }

// The smallest offset lines up the content's far edge with the view's. A view 200 tall and content
// 500 tall at scale 1 give -300.
Vec2 ScrollView::minContainerOffset() {
    return Vec2(_viewSize.width - _container->getContentSize().width * _container->getScaleX(),
                _viewSize.height - _container->getContentSize().height * _container->getScaleY());
}

void ScrollView::deaccelerateScrolling(float /*dt*/) {
    // A new drag ends the fling.
    if (_dragging) {
        unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::deaccelerateScrolling));
        return;
    }
    float newX, newY;
    Vec2 maxInset, minInset;
    // The step is applied directly, and setContentOffset then sets the same position again. That
    // call clamps it when bounce is off and tells the delegate.
    _container->setPosition(_container->getPosition() + _scrollDistance);
    if (_bounceable) {
        maxInset = _maxInset;
        minInset = _minInset;
    } else {
        maxInset = maxContainerOffset();
        minInset = minContainerOffset();
    }
    newX = _container->getPosition().x;
    newY = _container->getPosition().y;
    _scrollDistance = _scrollDistance * SCROLL_DEACCEL_RATE;
    setContentOffset(Vec2(newX, newY));
    // The fling stops when both step components are at most 1 point or the container reaches an
    // inset, and the container then animates back inside the limits.
    if ((std::fabs(_scrollDistance.x) <= SCROLL_DEACCEL_DIST && std::fabs(_scrollDistance.y) <= SCROLL_DEACCEL_DIST) ||
        newY >= maxInset.y || newY <= minInset.y || newX >= maxInset.x || newX <= minInset.x) {
        unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::deaccelerateScrolling));
        relocateContainer(true);
    }
}

void ScrollView::stoppedAnimatedScroll(Node* /*node*/) {
    unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::performedAnimatedScroll));
    if (_delegate) {
        _delegate->scrollViewDidScroll(this);
    }
}

// Runs each frame during an animated scroll so the delegate follows the move; a drag stops it.
void ScrollView::performedAnimatedScroll(float /*dt*/) {
    if (_dragging) {
        unschedule(static_cast<SEL_SCHEDULE>(&ScrollView::performedAnimatedScroll));
        return;
    }
    if (_delegate) {
        _delegate->scrollViewDidScroll(this);
    }
}

// The content size is the container's; the view's own node size is the view size.
const Size& ScrollView::getContentSize() const { return _container->getContentSize(); }

void ScrollView::setContentSize(const Size& size) {
    if (getContainer()) {
        getContainer()->setContentSize(size);
        // Resizing the content changes both limits, so the insets are recomputed.
        updateInset();
    }
}

void ScrollView::updateInset() {
    if (getContainer()) {
        _maxInset = maxContainerOffset();
        // With a 200 by 200 view and content 500 tall, the y insets are 40 above max and -340
        // below min.
        _maxInset = Vec2(_maxInset.x + _viewSize.width * INSET_RATIO, _maxInset.y + _viewSize.height * INSET_RATIO);
        _minInset = minContainerOffset();
        _minInset = Vec2(_minInset.x - _viewSize.width * INSET_RATIO, _minInset.y - _viewSize.height * INSET_RATIO);
    }
}

void ScrollView::addChild(Node* child, int zOrder, int tag) {
    // Every node except the container goes into the container, so it scrolls and zooms with it.
    if (_container != child) {
        _container->addChild(child, zOrder, tag);
    } else {
        Layer::addChild(child, zOrder, tag);
    }
}

void ScrollView::addChild(Node* child, int zOrder, const std::string& name) {
    if (_container != child) {
        _container->addChild(child, zOrder, name);
    } else {
        Layer::addChild(child, zOrder, name);
    }
}

void ScrollView::beforeDraw() {
    // The before and after commands are queued at this node's global Z, so the scissor is set and
    // restored in the renderer's order around the children's commands.
    _beforeDrawCommand.init(_globalZOrder);
    _beforeDrawCommand.func = [this]() { onBeforeDraw(); };
    SceneServices::get()->getRenderer()->addCommand(&_beforeDrawCommand);
}

void ScrollView::onBeforeDraw() {
    if (!_clippingToBounds) {
        return;
    }
    _scissorRestored = false;
    Rect frame = getViewRect();
    SceneServices* glview = SceneServices::get();
    if (!glview) {
        return;
    }
    // Inside another scissored area, the scissor becomes the overlap of the two rectangles, and
    // the outer one is saved for onAfterDraw. When they do not overlap, the outer scissor stays as
    // it is.
    if (GL::isScissorEnabled()) {
        _scissorRestored = true;
        _parentScissorRect = glview->getScissorRect();
        if (frame.intersectsRect(_parentScissorRect)) {
            float x = std::max(frame.origin.x, _parentScissorRect.origin.x);
            float y = std::max(frame.origin.y, _parentScissorRect.origin.y);
            float xx = std::min(frame.origin.x + frame.size.width,
                                _parentScissorRect.origin.x + _parentScissorRect.size.width);
            float yy = std::min(frame.origin.y + frame.size.height,
                                _parentScissorRect.origin.y + _parentScissorRect.size.height);
            glview->setScissorInPoints(x, y, xx - x, yy - y);
        }
    } else {
        // With no outer scissor, the test is switched on for the view alone and switched off again
        // in onAfterDraw.
        glEnable(GL_SCISSOR_TEST);
        glview->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    }
}

void ScrollView::afterDraw() {
    _afterDrawCommand.init(_globalZOrder);
    _afterDrawCommand.func = [this]() { onAfterDraw(); };
    SceneServices::get()->getRenderer()->addCommand(&_afterDrawCommand);
}

void ScrollView::onAfterDraw() {
    if (!_clippingToBounds) {
        return;
    }
    SceneServices* glview = SceneServices::get();
    if (_scissorRestored) {
        if (glview) {
            glview->setScissorInPoints(_parentScissorRect.origin.x, _parentScissorRect.origin.y,
                                       _parentScissorRect.size.width, _parentScissorRect.size.height);
        }
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!isVisible() || !isVisitableByVisitingCamera()) {
        return;
    }
    uint32_t flags = processParentFlags(parentTransform, parentFlags);
    SceneServices* director = SceneServices::get();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    beforeDraw();
    bool visibleByCamera = isVisitableByVisitingCamera();
    // Children before the first one with a local Z of 0 or more are visited before this node's own
    // draw, and the rest after it. All of them fall between the scissor commands.
    if (!_children.empty()) {
        ssize_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            if (child->getLocalZOrder() >= 0) {
                break;
            }
            child->visit(renderer, _modelViewTransform, flags);
        }
        if (visibleByCamera) {
            draw(renderer, _modelViewTransform, flags);
        }
        for (; i < _children.size(); ++i) {
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
        }
    } else if (visibleByCamera) {
        draw(renderer, _modelViewTransform, flags);
    }
    afterDraw();
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

bool ScrollView::onTouchBegan(Touch* touch, Event* /*event*/) {
    if (!isVisible() || !hasVisibleParents()) {
        return false;
    }
    Rect frame = getViewRect();
    // A touch is refused outside the view rectangle, after a drag has started moving, or when more
    // than two touches are already tracked.
    if (_touches.size() > 2 || _touchMoved || !frame.containsPoint(touch->getLocation())) {
        return false;
    }
    // The same touch is never added twice.
    if (std::find(_touches.begin(), _touches.end(), touch) == _touches.end()) {
        _touches.push_back(touch);
    }
    // The first touch starts a drag with a zero fling step. A second touch turns it into a pinch:
    // it records the midpoint and the distance in container space, and stops the drag.
    if (_touches.size() == 1) {
        _touchPoint = convertTouchToNodeSpace(touch);
        _touchMoved = false;
        _dragging = true;
        _scrollDistance = Vec2(0.0f, 0.0f);
        _touchLength = 0.0f;
    } else if (_touches.size() == 2) {
        _touchPoint = (convertTouchToNodeSpace(_touches[0]).getMidpoint(convertTouchToNodeSpace(_touches[1])));
        _touchLength = _container->convertTouchToNodeSpace(_touches[0])
                           .distance(_container->convertTouchToNodeSpace(_touches[1]));
        _dragging = false;
    }
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event* /*event*/) {
    if (!isVisible()) {
        return;
    }
    // Only touches this view accepted can move it.
    if (std::find(_touches.begin(), _touches.end(), touch) == _touches.end()) {
        return;
    }
    if (_touches.size() == 1 && _dragging) {
        Vec2 moveDistance, newPoint;
        float dis = 0.0f;
        newPoint = convertTouchToNodeSpace(_touches[0]);
        moveDistance = newPoint - _touchPoint;
        const Vec2 minOffset = minContainerOffset();
        const float posX = _container->getPosition().x;
        const float posY = _container->getPosition().y;
        // Past a limit means above 0 or below the minimum offset; the bounce inset plays no part
        // here.
        const bool outX = posX < minOffset.x || posX > 0;
        const bool outY = posY < minOffset.y || posY > 0;
        if (_direction == Direction::VERTICAL) {
            dis = moveDistance.y;
            if (outY) {
                moveDistance.y *= OUT_OF_RANGE_DAMPING;
            }
        } else if (_direction == Direction::HORIZONTAL) {
            dis = moveDistance.x;
            if (outX) {
                moveDistance.x *= OUT_OF_RANGE_DAMPING;
            }
        } else {
            // With both directions free, the threshold uses the straight-line distance.
            dis = std::sqrt(moveDistance.x * moveDistance.x + moveDistance.y * moveDistance.y);
            if (outX) {
                moveDistance.x *= OUT_OF_RANGE_DAMPING;
            }
            if (outY) {
                moveDistance.y *= OUT_OF_RANGE_DAMPING;
            }
        }
        // Nothing moves until the move threshold is crossed. The first move past it scrolls by
        // zero, so the content does not jump by the threshold distance, and later moves use the
        // change since the last point.
        if (!_touchMoved && std::fabs(convertDistanceFromPointToInch(dis)) < MOVE_INCH) {
            return;
        }
        if (!_touchMoved) {
            moveDistance = Vec2(0.0f, 0.0f);
        }
        _touchPoint = newPoint;
        _touchMoved = true;
        if (_dragging) {
            switch (_direction) {
            // A locked direction drops the other axis.
            case Direction::VERTICAL: moveDistance.set(0.0f, moveDistance.y); break;
            case Direction::HORIZONTAL: moveDistance.set(moveDistance.x, 0.0f); break;
            default: break;
            }
            // The last move is kept as the fling step for deaccelerateScrolling.
            _scrollDistance = moveDistance;
            setContentOffset(_container->getPosition() + moveDistance);
        }
    } else if (_touches.size() == 2 && !_dragging) {
        const float len = _container->convertTouchToNodeSpace(_touches[0])
                              .distance(_container->convertTouchToNodeSpace(_touches[1]));
        // _touchLength stays at the pinch's starting distance in container space, while the
        // current length shrinks as zoom grows. The scale therefore settles at the starting zoom
        // times the ratio of screen distances: fingers 100 apart spreading to 150 give 1.5 on the
        // first move and stay at 1.5 after, limits allowing.
        setZoomScale(getZoomScale() * len / _touchLength);
    }
}

void ScrollView::onTouchEnded(Touch* touch, Event* /*event*/) {
    if (!isVisible()) {
        return;
    }
    auto found = std::find(_touches.begin(), _touches.end(), touch);
    if (found != _touches.end()) {
        // A fling starts only when the last tracked touch ends after having moved.
        if (_touches.size() == 1 && _touchMoved) {
            schedule(static_cast<SEL_SCHEDULE>(&ScrollView::deaccelerateScrolling));
        }
        _touches.erase(found);
    }
    // The drag state resets only once no touch is left.
    if (_touches.empty()) {
        _dragging = false;
        _touchMoved = false;
    }
}

// Unlike an ended touch, a cancelled one never starts a fling.
void ScrollView::onTouchCancelled(Touch* touch, Event* /*event*/) {
    if (!isVisible()) {
        return;
    }
    auto found = std::find(_touches.begin(), _touches.end(), touch);
    if (found != _touches.end()) {
        _touches.erase(found);
    }
    if (_touches.empty()) {
        _dragging = false;
        _touchMoved = false;
    }
}

Rect ScrollView::getViewRect() {
    Vec2 screenPos = convertToWorldSpace(Vec2::ZERO);
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    // Only the scales of this node and its ancestors enter the on-screen size.
    for (Node* p = _parent; p != nullptr; p = p->getParent()) {
        scaleX *= p->getScaleX();
        scaleY *= p->getScaleY();
    }
    // A negative scale mirrors the view, so the origin moves to the other edge. At x 500 with
    // scale -1 and width 200, the rectangle starts at 300 and is 200 wide.
    if (scaleX < 0.f) {
        screenPos.x += _viewSize.width * scaleX;
        scaleX = -scaleX;
    }
    if (scaleY < 0.f) {
        screenPos.y += _viewSize.height * scaleY;
        scaleY = -scaleY;
    }
    return Rect(screenPos.x, screenPos.y, _viewSize.width * scaleX, _viewSize.height * scaleY);
}

} // namespace kiln::extension
