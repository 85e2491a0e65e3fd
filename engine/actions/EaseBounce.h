#pragma once

#include "actions/ActionEase.h"

namespace kiln {

// Groups the bounce curves.
class EaseBounce : public ActionEase {
protected:
    EaseBounce() = default;
};

}  // namespace kiln
