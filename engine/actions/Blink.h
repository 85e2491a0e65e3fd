#pragma once

#include "actions/ActionInterval.h"

namespace kiln {

// Hides and shows its target a number of times; `stop` restores the
// visibility it had at start.
class Blink : public ActionInterval {
public:
    // Null for a negative count.
    static Blink* create(float duration, int blinks);

    bool initWithDuration(float duration, int blinks);

    Blink* clone() const override;
    Blink* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Blink() = default;

    int _times = 0;
    bool _originalState = false;
};

}  // namespace kiln
