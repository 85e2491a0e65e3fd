#pragma once

#include <string>

namespace kiln {

// The text interface that label nodes implement, so that code holding a plain
// node (a menu item's label) can change its text through a run-time type test.
class LabelProtocol {
public:
    virtual ~LabelProtocol() = default;

    virtual void setString(const std::string& label) = 0;
    virtual const std::string& getString() const = 0;
};

}  // namespace kiln
