/*
 * A Bézier move to absolute points. It keeps the absolute configuration and, at each start,
 * rewrites the relative one that BezierBy uses by subtracting the start position.
 */
#include "actions/BezierTo.h"

#include <new>

#include "core/CreateAutoreleased.h"

namespace kiln {

BezierTo* BezierTo::create(float duration, const _ccBezierConfig& config) {
    return createAutoreleased(new (std::nothrow) BezierTo(), [&](BezierTo* action) {
        return action->initWithDuration(duration, config);
    });
}

bool BezierTo::initWithDuration(float duration, const _ccBezierConfig& config) {
    ActionInterval::initWithDuration(duration);
    _toConfig = config;
    return true;
}

// The clone copies the absolute configuration, so it also ends at the same absolute point.
BezierTo* BezierTo::clone() const { return create(_duration, _toConfig); }

void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    // Starting at (10,10) with an absolute end of (110,10) gives a relative end of (100,0). This
    // is recomputed at every start, so each run ends at the same absolute point.
    _config.controlPoint_1 = _toConfig.controlPoint_1 - _startPosition;
    _config.controlPoint_2 = _toConfig.controlPoint_2 - _startPosition;
    _config.endPosition = _toConfig.endPosition - _startPosition;
}

}  // namespace kiln
