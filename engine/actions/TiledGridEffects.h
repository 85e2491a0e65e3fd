#pragma once

#include "actions/GridAction.h"

namespace kiln {

// The tile effects that work tile by tile from the original tiles (shuffle,
// fade-out and turn-off have files of their own).

// Every corner of every tile shaken by its own random whole offset, so the
// tiles tear apart.
class ShakyTiles3D : public TiledGrid3DAction {
public:
    static ShakyTiles3D* create(float duration, const Size& gridSize, int range, bool shakeZ);
    bool initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ);

    ShakyTiles3D* clone() const override;
    void update(float t) override;

protected:
    ShakyTiles3D() = default;

    int _range = 0;
    bool _shakeZ = false;
};

// Shakes the tiles once, at its first update, and then leaves them. The
// flag is kept across runs of the same object: a second run changes nothing.
class ShatteredTiles3D : public TiledGrid3DAction {
public:
    static ShatteredTiles3D* create(float duration, const Size& gridSize, int range, bool shatterZ);
    bool initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ);

    ShatteredTiles3D* clone() const override;
    void update(float t) override;

protected:
    ShatteredTiles3D() = default;

    int _range = 0;
    bool _once = false;
    bool _shatterZ = false;
};

// Tiles lifted along z by a wave running diagonally through the picture.
class WavesTiles3D : public AmplitudeEffect<TiledGrid3DAction> {
public:
    static WavesTiles3D* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);

    WavesTiles3D* clone() const override;
    void update(float t) override;

protected:
    WavesTiles3D() = default;
    unsigned int _waves = 0;
};

// Tiles jumping along z, neighbours in opposite phase.
class JumpTiles3D : public AmplitudeEffect<TiledGrid3DAction> {
public:
    static JumpTiles3D* create(float duration, const Size& gridSize, unsigned int jumps, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int jumps, float amplitude);

    JumpTiles3D* clone() const override;
    void update(float t) override;

protected:
    JumpTiles3D() = default;
    unsigned int _jumps = 0;
};

// The picture cut into rows that slide out sideways by a window width, even
// rows to the left and odd rows to the right.
class SplitRows : public TiledGrid3DAction {
public:
    static SplitRows* create(float duration, unsigned int rows);
    bool initWithDuration(float duration, unsigned int rows);

    // Takes the window size in pixels; later changes of the window do not count.
    void startWithTarget(Node* target) override;
    SplitRows* clone() const override;
    void update(float t) override;

protected:
    SplitRows() = default;

    unsigned int _rows = 0;
    Size _winSize;
};

// The picture cut into columns that slide out by a window height, even
// columns down and odd columns up.
class SplitCols : public TiledGrid3DAction {
public:
    static SplitCols* create(float duration, unsigned int cols);
    bool initWithDuration(float duration, unsigned int cols);

    void startWithTarget(Node* target) override;
    SplitCols* clone() const override;
    void update(float t) override;

protected:
    SplitCols() = default;

    unsigned int _cols = 0;
    Size _winSize;
};

}  // namespace kiln
