#pragma once

#include "editor-support/spine/SkeletonAnimation.h"

namespace kiln {

// The skeleton animation scripts create: it drops every script function
// stored under it when it dies.
class LuaSkeletonAnimation : public spine::SkeletonAnimation {
public:
    // Null (with a log line) when the atlas or the skeleton does not load.
    static LuaSkeletonAnimation* createWithFile(const char* skeletonDataFile, const char* atlasFile,
                                                float scale = 1);

    LuaSkeletonAnimation();
    ~LuaSkeletonAnimation() override;
};

} // namespace kiln
