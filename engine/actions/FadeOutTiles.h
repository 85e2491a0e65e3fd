#pragma once

#include "actions/GridAction.h"

namespace kiln {

// Tiles vanish from one corner or edge of the picture across to the other:
// each tile's test value at progress t switches it off (0), shrinks it
// (below 1) or leaves it whole. This class goes from the bottom-left corner
// towards the top-right one.
class FadeOutTRTiles : public TiledGrid3DAction {
public:
    static FadeOutTRTiles* create(float duration, const Size& gridSize);

    // The test value of the tile at `pos` at progress `time`.
    virtual float testFunc(const Size& pos, float time);
    // Shrinks the tile at `pos` by its test value `distance` (a point at 0).
    virtual void transformTile(const Vec2& pos, float distance);
    // Restores or removes one tile of the running grid; nothing before a start.
    void turnOnTile(const Vec2& pos);
    void turnOffTile(const Vec2& pos);

    FadeOutTRTiles* clone() const override;
    void update(float t) override;

protected:
    FadeOutTRTiles() = default;
};

// From the top-right corner towards the bottom-left one.
class FadeOutBLTiles : public FadeOutTRTiles {
public:
    static FadeOutBLTiles* create(float duration, const Size& gridSize);

    float testFunc(const Size& pos, float time) override;
    FadeOutBLTiles* clone() const override;

protected:
    FadeOutBLTiles() = default;
};

// From the bottom edge upwards; tiles shrink vertically only.
class FadeOutUpTiles : public FadeOutTRTiles {
public:
    static FadeOutUpTiles* create(float duration, const Size& gridSize);

    float testFunc(const Size& pos, float time) override;
    void transformTile(const Vec2& pos, float distance) override;
    FadeOutUpTiles* clone() const override;

protected:
    FadeOutUpTiles() = default;
};

// From the top edge downwards.
class FadeOutDownTiles : public FadeOutUpTiles {
public:
    static FadeOutDownTiles* create(float duration, const Size& gridSize);

    float testFunc(const Size& pos, float time) override;
    FadeOutDownTiles* clone() const override;

protected:
    FadeOutDownTiles() = default;
};

}  // namespace kiln
