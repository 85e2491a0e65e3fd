/*
 * Implements a clipped horizontal pager whose pages form a ring around the current page, which
 * sits at x 0 with the following pages to its right and the preceding ones to its left. Dragging
 * shifts every page by the finger's horizontal movement. On release, the current page's offset
 * against a threshold picks the next, previous or same page, and scrollToPage starts a timed snap.
 * The per-frame update scheduled in onEnter moves pages until the snap ends, then rebuilds the
 * ring and fires the turning callbacks. Page changes only mark the layout dirty; doLayout does the
 * placing.
 */
#include "ui/PageView.h"

#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "core/SenderGuard.h"
#include "core/Touch.h"

namespace kiln::ui {

namespace {

// Every snap takes this long, in seconds.
constexpr float SNAP_TIME = 0.2f;

} // namespace

PageView::PageView() { setTouchEnabled(true); }

PageView::~PageView() {
    _pages.clear();
    _leftBoundaryChild = nullptr;
    _rightBoundaryChild = nullptr;
}

PageView* PageView::create() {
    return createAutoreleased(new (std::nothrow) PageView(), [&](PageView* view) { return view->init(); });
}

Ref* PageView::createInstance() { return create(); }

std::string PageView::getDescription() const { return "PageView"; }

bool PageView::init() {
    if (!Layout::init()) {
        return false;
    }
    setClippingEnabled(true);
    return true;
}

void PageView::onEnter() {
    Layout::onEnter();
    scheduleUpdate();
}

// Requests to change the layout type are ignored and the type is always absolute, since
// updateAllPagesPosition places each page itself.
void PageView::setLayoutType(Type) {}

Layout::Type PageView::getLayoutType() const { return Type::ABSOLUTE; }

// --- pages ---

void PageView::addWidgetToPage(Widget* widget, ssize_t pageIdx, bool forceCreate) {
    // A null widget or a negative index is ignored. An index past the end, with forceCreate, makes
    // a new page the size of the view and appends it at the end, not at pageIdx; without
    // forceCreate nothing happens.
    if (!widget || pageIdx < 0) {
        return;
    }
    if (pageIdx < _pages.size()) {
        _pages.at(pageIdx)->addChild(widget);
    } else if (forceCreate) {
        Layout* page = Layout::create();
        if (!page) {
            return;
        }
        page->setContentSize(_contentSize);
        page->addChild(widget);
        addPage(page);
    }
}

void PageView::addPage(Layout* page) {
    if (!page || _pages.contains(page)) {
        return;
    }
    // Only a page the tree took is listed.
    if (!linkChild(page, "PageView::addPage", [&] { addChild(page); })) {
        return;
    }
    _pages.pushBack(page);
    _doLayoutDirty = true;
}

void PageView::insertPage(Layout* page, int idx) {
    if (idx < 0 || !page || _pages.contains(page)) {
        return;
    }
    if (idx >= _pages.size()) {
        addPage(page);
        return;
    }
    if (!linkChild(page, "PageView::insertPage", [&] { addChild(page); })) {
        return;
    }
    _pages.insert(idx, page);
    _doLayoutDirty = true;
}

void PageView::updateBoundaryPages() {
    if (_pages.empty()) {
        _leftBoundaryChild = nullptr;
        _rightBoundaryChild = nullptr;
        return;
    }
    _leftBoundaryChild = _pages.at(0);
    _rightBoundaryChild = _pages.at(_pages.size() - 1);
}

void PageView::removePage(Layout* page) {
    if (!page) {
        return;
    }
    // The boundary pages are not retained: forget one that goes.
    if (page == _leftBoundaryChild || page == _rightBoundaryChild) {
        _leftBoundaryChild = nullptr;
        _rightBoundaryChild = nullptr;
    }
    removeChild(page, true);
    _pages.eraseObject(page);
    _doLayoutDirty = true;
}

void PageView::removePageAtIndex(ssize_t index) {
    if (index < 0 || index >= _pages.size()) {
        return;
    }
    removePage(_pages.at(index));
}

void PageView::removeAllPages() {
    for (ssize_t i = 0; i < _pages.size(); ++i) {
        removeChild(_pages.at(i), true);
    }
    _pages.clear();
    _leftBoundaryChild = nullptr;
    _rightBoundaryChild = nullptr;
}

void PageView::updateAllPagesSize() {
    for (ssize_t i = 0; i < _pages.size(); ++i) {
        _pages.at(i)->setContentSize(_contentSize);
    }
}

void PageView::updateAllPagesPosition() {
    const ssize_t pageCount = _pages.size();
    if (pageCount <= 0) {
        _curPageIndex = 0;
        return;
    }
    // An index left over from a longer page list falls back to the last page; for example, index 5
    // with 3 pages becomes 2.
    if (_curPageIndex >= pageCount) {
        _curPageIndex = pageCount - 1;
    }
    const float pageWidth = _contentSize.width;
    // With 5 pages and current page 1 (half = 2), the first loop puts pages 1, 2 and 3 at 0, w and
    // 2w, and the second puts pages 1, 0 and 4 at 0, -w and -2w. With 4 pages and current page 0,
    // both loops reach page 2, and the second loop's -2w is kept.
    const ssize_t half = pageCount / 2;
    for (ssize_t k = 0; k <= half; ++k) {
        const ssize_t index = (_curPageIndex + k) % pageCount;
        const float x = static_cast<float>(k) * pageWidth;
        _pages.at(index)->setPosition(Vec2(x, 0.0f));
        log("-----------t:%d----x:%f", static_cast<int>(index), x);
    }
    for (ssize_t k = 0; k <= half; ++k) {
        // The double modulo keeps the index non-negative, because % of a negative value is
        // negative; for example, 0 - 1 with 5 pages gives 4.
        const ssize_t index = ((_curPageIndex - k) % pageCount + pageCount) % pageCount;
        const float x = -static_cast<float>(k) * pageWidth;
        _pages.at(index)->setPosition(Vec2(x, 0.0f));
        log("-----------t:%d----x:%f", static_cast<int>(index), x);
    }
    log("-----------page:%d", static_cast<int>(_curPageIndex));
}

void PageView::doLayout() {
    if (!_doLayoutDirty) {
        return;
    }
    updateAllPagesPosition();
    updateAllPagesSize();
    updateBoundaryPages();
    _doLayoutDirty = false;
}

void PageView::onSizeChanged() {
    Layout::onSizeChanged();
    _doLayoutDirty = true;
}

// --- snapping ---

void PageView::scrollToPage(ssize_t idx) {
    log("-----------scrolltopage:%d", static_cast<int>(idx));
    const ssize_t pageCount = _pages.size();
    if (pageCount <= 0) {
        return;  // no page to turn to
    }
    // Wraps one step either way, so with 4 pages -1 becomes 3 and 4 becomes 0; the modulo below
    // handles any index farther out.
    if (idx < 0) {
        idx += pageCount;
    }
    if (idx >= pageCount) {
        idx -= pageCount;
    }
    if (idx < 0 || idx >= pageCount) {
        idx = ((idx % pageCount) + pageCount) % pageCount;
    }
    _curPageIndex = idx;
    const float x = _pages.at(idx)->getPosition().x;
    // The snap carries the chosen page from its current x to 0 in SNAP_TIME. For example, x = -300
    // gives a distance of 300 and a speed of 1500 per second, moving right.
    _autoScrollDistance = -x;
    _autoScrollSpeed = std::fabs(x) / SNAP_TIME;
    _autoScrollDirection = x < 0.0f ? AutoScrollDirection::RIGHT : AutoScrollDirection::LEFT;
    _autoScrolling = true;
}

void PageView::update(float dt) {
    if (_autoScrolling) {
        autoScroll(dt);
    }
}

void PageView::autoScroll(float dt) {
    // Each frame moves speed × dt, with the last step cut to what remains: at 1500 per second and
    // dt 0.1, a 300 snap moves 150, then 150, and ends. The distance is positive when moving right
    // and negative when moving left.
    float step = _autoScrollSpeed * dt;
    bool ended = false;
    switch (_autoScrollDirection) {
    case AutoScrollDirection::RIGHT:
        if (_autoScrollDistance - step <= 0.0f) {
            step = _autoScrollDistance;
            _autoScrollDistance = 0.0f;
            ended = true;
        } else {
            _autoScrollDistance -= step;
        }
        scrollPages(step);
        break;
    case AutoScrollDirection::LEFT:
        if (_autoScrollDistance + step >= 0.0f) {
            step = -_autoScrollDistance;
            _autoScrollDistance = 0.0f;
            ended = true;
        } else {
            _autoScrollDistance += step;
        }
        scrollPages(-step);
        break;
    }
    if (ended) {
        _autoScrolling = false;
        // The ring is rebuilt around the new current page, so pages that left one side reappear on
        // the other.
        updateAllPagesPosition();
        pageTurningEvent();
    }
}

bool PageView::scrollPages(float touchOffset) {
    // Boundary pages are set only by doLayout, so after removePage clears them, dragging does
    // nothing until the next layout.
    if (_pages.empty() || !_leftBoundaryChild || !_rightBoundaryChild) {
        return false;
    }
    movePages(touchOffset);
    return true;
}

void PageView::movePages(float offset) {
    log("------------offset:%f", offset);
    for (ssize_t i = 0; i < _pages.size(); ++i) {
        Layout* page = _pages.at(i);
        page->setPosition(Vec2(page->getPosition().x + offset, page->getPosition().y));
    }
}

void PageView::pageTurningEvent() {
    SenderGuard guard(this);
    if (_eventCallback) {
        _eventCallback(this, EventType::TURNING);
    }
    if (_ccEventCallback) {
        _ccEventCallback(this, static_cast<int>(EventType::TURNING));
    }
}

void PageView::addEventListener(const ccPageViewCallback& callback) { _eventCallback = callback; }

void PageView::setCustomScrollThreshold(float threshold) {
    _customScrollThreshold = threshold;
    _usingCustomScrollThreshold = true;
}

// --- touches ---

bool PageView::onTouchBegan(Touch* touch, Event* unusedEvent) { return Layout::onTouchBegan(touch, unusedEvent); }

void PageView::onTouchMoved(Touch* touch, Event* unusedEvent) {
    Layout::onTouchMoved(touch, unusedEvent);
    // While a child's touch is captured, interceptTouchEvent handles moves and releases instead,
    // so they are not applied twice.
    if (!_isInterceptTouch) {
        handleMoveLogic(touch);
    }
}

void PageView::onTouchEnded(Touch* touch, Event* unusedEvent) {
    Layout::onTouchEnded(touch, unusedEvent);
    if (!_isInterceptTouch) {
        handleReleaseLogic(touch);
    }
    _isInterceptTouch = false;
}

void PageView::onTouchCancelled(Touch* touch, Event* unusedEvent) {
    Layout::onTouchCancelled(touch, unusedEvent);
    if (_isInterceptTouch) {
        _isInterceptTouch = false;
        return;
    }
    handleReleaseLogic(touch);
}

void PageView::handleMoveLogic(Touch* touch) {
    const float offset = touch->getLocation().x - touch->getPreviousLocation().x;
    scrollPages(offset);
}

void PageView::handleReleaseLogic(Touch*) {
    if (_pages.empty()) {
        return;
    }
    Widget* page = _pages.at(_curPageIndex);
    if (!page) {
        return;
    }
    float threshold = _customScrollThreshold;
    if (!_usingCustomScrollThreshold) {
        // The default threshold is a third of the width, for example 300 for a 900-wide view. It
        // is stored but not marked custom, so it follows later width changes.
        threshold = _contentSize.width / 3.0f;
        _customScrollThreshold = threshold;
    }
    const float x = page->getPosition().x;
    // A page dragged 350 left turns to the next page and one dragged 350 right to the previous;
    // anything nearer snaps back. An index one past either end is wrapped by scrollToPage.
    if (x <= -threshold) {
        scrollToPage(_curPageIndex + 1);
    } else if (x >= threshold) {
        scrollToPage(_curPageIndex - 1);
    } else {
        scrollToPage(_curPageIndex);
    }
}

void PageView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    const Vec2 touchPoint = touch->getLocation();
    switch (event) {
    case TouchEventType::BEGAN:
        _touchBeganPosition = touchPoint;
        // Marks the touch as captured, so the page view's own move and end handlers skip their
        // paging logic.
        _isInterceptTouch = true;
        break;
    case TouchEventType::MOVED:
        _touchMovePosition = touchPoint;
        // The child drags the pages only once the finger has moved horizontally farther than
        // _childTouchCancelDistance from where the child's touch began, and the child then loses
        // its highlight.
        if (std::fabs(sender->getTouchBeganPosition().x - touchPoint.x) > _childTouchCancelDistance) {
            sender->setHighlighted(false);
            handleMoveLogic(touch);
        }
        break;
    case TouchEventType::ENDED:
    case TouchEventType::CANCELED:
        _touchEndPosition = touchPoint;
        handleReleaseLogic(touch);
        // The capture flag is cleared here only for a child that swallows touches; otherwise it
        // stays set until onTouchEnded or onTouchCancelled clears it.
        if (sender->isSwallowTouches()) {
            _isInterceptTouch = false;
        }
        break;
    }
}

// --- cloning ---

Widget* PageView::createCloneInstance() { return PageView::create(); }

void PageView::copyClonedWidgetChildren(Widget* model) {
    auto* pageView = dynamic_cast<PageView*>(model);
    if (!pageView) {
        return;
    }
    const Vector<Layout*>& pages = pageView->getPages();
    for (ssize_t i = 0; i < pages.size(); ++i) {
        // Each model page is cloned and added through addPage; a clone that is not a Layout is
        // skipped.
        if (auto* page = dynamic_cast<Layout*>(pages.at(i)->clone())) {
            addPage(page);
        }
    }
}

void PageView::copySpecialProperties(Widget* widget) {
    auto* pageView = dynamic_cast<PageView*>(widget);
    if (!pageView) {
        return;
    }
    Layout::copySpecialProperties(widget);
    _eventCallback = pageView->_eventCallback;
    _ccEventCallback = pageView->_ccEventCallback;
    _customScrollThreshold = pageView->_customScrollThreshold;
    _usingCustomScrollThreshold = pageView->_usingCustomScrollThreshold;
}

} // namespace kiln::ui
