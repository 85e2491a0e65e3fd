#pragma once

#include <map>

#include "core/Ref.h"

namespace kiln {

class Renderer;

// Hands out render-queue ids for group commands and recycles freed ones.
class GroupCommandManager : public Ref {
public:
    explicit GroupCommandManager(Renderer* renderer);
    ~GroupCommandManager() override;

    bool init() { return true; }
    // The first free id, or a new render queue when none is free.
    int getGroupID();
    void releaseGroupID(int groupID);

protected:
    Renderer* _renderer;
    std::map<int, bool> _groupMapping;
};

} // namespace kiln
