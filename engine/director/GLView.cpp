/*
 * Holds the resolution mapping and touch translation shared by all views.
 * updateDesignResolutionSize derives per-axis scales and a centred viewport from the frame and
 * design sizes according to the policy, then hands the design size to the director. Viewport,
 * scissor and touch coordinates all convert through those scales and the viewport origin. Touches
 * live in a process-wide table: a bitmask of used slots, the Touch objects and a map from platform
 * id to slot. A begin takes a slot and creates a Touch, a move updates it, and an end or cancel
 * frees the slot and releases the Touch after dispatch.
 */
#include "director/GLView.h"

#include <cmath>
#include <map>

#include "core/EventTouch.h"
#include "core/Touch.h"
#include "director/Director.h"
#include "renderer/GLFrame.h"
#include "scene/EventDispatcher.h"

namespace kiln {

namespace {

// The touch slots, shared by every view: slot i holds the touch whose id is i.
Touch* g_touches[kMaxTouches] = {};
// Bit i is set while slot i holds a touch; 15 slots fit in the 32 bits.
uint32_t g_indexBitsUsed = 0;
// Platform touch id -> slot.
std::map<intptr_t, int> g_touchIdReorderMap;

// Takes the lowest free slot and marks it used, so ids are reused lowest first: with slots 0 and 1
// in use, once 0 ends the next touch gets 0 again. Answers -1 when all 15 are taken.
int getUnUsedIndex() {
    for (int i = 0; i < kMaxTouches; ++i) {
        if (!(g_indexBitsUsed & (1u << i))) {
            g_indexBitsUsed |= (1u << i);
            return i;
        }
    }
    return -1;
}

void removeUsedIndexBit(int index) {
    // Also absorbs the -1 of a failed allocation.
    if (index < 0 || index >= kMaxTouches) {
        return;
    }
    g_indexBitsUsed &= ~(1u << index);
}

void dispatchTouchEvent(EventTouch& event) {
    Director* director = Director::getInstance();
    // Without a dispatcher the event is dropped.
    if (director && director->getEventDispatcher()) {
        director->getEventDispatcher()->dispatchEvent(&event);
    }
}

} // namespace

// Fields in order red, green, blue, alpha, depth, stencil: RGB565 with a 16-bit depth buffer.
GLContextAttrs GLView::_glContextAttrs = {5, 6, 5, 0, 16, 0};

GLView::GLView() = default;

GLView::~GLView() = default;

void GLView::setGLContextAttrs(GLContextAttrs& attrs) {
    _glContextAttrs = attrs;
}

GLContextAttrs GLView::getGLContextAttrs() {
    return _glContextAttrs;
}

bool GLView::windowShouldClose() {
    return false;
}

void GLView::pollInputEvents() {
    pollEvents();
}

void GLView::pollEvents() {}

const Size& GLView::getFrameSize() const {
    return _screenSize;
}

void GLView::setFrameSize(float width, float height) {
    // Resets the design size to the frame but leaves scales and viewport untouched until
    // updateDesignResolutionSize runs.
    _designResolutionSize = _screenSize = Size(width, height);
}

void GLView::setFrameZoomFactor(float) {}

float GLView::getFrameZoomFactor() const {
    return 1.0f;
}

int GLView::getRetinaFactor() const {
    return 1;
}

bool GLView::setContentScaleFactor(float) {
    return false;
}

float GLView::getContentScaleFactor() const {
    return 1.0f;
}

bool GLView::isRetinaDisplay() const {
    return false;
}

RenderView* GLView::getEAGLView() const {
    return nullptr;
}

Size GLView::getVisibleSize() const {
    // Frame 960x640 with design 480x480 gives scale 2 on both axes, so the visible size is
    // 480x320.
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    }
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        // With those numbers the origin is (0, 80): the cropped band is split evenly.
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) / 2);
    }
    return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const {
    Vec2 origin = getVisibleOrigin();
    Size size = getVisibleSize();
    return Rect(origin.x, origin.y, size.width, size.height);
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // A zero side leaves size and policy unchanged; negative or NaN sizes are stored, but the
    // update then returns early.
    if (width == 0.0f || height == 0.0f) {
        return;
    }
    _designResolutionSize = Size(width, height);
    _resolutionPolicy = policy;
    updateDesignResolutionSize();
}

