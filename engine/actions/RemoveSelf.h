#pragma once

#include "actions/ActionInstant.h"

namespace kiln {

// Removes its target from its parent, cleaning it up when asked.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);

    bool init(bool cleanup);

    void update(float time) override;
    RemoveSelf* clone() const override;
    RemoveSelf* reverse() const override;

protected:
    RemoveSelf() = default;

    bool _isNeedCleanUp = true;
};

}  // namespace kiln
