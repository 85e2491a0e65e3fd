/*
 * Turns freshly parsed skeleton data from the absolute (global) poses in the file into the
 * relative values that playback uses. transformArmatureData rewrites each child bone's transform
 * against its parent's global pose. transformAnimationData then works through each bone's
 * timeline: setFrameTransform makes every key frame parent-relative by sampling the ancestors'
 * timelines at that frame's position through getTimelineTransform, and the frame is then reduced
 * by the bone's setup pose and by the timeline's first frame, with rotations unwrapped between
 * frames. transformArmatureData must run first, because the animation pass reads bone->transform.
 */
#include "editor-support/dragonbones/parsers/BaseDataParser.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "editor-support/dragonbones/core/BoneVisitCounter.h"
#include "editor-support/dragonbones/core/SkeletonData.h"

namespace dragonBones {

// Only the three exact words are recognised; any other text, including a different letter case,
// gives LEFT.
AlignHType BaseDataParser::getAlignHType(const std::string& text) {
    if (text == "center") {
        return AlignHType::CENTER;
    }
    if (text == "right") {
        return AlignHType::RIGHT;
    }
    if (text == "justify") {
        return AlignHType::JUSTIFY;
    }
    return AlignHType::LEFT;
}

// Unrecognised text gives TOP, as in getAlignHType.
AlignVType BaseDataParser::getAlignVType(const std::string& text) {
    if (text == "center") {
        return AlignVType::CENTER;
    }
    // The editor has written "right" for the third value; "bottom" names it.
    if (text == "bottom" || text == "right") {
        return AlignVType::BOTTOM;
    }
    return AlignVType::TOP;
}

// Each child bone's transform becomes its global pose re-expressed in its parent's global pose.
// Only the parent's global is read, so the order of the walk does not change the result. A bone
// whose parent name matches no bone keeps whatever transform it already has.
void BaseDataParser::transformArmatureData(ArmatureData* armatureData) {
    auto& bones = armatureData->boneDataList;
    // The name lookup is built once, so each bone costs one map search rather than a scan of the
    // list.
    const auto byName = armatureData->boneDataByName();
    for (size_t i = bones.size(); i-- > 0;) {
        BoneData* bone = bones[i];
        if (bone->parent.empty()) {
            continue;
        }
        BoneVisitCounter::add(1);
        auto parent = byName.find(bone->parent);
        if (parent != byName.end()) {
            bone->transform = bone->global;
            bone->transform.transformWith(parent->second->global);
        }
    }
}

// Lists each bone that has no timeline in this clip, once; names already in the list are not added
// again.
void BaseDataParser::addHideTimeline(AnimationData* animationData, const ArmatureData* armatureData) {
    auto& hidden = animationData->hideTimelineNameList;
    for (const BoneData* bone : armatureData->boneDataList) {
        if (!animationData->getTimeline(bone->name) &&
            std::find(hidden.begin(), hidden.end(), bone->name) == hidden.end()) {
            hidden.push_back(bone->name);
        }
    }
}

namespace {
void addSkews(Transform& t, float delta) {
    t.skewX += delta;
    t.skewY += delta;
}
} // namespace

void BaseDataParser::transformAnimationData(AnimationData* animationData, const ArmatureData* armatureData) {
    const SkinData* skin = armatureData->getSkinData("");
    for (const BoneData* bone : armatureData->boneDataList) {
        TransformTimeline* timeline = animationData->getTimeline(bone->name);
        if (!timeline) {
            continue;
        }
        const SlotData* slot = nullptr;
        if (skin) {
            // Only the first slot parented to this bone counts, so only that slot's zOrder is
            // subtracted from the frames.
            for (const SlotData* candidate : skin->slotDataList) {
                if (candidate->parent == bone->name) {
                    slot = candidate;
                    break;
                }
            }
        }
        TransformFrame* prev = nullptr;
        for (size_t i = 0; i < timeline->frameList.size(); ++i) {
            auto* frame = static_cast<TransformFrame*>(timeline->frameList[i]);
            setFrameTransform(animationData, armatureData, bone, frame);

            // Makes the frame an offset from the bone's setup pose: a bone at x 10 with a
            // parent-relative frame x of 15 leaves 5.
            Transform& t = frame->transform;
            t.x -= bone->transform.x;
            t.y -= bone->transform.y;
            t.skewX -= bone->transform.skewX;
            t.skewY -= bone->transform.skewY;
            t.scaleX -= bone->transform.scaleX;
            t.scaleY -= bone->transform.scaleY;

            // The zOrder and pivot subtractions are guarded by `transformed`, so they happen only
            // on a timeline's first pass.
            if (slot && !timeline->transformed) {
                frame->zOrder -= slot->zOrder;
            }
            // The first frame becomes the origin, and every frame, including the first, is reduced
            // by it. With a first frame x of 5 and a second of 8, origin.x is 5 and the frames
            // hold 0 and 3.
            if (i == 0) {
                timeline->originTransform = t;
                timeline->originTransform.skewX = formatRadian(t.skewX);
                timeline->originTransform.skewY = formatRadian(t.skewY);
                timeline->originPivot = frame->pivot;
            }
            const Transform& origin = timeline->originTransform;
            t.x -= origin.x;
            t.y -= origin.y;
            t.skewX = formatRadian(t.skewX - origin.skewX);
            t.skewY = formatRadian(t.skewY - origin.skewY);
            t.scaleX -= origin.scaleX;
            t.scaleY -= origin.scaleY;
            if (!timeline->transformed) {
                frame->pivot.x -= timeline->originPivot.x;
                frame->pivot.y -= timeline->originPivot.y;
            }

            if (prev) {
                // Unwraps the rotation towards this frame as the previous
                // frame's extra turns ask; skewY follows skewX's decision.
                const Transform& p = prev->transform;
                // A worked case: prev->tweenRotate of 2 and a delta of -0.5 adds 2π (delta < 0)
                // and then another 2π, leaving p.skewX + 4π - 0.5. A value of -1 with a positive
                // delta subtracts 2π and then adds 0.
                int32_t turns = prev->tweenRotate;
                float delta = t.skewX - p.skewX;
                if (turns == 0) {
                    // With no extra turns, skewX and skewY each take the formatRadian-reduced
                    // difference from the previous frame, independently of each other.
                    t.skewX = p.skewX + formatRadian(t.skewX - p.skewX);
                    t.skewY = p.skewY + formatRadian(t.skewY - p.skewY);
                } else if (turns < 0) {
                    if (delta > 0) {
                        addSkews(t, -kTwoPi);
                    }
                    addSkews(t, (static_cast<float>(turns) + 1) * kTwoPi);
                } else {
                    if (delta < 0) {
                        addSkews(t, kTwoPi);
                    }
                    if (turns > 1) {
                        addSkews(t, (static_cast<float>(turns) - 1) * kTwoPi);
                    }
                }
            }
            prev = frame;
        }
        // The flag is set only after every frame is done, so the zOrder and pivot guards above
        // apply to the whole timeline at once.
        timeline->transformed = true;
    }
}

// Starts from the frame's global pose. When the bone has no parent, or the parent has no timeline
// in this clip, the frame keeps that global pose unchanged.
void BaseDataParser::setFrameTransform(const AnimationData* animationData, const ArmatureData* armatureData,
                                       const BoneData* boneData, TransformFrame* frame) {
    frame->transform = frame->global;
    const BoneData* parent = armatureData->getBoneData(boneData->parent);
    if (!parent) {
        return;
    }
    TransformTimeline* parentTimeline = animationData->getTimeline(parent->name);
    if (!parentTimeline) {
        return;
    }

    // The ancestors that have a timeline in this clip, innermost first. A
    // cycle of parent names stops after as many steps as there are bones.
    std::vector<std::pair<const TransformTimeline*, const BoneData*>> chain;
    const BoneData* bone = parent;
    const TransformTimeline* timeline = parentTimeline;
    // The chain ends at the first ancestor that is missing or has no timeline in this clip.
    while (bone && timeline && chain.size() < armatureData->boneDataList.size()) {
        chain.emplace_back(timeline, bone);
        bone = armatureData->getBoneData(bone->parent);
        timeline = bone ? animationData->getTimeline(bone->name) : nullptr;
    }

    Matrix m;
    Transform working;
    Transform accumulated;
    bool haveAccumulated = false;
    // Runs from the outermost ancestor inward. The outermost one is sampled from its frames'
    // global values. Each inner ancestor's frames already hold relative values, so adding back its
    // origin and its bone transform rebuilds its parent-relative pose. This relies on the
    // ancestor's timeline having been processed before this bone's.
    for (size_t i = chain.size(); i-- > 0;) {
        const TransformTimeline* tl = chain[i].first;
        const BoneData* bd = chain[i].second;
        getTimelineTransform(tl, frame->position, &working, !haveAccumulated);
        if (haveAccumulated) {
            const Transform& origin = tl->originTransform;
            // Skews add up along the chain, while scales are replaced by the innermost ancestor's
            // value rather than multiplied.
            accumulated.skewX += working.skewX + origin.skewX + bd->transform.skewX;
            accumulated.skewY += working.skewY + origin.skewY + bd->transform.skewY;
            accumulated.scaleX = working.scaleX + origin.scaleX + bd->transform.scaleX;
            accumulated.scaleY = working.scaleY + origin.scaleY + bd->transform.scaleY;
            float x = working.x + origin.x + bd->transform.x;
            float y = working.y + origin.y + bd->transform.y;
            // Maps the ancestor's local position through the matrix of everything outside it.
            accumulated.x = m.a * x + m.c * y + m.tx;
            accumulated.y = m.b * x + m.d * y + m.ty;
        } else {
            accumulated = working;
            haveAccumulated = true;
        }
        accumulated.toMatrix(m, true);
    }
    // The frame's global pose is finally re-expressed against the accumulated pose of its
    // ancestors.
    frame->transform.transformWith(accumulated);
}

// Uses the frame whose span [position, position + duration) contains the position. When no frame
// contains it, *transform is left untouched. The 64-bit sum keeps position + duration from
// overflowing.
void BaseDataParser::getTimelineTransform(const TransformTimeline* timeline, int position, Transform* transform,
                                          bool isGlobal) {
    const auto& frames = timeline->frameList;
    for (size_t i = 0; i < frames.size(); ++i) {
        auto* frame = static_cast<const TransformFrame*>(frames[i]);
        if (!(frame->position <= position && static_cast<int64_t>(position) <
                                                 static_cast<int64_t>(frame->position) + frame->duration)) {
            continue;
        }
        const Transform& src = isGlobal ? frame->global : frame->transform;
        // An exact frame start, or the last frame (which has no next frame to tween toward),
        // copies the values without interpolating.
        if (position == frame->position || i + 1 == frames.size()) {
            *transform = src;
            return;
        }
        float t = static_cast<float>(position - frame->position) / static_cast<float>(frame->duration);
        float e = frame->tweenEasing;
        // The values 0, 10 and 20 all mean linear timing; 10 and 20 are the presets the XML parser
        // writes for an absent or invalid easing. Any other value would fall into the branches
        // below, so 10 would otherwise be a sine curve weighted 9.
        if (e != 10 && e != 0 && e != 20) {
            float v;
            // Above 1 the curve is a sine ease-in-out with weight e - 1. Between 0 and 1 it is an
            // ease-out with weight e, and below 0 an ease-in with weight -e. For example, t 0.5
            // with e 0.5 gives v 0.75 and t 0.625.
            if (e > 1) {
                v = (1 - std::cos(t * kPi)) / 2;
                e -= 1;
            } else if (e > 0) {
                v = 1 - (1 - t) * (1 - t);
            } else {
                v = t * t;
                e = -e;
            }
            t += e * (v - t);
        }
        auto* next = static_cast<const TransformFrame*>(frames[i + 1]);
        const Transform& dst = isGlobal ? next->global : next->transform;
        transform->x = src.x + t * (dst.x - src.x);
        transform->y = src.y + t * (dst.y - src.y);
        transform->scaleX = src.scaleX + t * (dst.scaleX - src.scaleX);
        transform->scaleY = src.scaleY + t * (dst.scaleY - src.scaleY);
        // Skews are interpolated on the raw difference between the two frames and only normalised
        // afterward.
        transform->skewX = formatRadian(src.skewX + t * (dst.skewX - src.skewX));
        transform->skewY = formatRadian(src.skewY + t * (dst.skewY - src.skewY));
        return;
    }
}

} // namespace dragonBones
