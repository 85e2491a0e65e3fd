/*
 * Declares an interval action that shifts a node's colour by signed channel deltas; its protected
 * constructor leaves create as the way to obtain one.
 */
#pragma once

#include <cstdint>

#include "actions/ActionInterval.h"

namespace kiln {

// Tints its target by signed channel deltas; channels stay within 0..255.
class TintBy : public ActionInterval {
public:
    static TintBy* create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);

    bool initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);

    TintBy* clone() const override;
    TintBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    TintBy() = default;

    // Signed, so a delta can darken a channel.
    int16_t _deltaR = 0;
    int16_t _deltaG = 0;
    int16_t _deltaB = 0;
    // Start colour, captured by startWithTarget.
    int16_t _fromR = 0;
    int16_t _fromG = 0;
    int16_t _fromB = 0;
};

}  // namespace kiln