const Size& GLView::getDesignResolutionSize() const {
    return _designResolutionSize;
}

void GLView::updateDesignResolutionSize() {
    // Written as !(x > 0) so NaN sizes also bail out, leaving the previous scales and viewport in
    // place.
    if (!(_screenSize.width > 0) || !(_screenSize.height > 0) ||
        !(_designResolutionSize.width > 0) || !(_designResolutionSize.height > 0)) {
        return;
    }

    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;

    switch (_resolutionPolicy) {
    // Frame 960x640 with design 480x480: scale 2 on both axes, and the design height becomes
    // ceil(640 / 2) = 320, overwriting the caller's height.
    case ResolutionPolicy::FIXED_WIDTH:
        _scaleY = _scaleX;
        _designResolutionSize.height = std::ceil(_screenSize.height / _scaleX);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        _scaleX = _scaleY;
        _designResolutionSize.width = std::ceil(_screenSize.width / _scaleY);
        break;
    case ResolutionPolicy::NO_BORDER:
        // The larger scale makes the design cover the frame; 480x480 at scale 2 gives a 960x960
        // viewport at (0, -160), overflowing the frame.
        _scaleX = _scaleY = (_scaleX < _scaleY) ? _scaleY : _scaleX;
        break;
    // EXACT_FIT, SHOW_ALL and UNKNOWN keep independent scales, so the viewport fills the frame at
    // origin (0, 0).
    default:
        break;
    }

    float viewPortW = _designResolutionSize.width * _scaleX;
    float viewPortH = _designResolutionSize.height * _scaleY;
    _viewPortRect = Rect((_screenSize.width - viewPortW) / 2, (_screenSize.height - viewPortH) / 2,
                         viewPortW, viewPortH);

    // Every successful update pushes the design size to the director and rebuilds the stats label
    // and GL defaults.
    Director* director = Director::getInstance();
    director->setWinSizeInPoints(getDesignResolutionSize());
    director->createStatsLabel();
    director->setGLDefaultValues();
}

void GLView::setViewPortInPoints(float x, float y, float w, float h) {
    // Design points to pixels; the int casts truncate toward zero.
    GL::viewport(static_cast<int>(x * _scaleX + _viewPortRect.origin.x),
                 static_cast<int>(y * _scaleY + _viewPortRect.origin.y),
                 static_cast<int>(w * _scaleX), static_cast<int>(h * _scaleY));
}

void GLView::setScissorInPoints(float x, float y, float w, float h) {
    GL::scissor(static_cast<int>(x * _scaleX + _viewPortRect.origin.x),
                static_cast<int>(y * _scaleY + _viewPortRect.origin.y),
                static_cast<int>(w * _scaleX), static_cast<int>(h * _scaleY));
}

bool GLView::isScissorEnabled() {
    return GL::isScissorEnabled();
}

Rect GLView::getScissorRect() const {
    float params[4] = {0, 0, 0, 0};
    GL::getScissorBox(params);
    // Inverts setScissorInPoints, but the pixel box is integral, so fractions lost there are not
    // recovered.
    float x = (params[0] - _viewPortRect.origin.x) / _scaleX;
    float y = (params[1] - _viewPortRect.origin.y) / _scaleY;
    float w = params[2] / _scaleX;
    float h = params[3] / _scaleY;
    return Rect(x, y, w, h);
}

void GLView::setViewName(const std::string& viewName) {
    _viewName = viewName;
}

std::vector<Touch*> GLView::getAllTouches() const {
    std::vector<Touch*> touches;
    // Touches come back in slot order, not begin order.
    for (int i = 0; i < kMaxTouches; ++i) {
        if (g_indexBitsUsed & (1u << i)) {
            touches.push_back(g_touches[i]);
        }
    }
    return touches;
}

