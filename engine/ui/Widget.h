/*
 * Declares the base widget over ProtectedNode. It also declares a nested controller that turns
 * released direction keys into focus moves. Size and position are each stored both absolute and as
 * a fraction of the parent, and the size and position types decide which one updateSizeAndPosition
 * treats as the source. Focus is shared between all widgets through two static members: the
 * focused widget and a single navigation controller, which is deleted when the focused widget is
 * destroyed. Subclasses plug in through protected hooks for renderer setup, press states, renderer
 * adaptation and cloning.
 */
#pragma once

#include <functional>
#include <string>

#include "core/Map.h"
#include "scene/ProtectedNode.h"
#include "ui/LayoutParameter.h"

namespace kiln {
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class Event;
class Touch;
} // namespace kiln

namespace kiln::ui {

class Layout;

// The base of every widget: absolute or percent size and position against the
// parent, content adaptation to a renderer, the enabled/bright/highlighted
// states, the touch protocol with propagation to ancestor widgets, layout
// parameters, cloning and keyboard focus.
class Widget : public ProtectedNode, public LayoutParameterProtocol {
public:
    enum class FocusDirection { LEFT = 0, RIGHT, UP, DOWN };
    enum class PositionType { ABSOLUTE = 0, PERCENT };
    enum class SizeType { ABSOLUTE = 0, PERCENT };
    enum class TouchEventType { BEGAN = 0, MOVED, ENDED, CANCELED };
    enum class TextureResType { LOCAL = 0, PLIST = 1 };
    // NONE matches no visible state, which lets setBright force the normal hook to run again.
    enum class BrightStyle { NONE = -1, NORMAL, HIGHLIGHT };

    using ccWidgetTouchCallback = std::function<void(Ref*, TouchEventType)>;
    using ccWidgetClickCallback = std::function<void(Ref*)>;
    using ccWidgetEventCallback = std::function<void(Ref*, int)>;

    // Returns an initialized widget through createAutoreleased.
    static Widget* create();
    static Ref* createInstance();

    // --- states ---
    virtual void setEnabled(bool enabled);
    // Reports only this widget's flag; touch handling also requires every ancestor widget to be
    // enabled.
    bool isEnabled() const { return _enabled; }
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    // Enabling creates and registers a retained touch listener; disabling unregisters and releases
    // it.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    void setBrightStyle(BrightStyle style);
    BrightStyle getBrightStyle() const { return _brightStyle; }
    bool isHighlighted() const { return _highlight; }
    void setHighlighted(bool highlight);

    // --- boundaries and position ---
    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;
    // While running under a widget parent, this also recomputes the position fraction.
    void setPosition(const Vec2& pos) override;
    using ProtectedNode::setPosition;
    void setPositionPercent(const Vec2& percent);
    const Vec2& getPositionPercent() const { return _positionPercent; }
    // Only stores the type; it takes effect at the next updateSizeAndPosition.
    void setPositionType(PositionType type) { _positionType = type; }
    PositionType getPositionType() const { return _positionType; }
    Vec2 getWorldPosition() const;

    // --- flipping and scale (getters leave out the flip sign) ---
    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    float getScaleX() const override;
    float getScaleY() const override;
    float getScale() const override;

    // --- size ---
    void setContentSize(const Size& contentSize) override;
    // Same as setContentSize.
    virtual void setSize(const Size& size);
    virtual void setSizePercent(const Vec2& percent);
    const Vec2& getSizePercent() const { return _sizePercent; }
    // Only stores the type; it takes effect at the next updateSizeAndPosition.
    void setSizeType(SizeType type) { _sizeType = type; }
    SizeType getSizeType() const { return _sizeType; }
    // The requested size, which can differ from the content size while adapting to the renderer.
    const Size& getCustomSize() const { return _customSize; }
    virtual const Size& getLayoutSize() { return _contentSize; }
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    // Only stores the flag; while it is on, setContentSize keeps the given size and
    // ignoreContentAdaptWithSize leaves the ignore flag unchanged.
    void setUnifySizeEnabled(bool enable) { _unifySize = enable; }
    bool isUnifySizeEnabled() const { return _unifySize; }
    // The base returns itself, and its renderer size is its own content size.
    virtual Node* getVirtualRenderer();
    virtual Size getVirtualRendererSize() const;
    // Uses the parent's content size, or zero when there is no parent.
    void updateSizeAndPosition();
    void updateSizeAndPosition(const Size& parentSize);

    // --- touch ---
    virtual bool hitTest(const Vec2& pt);
    // Also sets _affectByClipping as a side effect.
    bool isClippingParentContainsPoint(const Vec2& pt);
    virtual bool onTouchBegan(Touch* touch, Event* unusedEvent);
    virtual void onTouchMoved(Touch* touch, Event* unusedEvent);
    virtual void onTouchEnded(Touch* touch, Event* unusedEvent);
    virtual void onTouchCancelled(Touch* touch, Event* unusedEvent);
    // Starts at the nearest ancestor widget; interceptTouchEvent then climbs through direct widget
    // parents.
    void propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    void setPropagateTouchEvents(bool isPropagate) { _propagateTouchEvents = isPropagate; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;
    // The began position is updated only for touches that pass the enabled and visibility checks.
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }
    void addTouchEventListener(const ccWidgetTouchCallback& callback);
    void addClickEventListener(const ccWidgetClickCallback& callback);
    virtual void addCCSEventListener(const ccWidgetEventCallback& callback);

