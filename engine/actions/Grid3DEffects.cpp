/*
 * Builds grid effects that bend the vertices of a picture's 3D grid as progress t runs from 0 to
 * 1. Each create allocates with nothrow new and hands the object to createAutoreleased with a
 * lambda calling the matching initWithDuration, which calls GridAction::initWithDuration and then
 * stores the effect's parameters. Most updates go through rewriteVertices, whose lambda gets a
 * vertex by value with its grid indices and returns the moved vertex; Liquid walks the grid
 * itself. Waves3D, Ripple3D, Liquid, Waves and Twirl share wavePhase, so at t = 1 they have run
 * the given number of full cycles.
 */
#include "actions/Grid3DEffects.h"

#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"

namespace kiln {

namespace {

// The phase of the wave effects at progress t: pi * t * waves * 2.
float wavePhase(float t, unsigned int waves) { return kGridPi * t * static_cast<float>(waves) * 2.0f; }

}  // namespace

// Waves3D

Waves3D* Waves3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    return createAutoreleased(new (std::nothrow) Waves3D(), [&](Waves3D* action) {
        return action->initWithDuration(duration, gridSize, waves, amplitude);
    });
}

bool Waves3D::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    GridAction::initWithDuration(duration, gridSize);
    _waves = waves;
    _amplitude = amplitude;
    // The amplitude rate starts at 1, so the full amplitude applies until it is changed.
    _amplitudeRate = 1.0f;
    return true;
}

Waves3D* Waves3D::clone() const { return create(_duration, _gridSize, _waves, _amplitude); }

void Waves3D::update(float t) {
    const float phase = wavePhase(t, _waves);
    const float strength = this->strength();
    rewriteVertices([&](Vec3 v, int, int) {
        // Adding (x + y) * 0.01 to the phase makes crests run diagonally: at phase 0 a vertex at
        // (100, 57) sits near a peak, sin(1.57) ≈ 1.
        v.z += std::sin(phase + (v.y + v.x) * 0.01f) * strength;
        return v;
    });
}

// Lens3D

Lens3D* Lens3D::create(float duration, const Size& gridSize, const Vec2& position, float radius) {
    return createAutoreleased(new (std::nothrow) Lens3D(), [&](Lens3D* action) {
        return action->initWithDuration(duration, gridSize, position, radius);
    });
}

bool Lens3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius) {
    GridAction::initWithDuration(duration, gridSize);
    _position = position;
    _radius = radius;
    _lensEffect = 0.7f;
    _concave = false;
    // _dirty starts true so the first update shapes the lens.
    _dirty = true;
    return true;
}

void Lens3D::setPosition(const Vec2& position) {
    // An equal position leaves _dirty unchanged, so no recomputation is triggered.
    if (!position.equals(_position)) {
        _position = position;
        _dirty = true;
    }
}

Lens3D* Lens3D::clone() const { return create(_duration, _gridSize, _position, _radius); }

void Lens3D::update(float) {
    // Later updates return here until the position moves, so the lens does not change with t.
    if (!_dirty) {
        return;
    }
    // A concave lens pushes vertices the other way along z.
    const float sign = _concave ? -1.0f : 1.0f;
    rewriteVertices([&](Vec3 v, int, int) {
        Vec2 toCentre = _position - Vec2(v.x, v.y);
        const float r = toCentre.length();
        if (r < _radius) {
            // pre is the share of the radius left between the vertex and the rim, from just above
            // 0 at the rim to 1 at the centre.
            float pre = (_radius - r) / _radius;
            if (pre == 0.0f) {
                pre = 0.001f;
            }
            // exp(log(pre) * effect) is pre raised to the lens effect: radius 100 and r 50 give
            // 0.5^0.7 ≈ 0.616, a lift of 61.6, and z rises by about 43.
            const float l = std::exp(std::log(pre) * _lensEffect);
            // The vertex exactly at the centre is skipped, which keeps normalize away from a zero
            // vector, so it gets no lift.
            if (r > 0.0f) {
                toCentre.normalize();
                const Vec2 lifted = toCentre * (_radius * l);
                v.z += sign * lifted.length() * _lensEffect;
            }
        }
        return v;
    });
    _dirty = false;
}

// Ripple3D

Ripple3D* Ripple3D::create(float duration, const Size& gridSize, const Vec2& position, float radius,
                           unsigned int waves, float amplitude) {
    return createAutoreleased(new (std::nothrow) Ripple3D(), [&](Ripple3D* action) {
        return action->initWithDuration(duration, gridSize, position, radius, waves, amplitude);
    });
}

bool Ripple3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius,
                                unsigned int waves, float amplitude) {
    GridAction::initWithDuration(duration, gridSize);
    _position = position;
    _radius = radius;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Ripple3D* Ripple3D::clone() const { return create(_duration, _gridSize, _position, _radius, _waves, _amplitude); }

void Ripple3D::update(float t) {
    const float phase = wavePhase(t, _waves);
    const float strength = this->strength();
    rewriteVertices([&](Vec3 v, int, int) {
        const float d = (_position - Vec2(v.x, v.y)).length();
        if (d < _radius) {
            const float e = _radius - d;
            // The squared share of the radius fades the ripple out at the rim: radius 100 and
            // distance 50 give 0.25.
            const float fade = (e / _radius) * (e / _radius);
            // The sine runs on the distance from the rim, so rings move outward or inward as the
            // phase grows.
            v.z += fade * std::sin(e * 0.1f + phase) * strength;
        }
        return v;
    });
}

// Shaky3D

Shaky3D* Shaky3D::create(float duration, const Size& gridSize, int range, bool shakeZ) {
    return createAutoreleased(new (std::nothrow) Shaky3D(), [&](Shaky3D* action) {
        return action->initWithDuration(duration, gridSize, range, shakeZ);
    });
}

bool Shaky3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ) {
    GridAction::initWithDuration(duration, gridSize);
    _range = range;
    _shakeZ = shakeZ;
    return true;
}

