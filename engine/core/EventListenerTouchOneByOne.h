#pragma once

#include <functional>
#include <vector>

#include "core/EventListener.h"

namespace kiln {

class Touch;

// Receives touches one at a time. A touch whose began callback answers true is
// claimed: its later phases come back to this listener. A swallowing listener
// keeps the touches it claims from every listener after it.
class EventListenerTouchOneByOne : public EventListener {
public:
    static const ListenerID LISTENER_ID;

    using TouchBeganCallback = std::function<bool(Touch*, Event*)>;
    using TouchCallback = std::function<void(Touch*, Event*)>;

    static EventListenerTouchOneByOne* create();

    EventListenerTouchOneByOne();
    ~EventListenerTouchOneByOne() override;
    bool init();

    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }
    // Touches claimed and not yet ended or cancelled (not retained).
    const std::vector<Touch*>& getClaimedTouches() const { return _claimedTouches; }

    EventListenerTouchOneByOne* clone() override;
    bool checkAvailable() override;

    TouchBeganCallback onTouchBegan;
    TouchCallback onTouchMoved;
    TouchCallback onTouchEnded;
    TouchCallback onTouchCancelled;

private:
    std::vector<Touch*> _claimedTouches;
    bool _needSwallow = false;

    friend class EventDispatcher;
};

} // namespace kiln