    // --- tree ---
    Widget* getWidgetParent();
    // The nearest ancestor of node that is a widget (the name is kept as
    // scripts and files know it).
    static Widget* getAncensterWidget(Node* node);

    // --- layout parameters ---
    void setLayoutParameter(LayoutParameter* parameter);
    // Returns the parameter of the kind that was set last.
    LayoutParameter* getLayoutParameter() const override;
    LayoutParameter* getLayoutParameter(LayoutParameter::Type type) const;

    // --- cloning ---
    Widget* clone();

    // --- editor data ---
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }
    void setCallbackName(const std::string& name) { _callbackName = name; }
    const std::string& getCallbackName() const { return _callbackName; }
    void setCallbackType(const std::string& type) { _callbackType = type; }
    const std::string& getCallbackType() const { return _callbackType; }

    void updateChildrenDisplayedRGBA();

    // --- focus ---
    bool isFocused() const { return _focused; }
    void setFocused(bool focus);
    bool isFocusEnabled() const { return _focusEnabled; }
    void setFocusEnabled(bool enable) { _focusEnabled = enable; }
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);
    void requestFocus();
    static Widget* getCurrentFocusedWidget();
    static void enableDpadNavigation(bool enable);
    void dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus);
    void onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus);

    // init sets this to forward to onFocusChange.
    std::function<void(Widget*, Widget*)> onFocusChanged;
    // init sets this to null.
    std::function<Widget*(FocusDirection)> onNextFocusedWidget;

    // --- node overrides ---
    std::string getDescription() const override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using ProtectedNode::visit;
    bool init() override;

    // Turns released direction keys into focus moves.
    class FocusNavigationController {
    public:
        FocusNavigationController() = default;
        ~FocusNavigationController();
        void enableFocusNavigation(bool flag);
        bool isFocusNavigationEnabled() const { return _enableFocusNavigation; }
        Widget* getFirstFocusedWidget() const { return _firstFocusedWidget; }

    protected:
        void setFirstFocsuedWidget(Widget* widget) { _firstFocusedWidget = widget; }
        void onKeypadKeyPressed(int keyCode, Event* event);
        void addKeyboardEventListener();
        void removeKeyboardEventListener();

        friend class Widget;

    private:
        EventListenerKeyboard* _keyboardListener = nullptr;
        // Cleared by cleanupWidget when that widget is destroyed, so the controller never keeps a
        // dead widget as its start.
        Widget* _firstFocusedWidget = nullptr;
        bool _enableFocusNavigation = false;
        const int _keyboardEventPriority = 1;
    };

    // Can be null; the controller is deleted when the focused widget is destroyed.
    static FocusNavigationController* getFocusNavigationController() { return _focusNavigationController; }

protected:
    Widget();
    ~Widget() override;

    // Called on every setContentSize; the base sizes child widgets against this widget.
    virtual void onSizeChanged();
    // Called from init before the bright state is first applied.
    virtual void initRenderer();
    virtual void onPressStateChangedToNormal();
    virtual void onPressStateChangedToPressed();
    virtual void onPressStateChangedToDisabled();
    void pushDownEvent();
    void moveEvent();
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();
    // Called on every visit while the widget is visible.
    virtual void adaptRenderers();
    void updateContentSizeWithTextureSize(const Size& size);
    void copyProperties(Widget* model);
    // Subclasses return an instance of their own type, so clone keeps the dynamic type.
    virtual Widget* createCloneInstance();
    virtual void copySpecialProperties(Widget* model);
    virtual void copyClonedWidgetChildren(Widget* model);
    Size getParentSize() const;
    // Unregisters and releases the touch listener and drops this widget from the focus statics.
    void cleanupWidget();

    // While on, the content size follows the requested size rather than the renderer size.
    bool _unifySize = false;
    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlight = false;
    // Set by isClippingParentContainsPoint to show whether a clipping ancestor was found.
    bool _affectByClipping = false;
    // While on (and unify is off), the content size follows getVirtualRendererSize; init turns it
    // on.
    bool _ignoreSize = false;
    bool _propagateTouchEvents = true;
    BrightStyle _brightStyle = BrightStyle::NONE;
    SizeType _sizeType = SizeType::ABSOLUTE;
    PositionType _positionType = PositionType::ABSOLUTE;
    int _actionTag = 0;
    Size _customSize;
    // Fractions of the parent's size; they are the source of the size when _sizeType is PERCENT.
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    // Whether the last touch began inside the widget and every clipping ancestor.
    bool _touchHit = false;
    // Owned by this widget through retain, and released when touch is disabled or the widget is
    // cleaned up.
    EventListenerTouchOneByOne* _touchListener = nullptr;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    bool _flippedX = false;
    bool _flippedY = false;
    // Holds one parameter per kind, keyed by the kind's integer value.
    Map<int, LayoutParameter*> _layoutParameterDictionary;
    LayoutParameter::Type _layoutParameterType = LayoutParameter::Type::NONE;
    bool _focused = false;
    bool _focusEnabled = true;
    ccWidgetTouchCallback _touchEventCallback;
    ccWidgetClickCallback _clickEventListener;
    ccWidgetEventCallback _ccEventCallback;
    std::string _callbackType;
    std::string _callbackName;

    // The widget that currently holds the focus, shared by all widgets.
    static Widget* _focusedWidget;
    static FocusNavigationController* _focusNavigationController;
};

} // namespace kiln::ui
