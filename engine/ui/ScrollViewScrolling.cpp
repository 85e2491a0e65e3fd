/*
 * Moves the inner container for every scroll path: drags, timed auto-scrolls, inertial glides,
 * spring-back bounces and immediate jumps. Offsets go through scrollChildren, which picks a
 * per-direction clamp that limits the step to the edge limits, moves the container, fires events
 * and returns false when an edge stopped it. Glides and bounces start by writing state fields.
 * autoScrollChildren and bounceChildren then advance them, each taking an elapsed dt in seconds. A
 * refused step ends either one. The end of a glide calls checkNeedBounce so an overshoot can
 * spring back. Jumps set the position directly.
 */
#include <algorithm>
#include <cmath>

#include "ui/ScrollView.h"

namespace kiln::ui {

namespace {

// Unit directions for inertial glides. y grows upward, so a drag that ends lower than it began
// gives DOWN.
const Vec2 SCROLLDIR_UP(0.0f, 1.0f);
const Vec2 SCROLLDIR_DOWN(0.0f, -1.0f);
const Vec2 SCROLLDIR_LEFT(-1.0f, 0.0f);
const Vec2 SCROLLDIR_RIGHT(1.0f, 0.0f);

// Time a spring-back takes, in seconds.
constexpr float BOUNCE_TIME = 0.2f;

// A zero-length input yields the zero vector instead of a division by zero, so a zero distance
// gives no direction.
Vec2 normalized(const Vec2& v) {
    const float length = v.length();
    return length > 0.0f ? Vec2(v.x / length, v.y / length) : Vec2::ZERO;
}

} // namespace

void ScrollView::moveChildren(float offsetX, float offsetY) {
    _innerContainer->setPosition(_innerContainer->getPosition() + Vec2(offsetX, offsetY));
}

// --- clamps ---

bool ScrollView::scrollChildren(float touchOffsetX, float touchOffsetY) {
    // Fires on every call, even when the step is clamped to nothing or the direction is NONE.
    scrollingEvent();
    switch (_direction) {
    case Direction::VERTICAL:
        return scrollChildrenVertical(touchOffsetX, touchOffsetY);
    case Direction::HORIZONTAL:
        return scrollChildrenHorizontal(touchOffsetX, touchOffsetY);
    case Direction::BOTH:
        return scrollChildrenBoth(touchOffsetX, touchOffsetY);
    default:
        // NONE moves nothing and reports that scrolling may continue.
        return true;
    }
}

bool ScrollView::scrollChildrenVertical(float, float touchOffsetY) {
    // With bounce on, the wider bounce limits apply, so a drag can pull the content past its edge.
    const float bottomLimit = _bounceEnabled ? _bounceBottomBoundary : _bottomBoundary;
    const float topLimit = _bounceEnabled ? _bounceTopBoundary : _topBoundary;
    float realOffset = touchOffsetY;
    bool scrollEnabled = true;
    const float icBottom = _innerContainer->getBottomBoundary();
    const float icTop = _innerContainer->getTopBoundary();
    // Cuts the step so the edge lands on the limit. E.g. bottom -300, limit 0, offset +350 gives
    // 50 >= 0, so only 300 is moved and false is returned. Landing exactly on the limit also
    // counts as a hit.
    if (icBottom + touchOffsetY >= bottomLimit) {
        realOffset = bottomLimit - icBottom;
        scrollToBottomEvent();
        scrollEnabled = false;
    }
    // Checked second, so when both edges hit (content shorter than the view) the top clamp sets
    // the offset.
    if (icTop + touchOffsetY <= topLimit) {
        realOffset = topLimit - icTop;
        scrollToTopEvent();
        scrollEnabled = false;
    }
    moveChildren(0.0f, realOffset);
    return scrollEnabled;
}

bool ScrollView::scrollChildrenHorizontal(float touchOffsetX, float) {
    const float rightLimit = _bounceEnabled ? _bounceRightBoundary : _rightBoundary;
    const float leftLimit = _bounceEnabled ? _bounceLeftBoundary : _leftBoundary;
    float realOffset = touchOffsetX;
    bool scrollEnabled = true;
    const float icRight = _innerContainer->getRightBoundary();
    const float icLeft = _innerContainer->getLeftBoundary();
    if (icRight + touchOffsetX <= rightLimit) {
        realOffset = rightLimit - icRight;
        scrollToRightEvent();
        scrollEnabled = false;
    }
    // Checked second, so the left clamp sets the offset when both edges hit.
    if (icLeft + touchOffsetX >= leftLimit) {
        realOffset = leftLimit - icLeft;
        scrollToLeftEvent();
        scrollEnabled = false;
    }
    moveChildren(realOffset, 0.0f);
    return scrollEnabled;
}

bool ScrollView::scrollChildrenBoth(float touchOffsetX, float touchOffsetY) {
    const float leftLimit = _bounceEnabled ? _bounceLeftBoundary : _leftBoundary;
    const float rightLimit = _bounceEnabled ? _bounceRightBoundary : _rightBoundary;
    const float bottomLimit = _bounceEnabled ? _bounceBottomBoundary : _bottomBoundary;
    const float topLimit = _bounceEnabled ? _bounceTopBoundary : _topBoundary;
    float realOffsetX = touchOffsetX;
    float realOffsetY = touchOffsetY;
    bool scrollEnabled = true;

    // On each axis only the edge facing the motion is checked. A zero offset on an axis fires no
    // edge event for it.
    if (touchOffsetX > 0.0f) {
        const float icLeft = _innerContainer->getLeftBoundary();
        if (icLeft + touchOffsetX >= leftLimit) {
            realOffsetX = leftLimit - icLeft;
            scrollToLeftEvent();
            scrollEnabled = false;
        }
    } else if (touchOffsetX < 0.0f) {
        const float icRight = _innerContainer->getRightBoundary();
        if (icRight + touchOffsetX <= rightLimit) {
            realOffsetX = rightLimit - icRight;
            scrollToRightEvent();
            scrollEnabled = false;
        }
    }
    if (touchOffsetY > 0.0f) {
        const float icBottom = _innerContainer->getBottomBoundary();
        if (icBottom + touchOffsetY >= bottomLimit) {
            realOffsetY = bottomLimit - icBottom;
            scrollToBottomEvent();
            scrollEnabled = false;
        }
    } else if (touchOffsetY < 0.0f) {
        const float icTop = _innerContainer->getTopBoundary();
        if (icTop + touchOffsetY <= topLimit) {
            realOffsetY = topLimit - icTop;
            scrollToTopEvent();
            scrollEnabled = false;
        }
    }
    moveChildren(realOffsetX, realOffsetY);
    return scrollEnabled;
}

// Uses only the hard boundaries and tests the edges opposite to the scroll clamps. A positive x
// step stops when the right edge comes back up to _rightBoundary, the edge that a leftward
// overshoot left short.
bool ScrollView::bounceScrollChildren(float touchOffsetX, float touchOffsetY) {
    // A zero step reports success without moving or firing events.
    if (touchOffsetX == 0.0f && touchOffsetY == 0.0f) {
        return true;
    }
    bool scrollEnabled = true;
    float realOffsetX = touchOffsetX;
    float realOffsetY = touchOffsetY;
    if (touchOffsetX > 0.0f) {
        const float icRight = _innerContainer->getRightBoundary();
        if (icRight + touchOffsetX >= _rightBoundary) {
            realOffsetX = _rightBoundary - icRight;
            bounceRightEvent();
            scrollEnabled = false;
        }
    } else if (touchOffsetX < 0.0f) {
        const float icLeft = _innerContainer->getLeftBoundary();
        if (icLeft + touchOffsetX <= _leftBoundary) {
            realOffsetX = _leftBoundary - icLeft;
            bounceLeftEvent();
            scrollEnabled = false;
        }
    }
    if (touchOffsetY > 0.0f) {
        const float icTop = _innerContainer->getTopBoundary();
        if (icTop + touchOffsetY >= _topBoundary) {
            realOffsetY = _topBoundary - icTop;
            bounceTopEvent();
            scrollEnabled = false;
        }
    } else if (touchOffsetY < 0.0f) {
        const float icBottom = _innerContainer->getBottomBoundary();
        if (icBottom + touchOffsetY <= _bottomBoundary) {
            realOffsetY = _bottomBoundary - icBottom;
            bounceBottomEvent();
            scrollEnabled = false;
        }
    }
    moveChildren(realOffsetX, realOffsetY);
    return scrollEnabled;
}

// --- auto-scroll ---

void ScrollView::startAutoScrollChildrenWithOriginalSpeed(const Vec2& dir, float v, bool attenuated,
                                                          float acceleration) {
    // Clears elapsed time and speed first, so a new glide never inherits an old glide's progress.
    stopAutoScrollChildren();
    _autoScrollDirection = dir;
    _autoScrollInitialSpeed = v;
    _autoScrollAttenuated = attenuated;
    _autoScrollAcceleration = acceleration;
    _autoScrollElapsed = 0.0f;
    _autoScrolling = true;
}

void ScrollView::startAutoScrollChildrenWithDestination(const Vec2& des, float second, bool attenuated) {
    _autoScrollCheckDestination = false;
    _autoScrollDestination = des;
    const Vec2 distance = des - _innerContainer->getPosition();
    const float length = distance.length();
    // The negated test sends a NaN time down the immediate path as well.
    if (!(second > 0.0f)) {
        // No time to take: arrive at once, through the clamps and events.
        scrollChildren(distance.x, distance.y);
        // Starts a spring-back if that single step left the content past an edge.
        checkNeedBounce();
        return;
    }
    const Vec2 dir = normalized(distance);
    float acceleration = 0.0f;
    float speed;
    // Uniform deceleration to rest exactly at the given time. From d = v0*T/2, v0 = 2d/T and a =
    // -v0/T. E.g. d=300 and T=0.5 give v0=1200 and a=-2400, and the speed reaches 0 at 0.5 s.
    if (attenuated) {
        acceleration = -(2.0f * length) / (second * second);
        speed = 2.0f * length / second;
    } else {
        // A constant speed would overshoot by up to one frame's step, so each step is trimmed at
        // the destination instead.
        _autoScrollCheckDestination = true;
        speed = length / second;
    }
    _autoScrollDirection = dir;
    _autoScrollInitialSpeed = speed;
    _autoScrollAttenuated = attenuated;
    _autoScrollAcceleration = acceleration;
    _autoScrollElapsed = 0.0f;
    _autoScrolling = true;
}

void ScrollView::stopAutoScrollChildren() {
    _autoScrolling = false;
    _autoScrollElapsed = 0.0f;
    _autoScrollInitialSpeed = 0.0f;
}

bool ScrollView::checkCustomScrollDestination(float* touchOffsetX, float* touchOffsetY) {
    bool scrollEnabled = true;
    // On a positive-going axis the step is cut when the edge would reach or pass the destination
    // from below, otherwise from above. Cutting marks the scroll as finished.
    auto clampAxis = [&](float* offset, float edge, float destination, bool positive) {
        if (positive ? edge + *offset >= destination : edge + *offset <= destination) {
            *offset = destination - edge;
            scrollEnabled = false;
        }
    };
    switch (_direction) {
    case Direction::VERTICAL:
        // Vertical and horizontal take the sign from the glide direction. BOTH takes it from the
        // step and skips any axis with no step.
        clampAxis(touchOffsetY, _innerContainer->getBottomBoundary(), _autoScrollDestination.y,
                  _autoScrollDirection.y > 0.0f);
        break;
    case Direction::HORIZONTAL:
        clampAxis(touchOffsetX, _innerContainer->getLeftBoundary(), _autoScrollDestination.x,
                  _autoScrollDirection.x > 0.0f);
        break;
    case Direction::BOTH:
        if (*touchOffsetX != 0.0f) {
            clampAxis(touchOffsetX, _innerContainer->getLeftBoundary(), _autoScrollDestination.x,
                      *touchOffsetX > 0.0f);
        }
        if (*touchOffsetY != 0.0f) {
            clampAxis(touchOffsetY, _innerContainer->getBottomBoundary(), _autoScrollDestination.y,
                      *touchOffsetY > 0.0f);
        }
        break;
    default:
        break;
    }
    return scrollEnabled;
}

void ScrollView::autoScrollChildren(float dt) {
    const float lastTime = _autoScrollElapsed;
    _autoScrollElapsed += dt;
    if (_autoScrollAttenuated) {
        const float v0 = _autoScrollInitialSpeed;
        const float a = _autoScrollAcceleration;
        float used = dt;
        // The glide stops where its speed reaches zero: a frame running past
        // that moment would move the content back against the direction.
        if (a < 0.0f && v0 + a * _autoScrollElapsed < 0.0f) {
            // Time left before the speed hits zero, found from -v0/a. E.g. v0=1200, a=-2400,
            // lastTime 0.45 and dt 0.1 give 0.05.
            used = std::max(0.0f, -v0 / a - lastTime);
        }
        // Exact distance under v(t)=v0+a*t from lastTime to lastTime+used. Continuing the example,
        // (1200 - 2400*0.95/2)*0.05 = 3, the remaining area of the speed triangle.
        const float offset = (v0 + a * (2.0f * lastTime + used) * 0.5f) * used;
        const bool scrolled = scrollChildren(_autoScrollDirection.x * offset, _autoScrollDirection.y * offset);
        // Ends once the speed has reached zero or an edge refused the step. A bounce may then take
        // over if the content is past an edge.
        if (v0 + a * _autoScrollElapsed <= 0.0f || !scrolled) {
            stopAutoScrollChildren();
            checkNeedBounce();
        }
        return;
    }
    // Constant-speed branch: each call moves speed*dt along the direction.
    const float step = dt * _autoScrollInitialSpeed;
    float offsetX = _autoScrollDirection.x * step;
    float offsetY = _autoScrollDirection.y * step;
    if (_autoScrollCheckDestination) {
        const bool notDone = checkCustomScrollDestination(&offsetX, &offsetY);
        // The trimmed step still passes through the edge clamps, so the glide can also end at an
        // edge before reaching its destination.
        const bool scrolled = scrollChildren(offsetX, offsetY);
        if (!notDone || !scrolled) {
            stopAutoScrollChildren();
            checkNeedBounce();
        }
        return;
    }
    if (!scrollChildren(offsetX, offsetY)) {
        stopAutoScrollChildren();
        checkNeedBounce();
    }
}

void ScrollView::endRecordSlidAction() {
    // When the release leaves content past an edge, a spring-back takes priority over inertia.
    if (checkNeedBounce()) {
        return;
    }
    if (!_inertiaScrollEnabled) {
        return;
    }
    if (_touchMovePosition.x == 0.0f && _touchMovePosition.y == 0.0f) {
        return;
    }
    // A press of 16 ms or less is treated as too short to measure a speed from.
    if (_pressTime <= 0.016f) {
        return;
    }
    // Converted into this view's space so that distances match the container's movement.
    const Vec2 began = convertToNodeSpace(_touchBeganPosition);
    const Vec2 ended = convertToNodeSpace(_touchEndPosition);
    float totalDistance = 0.0f;
    Vec2 dir;
    switch (_direction) {
    case Direction::VERTICAL:
        totalDistance = ended.y - began.y;
        // Only motion along the scroll axis counts, and its sign picks UP or DOWN.
        dir = totalDistance < 0.0f ? SCROLLDIR_DOWN : SCROLLDIR_UP;
        break;
    case Direction::HORIZONTAL:
        totalDistance = ended.x - began.x;
        dir = totalDistance < 0.0f ? SCROLLDIR_LEFT : SCROLLDIR_RIGHT;
        break;
    case Direction::BOTH: {
        const Vec2 delta = ended - began;
        // BOTH glides along the drag's own direction, using its full length.
        totalDistance = delta.length();
        dir = normalized(delta);
        break;
    }
    default:
        break;
    }
    // Average drag speed, capped at 1000. E.g. 300 units in 0.2 s gives 1500, capped to 1000. With
    // the -1000 deceleration that glide lasts 1 s and covers 500.
    const double speed =
        std::min(static_cast<double>(std::fabs(totalDistance)) / static_cast<double>(_pressTime), 1000.0);
    // A press that did not travel (a tap after an earlier drag) starts no glide.
    if (speed > 0.0) {
        startAutoScrollChildrenWithOriginalSpeed(dir, static_cast<float>(speed), true, -1000.0f);
    }
    // Reached only when no early return was taken. Those returns leave _pressTime unchanged.
    _pressTime = 0.0f;
}

// --- bounce ---

void ScrollView::checkBounceBoundary() {
    // Each flag marks an edge past its hard boundary and fires the matching scroll-to event. All
    // four flags are recomputed on every call.
    _needBounceBottom = _innerContainer->getBottomBoundary() > _bottomBoundary;
    if (_needBounceBottom) {
        scrollToBottomEvent();
    }
    _needBounceTop = _innerContainer->getTopBoundary() < _topBoundary;
    if (_needBounceTop) {
        scrollToTopEvent();
    }
    _needBounceRight = _innerContainer->getRightBoundary() < _rightBoundary;
    if (_needBounceRight) {
        scrollToRightEvent();
    }
    _needBounceLeft = _innerContainer->getLeftBoundary() > _leftBoundary;
    if (_needBounceLeft) {
        scrollToLeftEvent();
    }
}

bool ScrollView::checkNeedBounce() {
    if (!_bounceEnabled) {
        return false;
    }
    checkBounceBoundary();
    const float width = _contentSize.width;
    const float height = _contentSize.height;
    const float icLeft = _innerContainer->getLeftBoundary();
    const float icRight = _innerContainer->getRightBoundary();
    const float icTop = _innerContainer->getTopBoundary();
    const float icBottom = _innerContainer->getBottomBoundary();
    Vec2 scrollVector;
    // Corners are tested before single edges. Targets are the view's own corners (0 or width, 0 or
    // height), not the boundary fields. When top and bottom are both overshot, the top branch
    // wins.
    if (_needBounceTop && _needBounceLeft) {
        scrollVector = Vec2(0.0f, height) - Vec2(icLeft, icTop);
    } else if (_needBounceTop && _needBounceRight) {
        scrollVector = Vec2(width, height) - Vec2(icRight, icTop);
    } else if (_needBounceBottom && _needBounceLeft) {
        scrollVector = Vec2::ZERO - Vec2(icLeft, icBottom);
    } else if (_needBounceBottom && _needBounceRight) {
        scrollVector = Vec2(width, 0.0f) - Vec2(icRight, icBottom);
    } else if (_needBounceTop) {
        scrollVector = Vec2(0.0f, height) - Vec2(0.0f, icTop);
    } else if (_needBounceBottom) {
        // E.g. a bottom edge at 40 gives a vector of (0,-40).
        scrollVector = Vec2::ZERO - Vec2(0.0f, icBottom);
    } else if (_needBounceLeft) {
        scrollVector = Vec2::ZERO - Vec2(icLeft, 0.0f);
    } else if (_needBounceRight) {
        scrollVector = Vec2(width, 0.0f) - Vec2(icRight, 0.0f);
    } else {
        return false;
    }
    // Constant speed chosen so the spring-back takes BOUNCE_TIME. E.g. 40 units gives 200 per
    // second.
    const float orSpeed = scrollVector.length() / BOUNCE_TIME;
    _bounceDirection = normalized(scrollVector);
    startBounceChildren(orSpeed);
    return true;
}

void ScrollView::startBounceChildren(float v) {
    _bounceSpeed = v;
    _bouncing = true;
}

void ScrollView::stopBounceChildren() {
    _bouncing = false;
    _bounceSpeed = 0.0f;
    _needBounceTop = false;
    _needBounceBottom = false;
    _needBounceLeft = false;
    _needBounceRight = false;
}

void ScrollView::bounceChildren(float dt) {
    float speed = _bounceSpeed;
    // A non-positive speed ends the bounce, and the step below then moves nothing.
    if (speed <= 0.0f) {
        stopBounceChildren();
        speed = 0.0f;
    }
    // Steps at constant speed until the hard-boundary clamp refuses a step, which clears all
    // bounce state.
    if (!bounceScrollChildren(_bounceDirection.x * dt * speed, _bounceDirection.y * dt * speed)) {
        stopBounceChildren();
    }
}

// --- programmatic scrolling ---

void ScrollView::scrollToBottom(float time, bool attenuated) {
    // The bottom position puts the container's y at 0 and keeps its x.
    startAutoScrollChildrenWithDestination(Vec2(_innerContainer->getPosition().x, 0.0f), time, attenuated);
}

void ScrollView::scrollToTop(float time, bool attenuated) {
    // The top position is the view height minus the inner height. E.g. 400 - 1000 = -600.
    startAutoScrollChildrenWithDestination(
        Vec2(_innerContainer->getPosition().x, _contentSize.height - _innerContainer->getContentSize().height),
        time, attenuated);
}

void ScrollView::scrollToLeft(float time, bool attenuated) {
    startAutoScrollChildrenWithDestination(Vec2(0.0f, _innerContainer->getPosition().y), time, attenuated);
}

void ScrollView::scrollToRight(float time, bool attenuated) {
    startAutoScrollChildrenWithDestination(
        Vec2(_contentSize.width - _innerContainer->getContentSize().width, _innerContainer->getPosition().y), time,
        attenuated);
}

void ScrollView::scrollToTopLeft(float time, bool attenuated) {
    if (_direction != Direction::BOTH) {
        return;
    }
    startAutoScrollChildrenWithDestination(
        Vec2(0.0f, _contentSize.height - _innerContainer->getContentSize().height), time, attenuated);
}

void ScrollView::scrollToTopRight(float time, bool attenuated) {
    if (_direction != Direction::BOTH) {
        return;
    }
    const Size inner = _innerContainer->getContentSize();
    startAutoScrollChildrenWithDestination(
        Vec2(_contentSize.width - inner.width, _contentSize.height - inner.height), time, attenuated);
}

void ScrollView::scrollToBottomLeft(float time, bool attenuated) {
    if (_direction != Direction::BOTH) {
        return;
    }
    startAutoScrollChildrenWithDestination(Vec2::ZERO, time, attenuated);
}

void ScrollView::scrollToBottomRight(float time, bool attenuated) {
    if (_direction != Direction::BOTH) {
        return;
    }
    startAutoScrollChildrenWithDestination(
        Vec2(_contentSize.width - _innerContainer->getContentSize().width, 0.0f), time, attenuated);
}

void ScrollView::scrollToPercentVertical(float percent, float time, bool attenuated) {
    // minY is the top position and h the vertical travel, so 0% gives minY and 100% gives 0. E.g.
    // with minY -600, 25% gives -600 + 150 = -450.
    const float minY = _contentSize.height - _innerContainer->getContentSize().height;
    const float h = -minY;
    startAutoScrollChildrenWithDestination(Vec2(_innerContainer->getPosition().x, minY + percent * h / 100.0f),
                                           time, attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float time, bool attenuated) {
    // w is the horizontal travel. 0% keeps x at 0 (left) and 100% moves it to -w (right).
    const float w = _innerContainer->getContentSize().width - _contentSize.width;
    startAutoScrollChildrenWithDestination(Vec2(-(percent * w / 100.0f), _innerContainer->getPosition().y), time,
                                           attenuated);
}

void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float time, bool attenuated) {
    if (_direction != Direction::BOTH) {
        return;
    }
    const float minY = _contentSize.height - _innerContainer->getContentSize().height;
    const float h = -minY;
    const float w = _innerContainer->getContentSize().width - _contentSize.width;
    startAutoScrollChildrenWithDestination(Vec2(-(percent.x * w / 100.0f), minY + percent.y * h / 100.0f), time,
                                           attenuated);
}

// --- jumps ---

void ScrollView::jumpToDestination(const Vec2& des) {
    // Jumps bypass the clamps and events, and do not stop a running glide or bounce.
    float finalOffsetX = des.x;
    float finalOffsetY = des.y;
    const Size inner = _innerContainer->getContentSize();
    if (_direction == Direction::VERTICAL || _direction == Direction::BOTH) {
        // Only a target at or below zero is limited, to no further than the view size minus the
        // inner size. E.g. view 400 and inner 1000 turn y -800 into -600. Axes outside the
        // direction are placed as given.
        if (des.y <= 0.0f) {
            finalOffsetY = std::max(des.y, _contentSize.height - inner.height);
        }
    }
    if (_direction == Direction::HORIZONTAL || _direction == Direction::BOTH) {
        if (des.x <= 0.0f) {
            finalOffsetX = std::max(des.x, _contentSize.width - inner.width);
        }
    }
    _innerContainer->setPosition(Vec2(finalOffsetX, finalOffsetY));
}

void ScrollView::jumpToBottom() { jumpToDestination(Vec2(_innerContainer->getPosition().x, 0.0f)); }

void ScrollView::jumpToTop() {
    jumpToDestination(Vec2(_innerContainer->getPosition().x,
                           _contentSize.height - _innerContainer->getContentSize().height));
}

void ScrollView::jumpToLeft() { jumpToDestination(Vec2(0.0f, _innerContainer->getPosition().y)); }

void ScrollView::jumpToRight() {
    jumpToDestination(
        Vec2(_contentSize.width - _innerContainer->getContentSize().width, _innerContainer->getPosition().y));
}

void ScrollView::jumpToTopLeft() {
    if (_direction != Direction::BOTH) {
        return;
    }
    jumpToDestination(Vec2(0.0f, _contentSize.height - _innerContainer->getContentSize().height));
}

void ScrollView::jumpToTopRight() {
    if (_direction != Direction::BOTH) {
        return;
    }
    const Size inner = _innerContainer->getContentSize();
    jumpToDestination(Vec2(_contentSize.width - inner.width, _contentSize.height - inner.height));
}

void ScrollView::jumpToBottomLeft() {
    if (_direction != Direction::BOTH) {
        return;
    }
    jumpToDestination(Vec2::ZERO);
}

void ScrollView::jumpToBottomRight() {
    if (_direction != Direction::BOTH) {
        return;
    }
    jumpToDestination(Vec2(_contentSize.width - _innerContainer->getContentSize().width, 0.0f));
}

void ScrollView::jumpToPercentVertical(float percent) {
    // Resets to the origin so the offset is measured from there. The step then goes through the
    // clamps and fires scroll events.
    _innerContainer->setPosition(Vec2::ZERO);
    scrollChildren(0.0f, (_contentSize.height - _innerContainer->getContentSize().height) * percent);
}

void ScrollView::jumpToPercentHorizontal(float percent) {
    _innerContainer->setPosition(Vec2::ZERO);
    scrollChildren((_contentSize.width - _innerContainer->getContentSize().width) * percent, 0.0f);
}

void ScrollView::jumpToPercentBothDirection(const Vec2& percent) { scrollChildren(percent.x, percent.y); }

} // namespace kiln::ui
