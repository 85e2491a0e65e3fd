#pragma once

#include <vector>

#include "actions/GridAction.h"

namespace kiln {

// Switches tiles off one by one in a seeded random order until none is left.
class TurnOffTiles : public TiledGrid3DAction {
public:
    // Seed 0: every start switches the tiles off in the same order.
    static TurnOffTiles* create(float duration, const Size& gridSize);
    // The seed is applied at each start; UINT_MAX (-1) keeps the current sequence.
    static TurnOffTiles* create(float duration, const Size& gridSize, unsigned int seed);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int seed);

    void shuffle(unsigned int* array, unsigned int len);
    // Restores or removes one tile of the running grid; nothing before a start.
    void turnOnTile(const Vec2& pos);
    void turnOffTile(const Vec2& pos);

    void startWithTarget(Node* target) override;
    TurnOffTiles* clone() const override;
    void update(float t) override;

protected:
    TurnOffTiles() = default;

    unsigned int _seed = 0;
    unsigned int _tilesCount = 0;
    std::vector<unsigned int> _tilesOrder;
};

}  // namespace kiln
