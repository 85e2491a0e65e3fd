#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Eases by a cubic Bezier over four values set with `setBezierParamer`; until
// then all four are 0.
class EaseBezierAction : public ActionEase {
public:
    static EaseBezierAction* create(ActionInterval* action);

    virtual void setBezierParamer(float p0, float p1, float p2, float p3);

    EaseBezierAction* clone() const override;
    // The values in reverse order.
    EaseBezierAction* reverse() const override;
    void update(float t) override;

protected:
    EaseBezierAction() = default;

    float _p0 = 0.0f;
    float _p1 = 0.0f;
    float _p2 = 0.0f;
    float _p3 = 0.0f;
};

}  // namespace kiln
