#pragma once

#include <vector>

#include "actions/ActionTween.h"
#include "renderer/CustomCommand.h"
#include "scene/Layer.h"

namespace kiln {
class EventListenerTouchOneByOne;
}

namespace kiln::extension {

class ScrollView;

// Told after every change of a scroll view's offset and zoom.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView* view) {}
    virtual void scrollViewDidZoom(ScrollView* view) {}
};

// A layer showing a rectangular window onto a larger container node: one
// finger drags and flings it, springing back past its edges; two fingers
// zoom it. Drawing is clipped to the window with the scissor test.
class ScrollView : public Layer, public ActionTweenDelegate {
public:
    // Scripts construct with `new` and initialise themselves.
    ScrollView();

    enum class Direction { NONE = -1, HORIZONTAL = 0, VERTICAL, BOTH };

    static ScrollView* create(Size size, Node* container = nullptr);
    static ScrollView* create();

    bool init() override;
    bool initWithViewSize(Size size, Node* container = nullptr);

    void setContentOffset(Vec2 offset, bool animated = false);
    Vec2 getContentOffset();
    void setContentOffsetInDuration(Vec2 offset, float dt);
    void setZoomScale(float s);
    void setZoomScale(float s, bool animated);
    float getZoomScale();
    void setZoomScaleInDuration(float s, float dt);
    void setMinScale(float minScale) { _minScale = minScale; }
    void setMaxScale(float maxScale) { _maxScale = maxScale; }
    Vec2 minContainerOffset();
    Vec2 maxContainerOffset();
    bool isNodeVisible(Node* node);
    // Pause or resume the container and its direct children (scripts pass a sender).
    void pause(Ref* sender);
    void resume(Ref* sender);
    using Layer::pause;
    using Layer::resume;

    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchListener != nullptr; }
    bool isDragging() const { return _dragging; }
    bool isTouchMoved() const { return _touchMoved; }
    bool isBounceable() const { return _bounceable; }
    void setBounceable(bool bounceable) { _bounceable = bounceable; }
    Size getViewSize() const { return _viewSize; }
    void setViewSize(Size size);
    Node* getContainer();
    void setContainer(Node* container);
    Direction getDirection() const { return _direction; }
    virtual void setDirection(Direction direction) { _direction = direction; }
    ScrollViewDelegate* getDelegate() { return _delegate; }
    // A delegate that is a Ref is retained until it is replaced, the view is
    // cleaned up or destroyed.
    void setDelegate(ScrollViewDelegate* delegate);
    void updateInset();
    bool isClippingToBounds() { return _clippingToBounds; }
    void setClippingToBounds(bool clippingToBounds) { _clippingToBounds = clippingToBounds; }
    bool hasVisibleParents() const;
    Rect getViewRect();
    void relocateContainer(bool animated);

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    void setContentSize(const Size& size) override;
    const Size& getContentSize() const override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void cleanup() override;

    void updateTweenAction(float value, const std::string& key) override;

    const std::vector<Touch*>& getTouches() const { return _touches; }
    const Vec2& getScrollDistance() const { return _scrollDistance; }

protected:
    ~ScrollView() override;

    void deaccelerateScrolling(float dt);
    void performedAnimatedScroll(float dt);
    void stoppedAnimatedScroll(Node* node);
    void beforeDraw();
    void onBeforeDraw();
    void afterDraw();
    void onAfterDraw();
    void handleZoom();
    void releaseDelegate();

    ScrollViewDelegate* _delegate = nullptr;
    Ref* _retainedDelegate = nullptr;
    Direction _direction = Direction::BOTH;
    bool _dragging = false;
    Node* _container = nullptr;
    bool _touchMoved = false;
    Vec2 _maxInset;
    Vec2 _minInset;
    bool _bounceable = false;
    bool _clippingToBounds = false;
    Vec2 _scrollDistance;
    Vec2 _touchPoint;
    float _touchLength = 0;
    std::vector<Touch*> _touches;
    Size _viewSize;
    float _minScale = 0;
    float _maxScale = 0;
    Rect _parentScissorRect;
    bool _scissorRestored = false;
    EventListenerTouchOneByOne* _touchListener = nullptr;
    CustomCommand _beforeDrawCommand;
    CustomCommand _afterDrawCommand;
};

} // namespace kiln::extension
