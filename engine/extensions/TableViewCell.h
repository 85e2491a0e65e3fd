#pragma once

#include <sys/types.h>

#include "scene/Node.h"

namespace kiln::extension {

constexpr ssize_t CC_INVALID_INDEX = -1;

// One cell of a table view: a node that knows its index.
class TableViewCell : public Node {
public:
    static TableViewCell* create();

    ssize_t getIdx() const { return _idx; }
    void setIdx(ssize_t idx) { _idx = idx; }
    void reset() { _idx = CC_INVALID_INDEX; }

    TableViewCell() = default;

private:
    ssize_t _idx = CC_INVALID_INDEX;
};

} // namespace kiln::extension
