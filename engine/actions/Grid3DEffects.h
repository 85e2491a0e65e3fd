#pragma once

#include "actions/GridAction.h"
#include "core/math/Vec2.h"

namespace kiln {

// The vertex effects that move every vertex by a formula of its original
// position and the progress t (flips and the page turn have files of their own).

// Waves running diagonally through the picture, along z.
class Waves3D : public AmplitudeEffect<Grid3DAction> {
public:
    static Waves3D* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);

    Waves3D* clone() const override;
    void update(float t) override;

protected:
    Waves3D() = default;
    unsigned int _waves = 0;
};

// A lens over a circle of the picture: vertices inside the radius rise (or
// sink, when concave). It ignores progress and is computed again only after
// its position changed.
class Lens3D : public Grid3DAction {
public:
    static Lens3D* create(float duration, const Size& gridSize, const Vec2& position, float radius);
    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius);

    float getLensEffect() const { return _lensEffect; }
    // Takes effect at the next change of position.
    void setLensEffect(float lensEffect) { _lensEffect = lensEffect; }
    void setConcave(bool concave) { _concave = concave; }
    const Vec2& getPosition() const { return _position; }
    void setPosition(const Vec2& position);

    Lens3D* clone() const override;
    void update(float t) override;

protected:
    Lens3D() = default;

    Vec2 _position;
    float _radius = 0.0f;
    float _lensEffect = 0.7f;
    bool _concave = false;
    bool _dirty = true;
};

// Ripples spreading from a point, fading towards the radius.
class Ripple3D : public AmplitudeEffect<Grid3DAction> {
public:
    static Ripple3D* create(float duration, const Size& gridSize, const Vec2& position, float radius,
                            unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius,
                          unsigned int waves, float amplitude);

    const Vec2& getPosition() const { return _position; }
    void setPosition(const Vec2& position) { _position = position; }

    Ripple3D* clone() const override;
    void update(float t) override;

protected:
    Ripple3D() = default;

    Vec2 _position;
    float _radius = 0.0f;
    unsigned int _waves = 0;
};

// Every vertex shaken by a random whole offset in [-range, range).
class Shaky3D : public Grid3DAction {
public:
    static Shaky3D* create(float duration, const Size& gridSize, int range, bool shakeZ);
    bool initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ);

    Shaky3D* clone() const override;
    void update(float t) override;

protected:
    Shaky3D() = default;

    int _range = 0;
    bool _shakeZ = false;
};

// A liquid wobble of the inner vertices; the border stays put.
class Liquid : public AmplitudeEffect<Grid3DAction> {
public:
    static Liquid* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);

    Liquid* clone() const override;
    void update(float t) override;

protected:
    Liquid() = default;
    unsigned int _waves = 0;
};

// Waves across the picture: vertical ones move x by y, horizontal ones y by x.
class Waves : public AmplitudeEffect<Grid3DAction> {
public:
    static Waves* create(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool horizontal,
                         bool vertical);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude,
                          bool horizontal, bool vertical);

    Waves* clone() const override;
    void update(float t) override;

protected:
    Waves() = default;

    unsigned int _waves = 0;
    bool _vertical = false;
    bool _horizontal = false;
};

// The picture twirled around a point, more strongly away from the grid's middle.
class Twirl : public AmplitudeEffect<Grid3DAction> {
public:
    static Twirl* create(float duration, const Size& gridSize, Vec2 position, unsigned int twirls, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, Vec2 position, unsigned int twirls,
                          float amplitude);

    const Vec2& getPosition() const { return _position; }
    void setPosition(const Vec2& position) { _position = position; }

    Twirl* clone() const override;
    void update(float t) override;

protected:
    Twirl() = default;

    Vec2 _position;
    unsigned int _twirls = 0;
};

}  // namespace kiln
