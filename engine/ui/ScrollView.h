/*
 * Declares the scroll view as a layout whose touch handlers and per-frame update move one inner
 * container. Movement comes from clamped scroll steps, timed glides and spring-back bounces. It
 * also holds pinch-zoom state and an event callback. Public scroll, jump and zoom calls only set
 * targets or state. The protected helpers carry out the movement. The fields below hold the edge
 * limits and the glide and bounce state that those helpers share between frames.
 */
#pragma once

#include <functional>
#include <string>

#include "core/Vector.h"
#include "ui/Layout.h"

namespace kiln::ui {

// A clipping layout that scrolls one inner container under the finger, keeps
// it inside its edges (hard, or with an elastic overshoot that springs back),
// continues a flick with decelerating inertia, scrolls and jumps on request,
// zooms with a pinch, and reports each step as a scroll event.
class ScrollView : public Layout {
public:
    // NONE makes scrollChildren move nothing. The corner and both-axis scroll and jump calls act
    // only under BOTH.
    enum class Direction { NONE = 0, VERTICAL, HORIZONTAL, BOTH };
    // SCROLL_TO_* fires when a clamp stops the content at an edge, or when a bounce check finds an
    // edge overshot. BOUNCE_* fires when a spring-back brings an edge back to its hard boundary.
    // SCROLLING fires on every scrollChildren call.
    enum class EventType {
        SCROLL_TO_TOP = 0,
        SCROLL_TO_BOTTOM,
        SCROLL_TO_LEFT,
        SCROLL_TO_RIGHT,
        SCROLLING,
        BOUNCE_TOP,
        BOUNCE_BOTTOM,
        BOUNCE_LEFT,
        BOUNCE_RIGHT
    };
    using ccScrollViewCallback = std::function<void(Ref*, EventType)>;

    static ScrollView* create();
    static Ref* createInstance();

    virtual void setDirection(Direction dir);
    Direction getDirection() const { return _direction; }
    Layout* getInnerContainer() const { return _innerContainer; }
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;

    // --- programmatic scrolling (seconds; attenuated decelerates to the target) ---
    void scrollToBottom(float time, bool attenuated);
    void scrollToTop(float time, bool attenuated);
    void scrollToLeft(float time, bool attenuated);
    void scrollToRight(float time, bool attenuated);
    // Corner targets do nothing unless the direction is BOTH. The single-edge calls above act
    // under any direction.
    void scrollToTopLeft(float time, bool attenuated);
    void scrollToTopRight(float time, bool attenuated);
    void scrollToBottomLeft(float time, bool attenuated);
    void scrollToBottomRight(float time, bool attenuated);
    // Percent runs from 0 to 100. Vertically, 0 is the top position and 100 the bottom.
    // Horizontally, 0 is the left position and 100 the right.
    void scrollToPercentVertical(float percent, float time, bool attenuated);
    void scrollToPercentHorizontal(float percent, float time, bool attenuated);
    // Ignored unless the direction is BOTH.
    void scrollToPercentBothDirection(const Vec2& percent, float time, bool attenuated);

    // --- immediate jumps ---
    void jumpToBottom();
    void jumpToTop();
    void jumpToLeft();
    void jumpToRight();
    // Corner jumps act only when the direction is BOTH.
    void jumpToTopLeft();
    void jumpToTopRight();
    void jumpToBottomLeft();
    void jumpToBottomRight();
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    void jumpToPercentBothDirection(const Vec2& percent);

    virtual void addEventListener(const ccScrollViewCallback& callback);

    // With bounce on, drags and glides may overshoot to the looser bounce boundaries. A
    // spring-back follows the release or the end of a glide.
    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    // When off, a released drag starts no inertial glide.
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }

    // --- zoom ---
    void setZoomScale(float scale);
    float getZoomScale() const;
    void setMinScale(float scale) { _minScale = scale; }
    void setMaxScale(float scale) { _maxScale = scale; }
    void setRadioScale(float scale) { _radioScale = scale; }
    bool isZooming() const { return _zooming; }

    // State a caller may watch (and tests read).
    bool isAutoScrolling() const { return _autoScrolling; }
    bool isBouncing() const { return _bouncing; }

    // --- children live in the inner container ---
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void removeChild(Node* child, bool cleanup = true) override;
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildren() const override;
    ssize_t getChildrenCount() const override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;

    bool onTouchBegan(Touch* touch, Event* unusedEvent) override;
    void onTouchMoved(Touch* touch, Event* unusedEvent) override;
    void onTouchEnded(Touch* touch, Event* unusedEvent) override;
    void onTouchCancelled(Touch* touch, Event* unusedEvent) override;
    void update(float dt) override;

    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

    std::string getDescription() const override;
    void onEnter() override;
    bool init() override;

protected:
    ScrollView();
    ~ScrollView() override;

    void doLayout() override;
    void initRenderer() override;
    // A fresh, empty inner container, added as a part.
    void makeInnerContainer();
    void onProtectedChildRemoved(Node* child) override;
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

