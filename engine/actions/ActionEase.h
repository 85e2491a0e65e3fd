#pragma once

#include "actions/ActionInterval.h"

namespace kiln {

// Wraps an interval action and re-maps the progress it receives. The inner
// action is retained, started with this one and driven only through `update`.
class ActionEase : public ActionInterval {
public:
    // False for a null inner action. The duration is the inner action's, now.
    bool initWithAction(ActionInterval* action);

    virtual ActionInterval* getInnerAction();

    ActionEase* clone() const override { return nullptr; }
    ActionEase* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    ActionEase() = default;
    ~ActionEase() override;

    // Ends a subclass's create(): `ease` comes back autoreleased when its initWithAction takes
    // these arguments, otherwise it is deleted and the answer is null.
    template <typename Ease, typename... Args>
    static Ease* autoreleasedIfInit(Ease* ease, Args... args) {
        if (ease && ease->initWithAction(args...)) {
            ease->autorelease();
            return ease;
        }
        delete ease;
        return nullptr;
    }

    ActionInterval* _inner = nullptr;
};

}  // namespace kiln
