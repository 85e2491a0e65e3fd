#pragma once

#include <vector>

#include "actions/ActionInterval.h"
#include "core/Value.h"

namespace kiln {

class Animation;
class EventCustom;
class SpriteFrame;

// Plays an animation's sprite frames on a sprite, each for its share of the
// duration, and announces frames that carry user information with the event
// "CCAnimationFrameDisplayedNotification".
class Animate : public ActionInterval {
public:
    // What a frame-displayed event's user data points to; valid only during
    // the dispatch.
    struct FrameDisplayedInfo {
        Node* target = nullptr;
        const ValueMap* userInfo = nullptr;
    };

    static const char* const FRAME_DISPLAYED_EVENT;

    // Null when animation is null.
    static Animate* create(Animation* animation);

    bool initWithAnimation(Animation* animation);

    Animation* getAnimation() const { return _animation; }
    // Keeps the split times and duration computed from the first animation.
    void setAnimation(Animation* animation);

    Animate* clone() const override;
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Animate() = default;
    ~Animate() override;

    std::vector<float> _splitTimes;
    int _nextFrame = 0;
    SpriteFrame* _origFrame = nullptr;
    unsigned int _executedLoops = 0;
    Animation* _animation = nullptr;
    EventCustom* _frameDisplayedEvent = nullptr;
    FrameDisplayedInfo _frameDisplayedEventInfo;
};

}  // namespace kiln
