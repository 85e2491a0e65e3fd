#pragma once

#include "core/Ref.h"

#include <string>
#include <vector>

namespace kiln {
namespace testing {

// A Ref that writes its name into a shared log when it is destroyed, so tests
// can check both reference counts and the order of destruction.
class TrackedRef : public Ref {
public:
    TrackedRef(std::vector<std::string>* destroyed, std::string name)
        : _destroyed(destroyed), _name(std::move(name)) {}
    ~TrackedRef() override
    {
        if (_destroyed != nullptr) {
            _destroyed->push_back(_name);
        }
    }
    const std::string& name() const { return _name; }

private:
    std::vector<std::string>* _destroyed;
    std::string _name;
};

} // namespace testing
} // namespace kiln
