#pragma once

#include <vector>

#include "actions/GridAction.h"

namespace kiln {

// One tile of a ShuffleTiles: where it is now, where it started and the whole
// tiles it travels to its destination.
struct Tile {
    Vec2 position;
    Vec2 startPosition;
    Size delta;
};

// Slides every tile in a straight line to the place of another tile, in a
// seeded random order, landing there at the end.
class ShuffleTiles : public TiledGrid3DAction {
public:
    // The seed is applied at each start; UINT_MAX (-1) keeps the current sequence.
    static ShuffleTiles* create(float duration, const Size& gridSize, unsigned int seed);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int seed);

    void shuffle(unsigned int* array, unsigned int len);
    // The whole-tile offset from the tile at `pos` to its destination; zero
    // before the first start or outside the grid.
    Size getDelta(const Size& pos) const;
    void placeTile(const Vec2& pos, Tile* t);

    // Seeds the random source, then draws the order and the tiles' paths.
    void startWithTarget(Node* target) override;
    ShuffleTiles* clone() const override;
    void update(float t) override;

protected:
    ShuffleTiles() = default;

    unsigned int _seed = 0;
    unsigned int _tilesCount = 0;
    std::vector<unsigned int> _tilesOrder;
    std::vector<Tile> _tiles;
};

}  // namespace kiln
