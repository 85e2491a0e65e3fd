/*
 * Declares the page view widget as a Layout subclass: pages are Layout children kept in order in
 * _pages, and _curPageIndex names the one shown. The fields below hold its state: a scroll in
 * progress, the page list, the two boundary pages and the scroll threshold settings. Listeners
 * reach it through one stored callback that gets the sender and an EventType.
 */
#pragma once

#include <functional>
#include <string>

#include "ui/Layout.h"

namespace kiln::ui {

// A horizontal ring of full-size pages shown one at a time: a drag moves the
// row, a release snaps to the next, the previous or the same page, and every
// snap fires a page-turning event.
class PageView : public Layout {
public:
    // TURNING is the only event kind; the callback gets it together with the sender as a Ref.
    enum class EventType { TURNING = 0 };
    enum class TouchDirection { LEFT = 0, RIGHT };
    enum class AutoScrollDirection { LEFT = 0, RIGHT };
    using ccPageViewCallback = std::function<void(Ref*, EventType)>;

    static PageView* create();
    static Ref* createInstance();

    void addWidgetToPage(Widget* widget, ssize_t pageIdx, bool forceCreate);
    void addPage(Layout* page);
    void insertPage(Layout* page, int idx);
    void removePage(Layout* page);
    void removePageAtIndex(ssize_t index);
    void removeAllPages();
    void scrollToPage(ssize_t idx);
    ssize_t getCurPageIndex() const { return _curPageIndex; }
    Vector<Layout*>& getPages() { return _pages; }
    // The index is not checked here; it goes straight to _pages.at.
    Layout* getPage(ssize_t index) const { return _pages.at(index); }

    // The view keeps a single callback in _eventCallback, not a list of them.
    void addEventListener(const ccPageViewCallback& callback);

    void setCustomScrollThreshold(float threshold);
    float getCustomScrollThreshold() const { return _customScrollThreshold; }
    void setUsingCustomScrollThreshold(bool flag) { _usingCustomScrollThreshold = flag; }
    // Reports only the flag set by setUsingCustomScrollThreshold; the threshold value itself is
    // stored apart.
    bool isUsingCustomScrollThreshold() const { return _usingCustomScrollThreshold; }
    bool isAutoScrolling() const { return _autoScrolling; }

    bool onTouchBegan(Touch* touch, Event* unusedEvent) override;
    void onTouchMoved(Touch* touch, Event* unusedEvent) override;
    void onTouchEnded(Touch* touch, Event* unusedEvent) override;
    void onTouchCancelled(Touch* touch, Event* unusedEvent) override;
    void update(float dt) override;
    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    void doLayout() override;

    std::string getDescription() const override;
    void onEnter() override;
    bool init() override;

protected:
    PageView();
    ~PageView() override;

    void updateAllPagesSize();
    void updateAllPagesPosition();
    void autoScroll(float dt);
    virtual bool scrollPages(float touchOffset);
    void movePages(float offset);
    void pageTurningEvent();
    void updateBoundaryPages();
    virtual void handleMoveLogic(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    // State of an automatic scroll, kept from frame to frame: whether one runs, the distance and
    // speed left, and its direction.
    bool _autoScrolling = false;
    float _autoScrollDistance = 0.0f;
    float _autoScrollSpeed = 0.0f;
    AutoScrollDirection _autoScrollDirection = AutoScrollDirection::LEFT;
    ssize_t _curPageIndex = 0;
    Vector<Layout*> _pages;
    Widget* _leftBoundaryChild = nullptr;   // a page of _pages, or null
    Widget* _rightBoundaryChild = nullptr;  // a page of _pages, or null
    float _customScrollThreshold = 0.0f;
    bool _usingCustomScrollThreshold = false;
    // Starts at 5; no setter for it is declared here.
    float _childTouchCancelDistance = 5.0f;
    ccPageViewCallback _eventCallback;
};

} // namespace kiln::ui