Shaky3D* Shaky3D::clone() const { return create(_duration, _gridSize, _range, _shakeZ); }

void Shaky3D::update(float) {
    // Each coordinate gets its own shakeOffset draw for every vertex on every update; z is shaken
    // only when asked.
    rewriteVertices([&](Vec3 v, int, int) {
        v.x += shakeOffset(_range);
        v.y += shakeOffset(_range);
        if (_shakeZ) {
            v.z += shakeOffset(_range);
        }
        return v;
    });
}

// Liquid

Liquid* Liquid::create(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    return createAutoreleased(new (std::nothrow) Liquid(), [&](Liquid* action) {
        return action->initWithDuration(duration, gridSize, waves, amplitude);
    });
}

bool Liquid::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    GridAction::initWithDuration(duration, gridSize);
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Liquid* Liquid::clone() const { return create(_duration, _gridSize, _waves, _amplitude); }

void Liquid::update(float t) {
    Grid3D* grid = grid3D();
    // With no grid yet, nothing is touched.
    if (!grid) {
        return;
    }
    const float phase = wavePhase(t, _waves);
    const float strength = this->strength();
    // The border keeps whatever it had.
    for (int i = 1; i < _gridSize.width; ++i) {
        for (int j = 1; j < _gridSize.height; ++j) {
            const Vec2 position(static_cast<float>(i), static_cast<float>(j));
            // Starting from the original vertex each time keeps offsets from piling up between
            // frames.
            Vec3 v = grid->getOriginalVertex(position);
            // Each axis moves by a sine of its own coordinate, so x and y sway independently.
            v.x += std::sin(v.x * 0.01f + phase) * strength;
            v.y += std::sin(v.y * 0.01f + phase) * strength;
            grid->setVertex(position, v);
        }
    }
}

// Waves

Waves* Waves::create(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool horizontal,
                     bool vertical) {
    return createAutoreleased(new (std::nothrow) Waves(), [&](Waves* action) {
        return action->initWithDuration(duration, gridSize, waves, amplitude, horizontal, vertical);
    });
}

bool Waves::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude,
                             bool horizontal, bool vertical) {
    GridAction::initWithDuration(duration, gridSize);
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    _horizontal = horizontal;
    _vertical = vertical;
    return true;
}

Waves* Waves::clone() const { return create(_duration, _gridSize, _waves, _amplitude, _horizontal, _vertical); }

void Waves::update(float t) {
    const float phase = wavePhase(t, _waves);
    const float strength = this->strength();
    rewriteVertices([&](Vec3 v, int, int) {
        // The vertical flag shifts x by a sine of y, and the horizontal flag shifts y by a sine of
        // x; both may apply at once.
        if (_vertical) {
            v.x += std::sin(v.y * 0.01f + phase) * strength;
        }
        if (_horizontal) {
            v.y += std::sin(v.x * 0.01f + phase) * strength;
        }
        return v;
    });
}

// Twirl

Twirl* Twirl::create(float duration, const Size& gridSize, Vec2 position, unsigned int twirls, float amplitude) {
    return createAutoreleased(new (std::nothrow) Twirl(), [&](Twirl* action) {
        return action->initWithDuration(duration, gridSize, position, twirls, amplitude);
    });
}

bool Twirl::initWithDuration(float duration, const Size& gridSize, Vec2 position, unsigned int twirls,
                             float amplitude) {
    GridAction::initWithDuration(duration, gridSize);
    _position = position;
    _twirls = twirls;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Twirl* Twirl::clone() const { return create(_duration, _gridSize, _position, _twirls, _amplitude); }

void Twirl::update(float t) {
    const Vec2 c = _position;
    // cos(pi/2 + phase) equals -sin(phase): with one twirl it is 0 at t = 0 and t = 0.5, and -1 at
    // t = 0.25.
    const float turn = std::cos(kGridHalfPi + wavePhase(t, _twirls));
    const float strength = _amplitude * 0.1f * _amplitudeRate;
    rewriteVertices([&](Vec3 v, int i, int j) {
        // The twist grows with a vertex's index distance from the grid's middle, not with its
        // coordinates: on a 10 x 10 grid vertex (8, 5) is 3 away.
        const Vec2 fromMiddle(static_cast<float>(i) - _gridSize.width * 0.5f,
                              static_cast<float>(j) - _gridSize.height * 0.5f);
        // Example: amplitude 1 gives strength 0.1, so vertex (8, 5) turns by 0.3 times the turn
        // factor.
        const float angle = strength * fromMiddle.length() * turn;
        const float s = std::sin(angle);
        const float co = std::cos(angle);
        // Rotates the vertex about _position by the angle; a positive angle turns it clockwise.
        const float dx = s * (v.y - c.y) + co * (v.x - c.x);
        const float dy = co * (v.y - c.y) - s * (v.x - c.x);
        v.x = c.x + dx;
        v.y = c.y + dy;
        return v;
    });
}

}  // namespace kiln
