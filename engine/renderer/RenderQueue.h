#pragma once

#include <cstddef>
#include <sys/types.h>
#include <vector>

#include "renderer/RenderCommand.h"

namespace kiln {

// less-than on global Z, used for the negative and positive runs.
bool compareRenderCommand(RenderCommand* a, RenderCommand* b);
// greater-than on global Z, used for the transparent queue (far first).
bool compareTransparentRenderCommand(RenderCommand* a, RenderCommand* b);

// The commands of one render group in three runs by the sign of global Z:
// below 0 (sorted), exactly 0 (submission order), above 0 (sorted).
class RenderQueue {
public:
    void push_back(RenderCommand* command) {
        const float z = command->getGlobalOrder();
        // -0.0 compares equal to 0 and so lands in the zero run.
        if (z < 0) {
            _queueNegZ.push_back(command);
        } else if (z > 0) {
            _queuePosZ.push_back(command);
        } else {
            _queue0.push_back(command);
        }
    }
    ssize_t size() const;
    void sort();
    // Negative run first, then zero, then positive; null past the end.
    RenderCommand* operator[](ssize_t index) const;
    void clear();

    const std::vector<RenderCommand*>& negativeCommands() const { return _queueNegZ; }
    const std::vector<RenderCommand*>& zeroCommands() const { return _queue0; }
    const std::vector<RenderCommand*>& positiveCommands() const { return _queuePosZ; }

protected:
    std::vector<RenderCommand*> _queueNegZ;
    std::vector<RenderCommand*> _queue0;
    std::vector<RenderCommand*> _queuePosZ;
};

// Commands with the transparent flag, drawn last, far to near.
class TransparentRenderQueue {
public:
    void push_back(RenderCommand* command) { _queueCmds.push_back(command); }
    ssize_t size() const { return static_cast<ssize_t>(_queueCmds.size()); }
    bool empty() const { return _queueCmds.empty(); }
    // Descending global Z.
    void sort();
    RenderCommand* operator[](ssize_t index) const;
    void clear() { _queueCmds.clear(); }

protected:
    std::vector<RenderCommand*> _queueCmds;
};

} // namespace kiln