void GLView::resetTouchSlots() {
    for (int i = 0; i < kMaxTouches; ++i) {
        if (g_touches[i]) {
            // Drops each slot's reference; listeners holding their own reference keep the touch
            // alive.
            g_touches[i]->release();
            g_touches[i] = nullptr;
        }
    }
    g_indexBitsUsed = 0;
    // Clearing the map too means a reused platform id starts as a new touch.
    g_touchIdReorderMap.clear();
}

int GLView::getTouchSlotsInUse() {
    int count = 0;
    for (int i = 0; i < kMaxTouches; ++i) {
        if (g_indexBitsUsed & (1u << i)) {
            ++count;
        }
    }
    return count;
}

void GLView::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) {
    EventTouch touchEvent;
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        intptr_t id = ids[i];
        // A begin for an id already tracked is ignored, not restarted.
        if (g_touchIdReorderMap.count(id)) {
            continue;
        }
        int unusedIndex = getUnUsedIndex();
        // All slots taken: this touch is never tracked.
        if (unusedIndex == -1) {
            continue;
        }
        // The slot owns this touch's initial reference until end or cancel; its id is the slot
        // index.
        Touch* touch = new Touch();
        g_touches[unusedIndex] = touch;
        // Platform pixels to design points: x 500 with viewport origin 0 and scale 2 gives 250.
        touch->setTouchInfo(unusedIndex, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        g_touchIdReorderMap.emplace(id, unusedIndex);
        touches.push_back(touch);
    }
    // Nothing is dispatched when every touch was a duplicate or found no slot.
    if (touches.empty()) {
        return;
    }
    touchEvent.setTouches(touches);
    touchEvent.setEventCode(EventTouch::EventCode::BEGAN);
    dispatchTouchEvent(touchEvent);
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]) {
    EventTouch touchEvent;
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        auto it = g_touchIdReorderMap.find(ids[i]);
        // Ids never begun (or untracked for lack of a slot) are skipped.
        if (it == g_touchIdReorderMap.end()) {
            continue;
        }
        Touch* touch = g_touches[it->second];
        if (!touch) {
            // A slot without a touch drops the whole move notification, including touches already
            // gathered.
            return;
        }
        touch->setTouchInfo(it->second, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        touches.push_back(touch);
    }
    if (touches.empty()) {
        return;
    }
    touchEvent.setTouches(touches);
    touchEvent.setEventCode(EventTouch::EventCode::MOVED);
    dispatchTouchEvent(touchEvent);
}

void GLView::handleTouchesOfEndOrCancel(TouchPhase phase, int num, intptr_t ids[], float xs[],
                                        float ys[]) {
    EventTouch touchEvent;
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        auto it = g_touchIdReorderMap.find(ids[i]);
        if (it == g_touchIdReorderMap.end()) {
            continue;
        }
        int slot = it->second;
        Touch* touch = g_touches[slot];
        if (!touch) {
            // The whole notification is abandoned; touches already taken out of
            // their slots still give back the slot's reference.
            for (Touch* taken : touches) {
                taken->release();
            }
            return;
        }
        touch->setTouchInfo(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        touches.push_back(touch);
        // The slot, the used bit and the id mapping are all cleared before dispatch, so listeners
        // already see the slot free and the same id may begin anew.
        g_touches[slot] = nullptr;
        removeUsedIndexBit(slot);
        g_touchIdReorderMap.erase(it);
    }
    if (touches.empty()) {
        return;
    }
    touchEvent.setTouches(touches);
    touchEvent.setEventCode(phase == TouchPhase::Ended ? EventTouch::EventCode::ENDED
                                                       : EventTouch::EventCode::CANCELLED);
    dispatchTouchEvent(touchEvent);
    // The slots' references: a touch no listener kept dies here.
    for (Touch* touch : touches) {
        touch->release();
    }
}

void GLView::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesOfEndOrCancel(TouchPhase::Ended, num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesOfEndOrCancel(TouchPhase::Cancelled, num, ids, xs, ys);
}

} // namespace kiln
