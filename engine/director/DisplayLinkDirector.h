#pragma once

#include "director/Director.h"

namespace kiln {

// The director driven by the platform's frame driver (display link).
class DisplayLinkDirector : public Director {
public:
    DisplayLinkDirector() = default;

    void mainLoop() override;
    void setAnimationInterval(double interval) override;
    void startAnimation() override;
    void stopAnimation() override;

    // True while the animation is stopped: the main loop then does nothing.
    bool isInvalid() const { return _invalid; }

protected:
    bool _invalid = false;
};

} // namespace kiln
