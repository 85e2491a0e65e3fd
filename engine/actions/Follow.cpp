/*
 * Works out once, at init, the range of positions the target may take so the world rectangle keeps
 * covering the screen. Each step then puts the target at half the screen minus the followed node's
 * position, clamped into that range. The action ends when the followed node is gone or not
 * running.
 */
#include "actions/Follow.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "renderer/RenderServices.h"
#include "scene/Node.h"

namespace kiln {

namespace {

// Accepts the two bounds in either order.
float clampBetween(float value, float a, float b) {
    float low = a > b ? b : a;
    float high = a > b ? a : b;
    if (value < low) {
        return low;
    }
    return value < high ? value : high;
}

}  // namespace

Follow* Follow::create(Node* followed, const Rect& world) {
    if (!followed) {
        log("Follow::create: no node to follow");
        return nullptr;
    }
    return createAutoreleased(new (std::nothrow) Follow(), [&](Follow* action) {
        return action->initWithTarget(followed, world);
    });
}

Follow::~Follow() { KILN_SAFE_RELEASE(_followedNode); }

bool Follow::initWithTarget(Node* followed, const Rect& world) {
    KILN_SAFE_RETAIN(followed);
    KILN_SAFE_RELEASE(_followedNode);
    _followedNode = followed;
    _worldRect = world;
    // Rect::ZERO turns clamping off and step just tracks the node.
    _boundarySet = !world.equals(Rect::ZERO);
    _boundaryFullyCovered = false;

    // The window size is read only here, so the screen sizes and bounds are fixed until init runs
    // again.
    Size win = RenderServices::get()->getWinSize();
    _fullScreenSize = Vec2(win.width, win.height);
    _halfScreenSize = _fullScreenSize * 0.5f;

    if (_boundarySet) {
        // Example: screen 800 wide, world from x 0 and 2000 wide gives left -1200 and right 0, so
        // the layer slides between those.
        _leftBoundary = -((world.origin.x + world.size.width) - _fullScreenSize.x);
        _rightBoundary = -world.origin.x;
        _topBoundary = -world.origin.y;
        _bottomBoundary = -((world.origin.y + world.size.height) - _fullScreenSize.y);
        // A world narrower than the screen, e.g. width 600, gives left 200 and right 0; both
        // become 100, which centres the world.
        if (_rightBoundary < _leftBoundary) {
            _rightBoundary = _leftBoundary = (_leftBoundary + _rightBoundary) / 2;
        }
        if (_topBoundary < _bottomBoundary) {
            _topBoundary = _bottomBoundary = (_topBoundary + _bottomBoundary) / 2;
        }
        if (_topBoundary == _bottomBoundary && _leftBoundary == _rightBoundary) {
            // With both ranges a single point, step leaves the target wherever it is.
            _boundaryFullyCovered = true;
        }
    }
    return true;
}

Follow* Follow::clone() const { return create(_followedNode, _worldRect); }

bool Follow::isDone() const { return !_followedNode || !_followedNode->isRunning(); }

void Follow::stop() { Action::stop(); }

// The time step is unused; the position depends only on the followed node.
void Follow::step(float) {
    if (!_target || !_followedNode) {
        return;
    }
    Vec2 aim = _halfScreenSize - _followedNode->getPosition();
    if (!_boundarySet) {
        _target->setPosition(aim);
        return;
    }
    if (_boundaryFullyCovered) {
        return;
    }
    _target->setPosition(clampBetween(aim.x, _leftBoundary, _rightBoundary),
                         clampBetween(aim.y, _bottomBoundary, _topBoundary));
}

}  // namespace kiln
