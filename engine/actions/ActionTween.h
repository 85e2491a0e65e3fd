#pragma once

#include <string>

#include "actions/ActionInterval.h"

namespace kiln {

// Implemented by nodes that take tweened values by key.
class ActionTweenDelegate {
public:
    virtual ~ActionTweenDelegate() = default;
    virtual void updateTweenAction(float value, const std::string& key) = 0;
};

// Feeds a named value from one number to another into a target that is an
// ActionTweenDelegate; other targets receive nothing.
class ActionTween : public ActionInterval {
public:
    static ActionTween* create(float duration, const std::string& key, float from, float to);

    bool initWithDuration(float duration, const std::string& key, float from, float to);

    ActionTween* clone() const override;
    ActionTween* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ActionTween() = default;

    std::string _key;
    float _from = 0.0f;
    float _to = 0.0f;
    float _delta = 0.0f;
};

}  // namespace kiln
