// Fuzz target: the skeletal animation runtime's readers. Text that opens with
// '{' is skeleton JSON, read against a fixed atlas (regions "a", "b", "c"),
// then posed with every animation at its start, middle and end; anything
// else is atlas text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "editor-support/spine/Animation.h"
#include "editor-support/spine/Atlas.h"
#include "editor-support/spine/Skeleton.h"
#include "editor-support/spine/SkeletonData.h"
#include "editor-support/spine/SkeletonJson.h"

using namespace spine;

namespace {

// Fixed atlas for skeleton inputs: one 64 by 64 page and three regions, one rotated and one with
// orig larger than its size, an offset and an index. Attachments that name "a", "b" or "c"
// therefore resolve.
const char kAtlas[] =
    "fuzz-page.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
    "a\n  rotate: false\n  xy: 0, 0\n  size: 32, 32\n  orig: 32, 32\n  offset: 0, 0\n  index: -1\n"
    "b\n  rotate: true\n  xy: 32, 0\n  size: 16, 32\n  orig: 32, 16\n  offset: 0, 0\n  index: -1\n"
    "c\n  rotate: false\n  xy: 0, 32\n  size: 8, 8\n  orig: 10, 10\n  offset: 1, 1\n  index: 2\n";

// Poses one skeleton with each animation in turn. It returns to the setup pose between animations,
// so keys from one animation do not carry into the next.
void pose(spSkeletonData* data) {
    spSkeleton* skeleton = spSkeleton_create(data);
    spSkeleton_setToSetupPose(skeleton);
    spSkeleton_updateWorldTransform(skeleton);
    for (int i = 0; i < data->animationsCount; ++i) {
        const spAnimation* animation = data->animations[i];
        // One slot more than the animation's maximum event count, so the buffer is never empty,
        // even for an animation with no events.
        std::vector<spEvent*> events(static_cast<size_t>(spAnimation_maxEvents(animation)) + 1);
        const float duration = animation->duration;
        // The fourth time, half a second past the duration, takes each animation beyond its end.
        const float times[] = {0, duration / 2, duration, duration + 0.5f};
        // Starts below zero, so the first window passed to apply and mix begins before time 0.
        float last = -1;
        for (float time : times) {
            int count = 0;
            spAnimation_apply(animation, skeleton, last, time, 1, events.data(), &count);
            spAnimation_mix(animation, skeleton, last, time, 0, events.data(), &count, 0.5f);
            spSkeleton_updateWorldTransform(skeleton);
            last = time;
        }
        spSkeleton_setToSetupPose(skeleton);
    }
    spSkeleton_dispose(skeleton);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kiln::fuzz::setUp();
    // Copied into a string so the JSON reader gets NUL-terminated text; the fuzzer's buffer has no
    // terminator.
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (kiln::fuzz::firstSignificant(data, size) == '{') {
        // Built once per process from kAtlas and reused by every later input; it is never
        // disposed.
        static spAtlas* atlas = spAtlas_create(kAtlas, static_cast<int>(std::strlen(kAtlas)), "", nullptr);
        spSkeletonJson* json = spSkeletonJson_create(atlas);
        spSkeletonData* skeleton = spSkeletonJson_readSkeletonData(json, text.c_str());
        if (skeleton) {
            pose(skeleton);
            spSkeletonData_dispose(skeleton);
        }
        spSkeletonJson_dispose(json);
    } else {
        // Atlas text from the input, with the fuzz folder given as the folder its pages are looked
        // up in.
        spAtlas* atlas = spAtlas_create(text.data(), static_cast<int>(text.size()), kiln::fuzz::folder().c_str(), nullptr);
        if (atlas) {
            // Looks up one region so a parsed atlas is also searched, not only built and disposed.
            spAtlas_findRegion(atlas, "a");
            spAtlas_dispose(atlas);
        }
    }
    kiln::fuzz::resetCaches();
    return 0;
}