    // Shifts the inner container by the offsets with no clamping and no events. Every clamped path
    // ends here.
    void moveChildren(float offsetX, float offsetY);
    void autoScrollChildren(float dt);
    void bounceChildren(float dt);
    void checkBounceBoundary();
    bool checkNeedBounce();
    // Sets up a glide from a direction, a start speed and an acceleration. autoScrollChildren then
    // advances it by dt.
    void startAutoScrollChildrenWithOriginalSpeed(const Vec2& dir, float v, bool attenuated, float acceleration);
    // Plans a glide that brings the container to des, a container position, in the given number of
    // seconds. A time of zero or less moves it there at once.
    void startAutoScrollChildrenWithDestination(const Vec2& des, float second, bool attenuated);
    // Places the container at once, limited so it does not pass the far edge. Fires no events.
    void jumpToDestination(const Vec2& des);
    void stopAutoScrollChildren();
    void startBounceChildren(float v);
    void stopBounceChildren();
    // Trims the step so the container's left or bottom edge lands on the destination. Returns
    // false once it does.
    bool checkCustomScrollDestination(float* touchOffsetX, float* touchOffsetY);

    // Each scroll helper moves the container by the clamped offset. It returns false when an edge
    // stopped it, and that ends any glide.
    virtual bool scrollChildren(float touchOffsetX, float touchOffsetY);
    bool scrollChildrenVertical(float touchOffsetX, float touchOffsetY);
    bool scrollChildrenHorizontal(float touchOffsetX, float touchOffestY);
    bool scrollChildrenBoth(float touchOffsetX, float touchOffsetY);
    // Moves content back toward the hard boundaries during a spring-back.
    bool bounceScrollChildren(float touchOffsetX, float touchOffsetY);

    // Turns a finished drag into an inertial glide, unless a bounce starts first.
    virtual void endRecordSlidAction();
    virtual void handlePressLogic(Touch* touch);
    virtual void handleMoveLogic(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);

    void trackZoomTouch(Touch* touch);
    void forgetZoomTouch(Touch* touch);
    float pinchDistance() const;

    void scrollToTopEvent();
    void scrollToBottomEvent();
    void scrollToLeftEvent();
    void scrollToRightEvent();
    void scrollingEvent();
    void bounceTopEvent();
    void bounceBottomEvent();
    void bounceLeftEvent();
    void bounceRightEvent();
    void fireScrollEvent(EventType type);

    Vec2 _zoomCenter;
    float _zoomStartDistance = 0.0f;
    Vector<Touch*> _zoomTouches;
    float _minScale = 1.0f;
    float _maxScale = 1.0f;
    float _radioScale = 500.0f;
    bool _zooming = false;

    Layout* _innerContainer = nullptr;
    Direction _direction = Direction::VERTICAL;
    Vec2 _autoScrollDirection;

    // Hard edges. The container's bottom and left may not rise above _bottomBoundary and
    // _leftBoundary. Its top and right may not fall below _topBoundary and _rightBoundary.
    float _topBoundary = 0.0f;
    float _bottomBoundary = 0.0f;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    // Looser limits used in place of the hard ones while bounce is enabled, so the content can
    // overshoot before springing back.
    float _bounceTopBoundary = 0.0f;
    float _bounceBottomBoundary = 0.0f;
    float _bounceLeftBoundary = 0.0f;
    float _bounceRightBoundary = 0.0f;

    // Glide state. Elapsed time starts at zero for each glide. When attenuated, speed is initial
    // speed plus acceleration times elapsed time.
    bool _autoScrolling = false;
    float _autoScrollElapsed = 0.0f;
    float _autoScrollInitialSpeed = 0.0f;
    // Units per second squared. A negative value slows the glide.
    float _autoScrollAcceleration = -1000.0f;
    bool _autoScrollAttenuated = false;
    // Set only for constant-speed destination scrolls, so that each step is trimmed to land on
    // _autoScrollDestination.
    bool _autoScrollCheckDestination = false;
    Vec2 _autoScrollDestination;

    bool _pressed = false;
    // Seconds the current press has lasted. Divides the drag distance to give the release speed,
    // and is cleared after a glide has been considered.
    float _pressTime = 0.0f;
    float _childTouchCancelDistance = 5.0f;

    // Which edges are overshot. Set by checkBounceBoundary and cleared by stopBounceChildren.
    bool _needBounceLeft = false;
    bool _needBounceTop = false;
    bool _needBounceRight = false;
    bool _needBounceBottom = false;
    bool _bounceEnabled = false;
    bool _bouncing = false;
    // Unit vector and constant speed of the spring-back in progress.
    Vec2 _bounceDirection;
    float _bounceSpeed = 0.0f;
    bool _inertiaScrollEnabled = true;

    ccScrollViewCallback _eventCallback;
};

} // namespace kiln::ui
