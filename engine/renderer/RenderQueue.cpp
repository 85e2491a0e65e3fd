/*
 * Orders render commands for drawing. A normal queue sorts its negative and positive Z runs
 * ascending and keeps the zero run in submission order. Indexing walks the runs as one sequence:
 * negative, then zero, then positive. The transparent queue sorts all its commands by descending
 * Z, so far commands are drawn before near ones.
 */
#include "renderer/RenderQueue.h"

#include <algorithm>

#include "renderer/RenderCommand.h"

namespace kiln {

bool compareRenderCommand(RenderCommand* a, RenderCommand* b) {
    return a->getGlobalOrder() < b->getGlobalOrder();
}

bool compareTransparentRenderCommand(RenderCommand* a, RenderCommand* b) {
    return a->getGlobalOrder() > b->getGlobalOrder();
}

ssize_t RenderQueue::size() const {
    return static_cast<ssize_t>(_queueNegZ.size() + _queue0.size() + _queuePosZ.size());
}

void RenderQueue::sort() {
    // The zero run is left unsorted, so commands at Z 0 keep the order in which they were pushed.
    std::sort(_queueNegZ.begin(), _queueNegZ.end(), compareRenderCommand);
    std::sort(_queuePosZ.begin(), _queuePosZ.end(), compareRenderCommand);
}

RenderCommand* RenderQueue::operator[](ssize_t index) const {
    if (index < 0) {
        return nullptr;
    }
    size_t i = static_cast<size_t>(index);
    if (i < _queueNegZ.size()) {
        return _queueNegZ[i];
    }
    // Example: with 2 negative and 3 zero commands, index 4 gives i = 4 - 2 = 2, which is less
    // than 3, so the result is `_queue0[2]`.
    i -= _queueNegZ.size();
    if (i < _queue0.size()) {
        return _queue0[i];
    }
    i -= _queue0.size();
    if (i < _queuePosZ.size()) {
        return _queuePosZ[i];
    }
    return nullptr;
}

void RenderQueue::clear() {
    _queueNegZ.clear();
    _queue0.clear();
    _queuePosZ.clear();
}

void TransparentRenderQueue::sort() {
    std::sort(_queueCmds.begin(), _queueCmds.end(), compareTransparentRenderCommand);
}

RenderCommand* TransparentRenderQueue::operator[](ssize_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= _queueCmds.size()) {
        return nullptr;
    }
    return _queueCmds[static_cast<size_t>(index)];
}

} // namespace kiln
