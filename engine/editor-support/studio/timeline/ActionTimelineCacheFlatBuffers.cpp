// The binary side of the timeline action cache: the `action` table of binary
// node documents (files, and editor XML files converted in memory).
#include <utility>

#include "CSParseBinary_generated.h"
#include "core/Log.h"
#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "platform/FileUtils.h"

namespace kilnstudio {
namespace timeline {

namespace {

// Built on first use as a function-local static and empty until setSimulatorSource is called; an
// empty function means simulator loading is off.
ActionTimelineCache::SimulatorSource& simulatorSource() {
    static ActionTimelineCache::SimulatorSource source;
    return source;
}

} // namespace

// Replaces any earlier converter; passing an empty function switches conversion off again.
void ActionTimelineCache::setSimulatorSource(SimulatorSource source) { simulatorSource() = std::move(source); }

// Callers get their own clone, so the cached action stays unchanged for later copies; a failed
// load passes null through.
ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersFile(const std::string& fileName) {
    ActionTimeline* action = loadAnimationActionWithFlatBuffersFile(fileName);
    return action ? action->clone() : nullptr;
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithFlatBuffersFile(const std::string& fileName) {
    // The key is the name exactly as passed, so a relative name and its full path are two separate
    // entries; a null result means the name is not cached.
    if (ActionTimeline* cached = _actionsByFile.at(fileName)) {
        return cached;
    }
    kiln::FileUtils* files = kiln::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(fileName);
    // A name that does not resolve skips the read and yields a null Data, so "not found" and
    // "unreadable" reach the same log-and-null branch.
    const kiln::Data data = fullPath.empty() ? kiln::Data() : files->getDataFromFile(fullPath);
    if (data.isNull()) {
        kiln::log("ActionTimelineCache: cannot read \"%s\"", fileName.c_str());
        return nullptr;
    }
    ActionTimeline* action = createActionWithFlatBuffersData(data.getBytes(), static_cast<std::size_t>(data.getSize()));
    if (!action) {
        kiln::log("ActionTimelineCache: \"%s\" gives no action", fileName.c_str());
        return nullptr;
    }
    // Only successful loads are inserted, so a failing name is read again on every call.
    _actionsByFile.insert(fileName, action);
    return action;
}

// Returns a fresh action on every call; nothing is looked up in or added to _actionsByFile.
ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersForSimulator(const std::string& xmlFileName) {
    if (!simulatorSource()) {
        kiln::log("ActionTimelineCache: no editor XML converter for \"%s\"", xmlFileName.c_str());
        return nullptr;
    }
    // The bytes are this load's own copy: a conversion nested in another
    // cannot release them while they are read.
    const std::vector<uint8_t> buffer = simulatorSource()(xmlFileName);
    // An empty vector is the converter's failure signal, so a file that converts to zero bytes is
    // reported the same way.
    if (buffer.empty()) {
        kiln::log("ActionTimelineCache: \"%s\" converts to nothing", xmlFileName.c_str());
        return nullptr;
    }
    // Every value read is copied into frames (strings through str()), so the returned action does
    // not depend on buffer after it is freed.
    return createActionWithFlatBuffersData(buffer.data(), buffer.size());
}

// data must stay valid for the whole call; size bounds what the verifier may read.
ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersData(const uint8_t* data, std::size_t size) {
    // Verification also checks every field the writers always store.
    if (!verifyNodeFileBuffer(data, size)) {
        return nullptr;
    }
    // The root is read only after verification passed. A document without an action table fails
    // here rather than giving an empty action.
    const flatbuffers::NodeAction* nodeAction = flatbuffers::GetCSParseBinary(data)->action();
    if (!nodeAction) {
        kiln::log("ActionTimelineCache: the node document has no action");
        return nullptr;
    }
    ActionTimeline* action = ActionTimeline::create();
    if (!action) {
        return nullptr;
    }
    action->setDuration(nodeAction->duration());
    action->setTimeSpeed(nodeAction->speed());
    // A timeline that yields null (empty frame type or a failed create) is skipped, so the action
    // can hold fewer timelines than the document.
    for (const flatbuffers::TimeLine* timeLine : *nodeAction->timelines()) {
        if (Timeline* timeline = loadTimelineWithFlatBuffers(timeLine)) {
            action->addTimeline(timeline);
        }
    }
    return action;
}

// The timeline's frame type string decides which slot of every frame entry is read, so one
// timeline holds frames of a single kind.
Timeline* ActionTimelineCache::loadTimelineWithFlatBuffers(const flatbuffers::TimeLine* timeLine) {
    const std::string frameType = timeLine->frameType()->str();
    // A timeline with no type name is dropped together with all of its frames.
    if (frameType.empty()) {
        return nullptr;
    }
    Timeline* timeline = Timeline::create();
    if (!timeline) {
        return nullptr;
    }
    timeline->setActionTag(timeLine->actionTag());
    // Each kind reads its own slot; a frame without it, or a kind without a
    // slot, gives no frame.
    for (const flatbuffers::Frame* entry : *timeLine->frames()) {
        Frame* frame = nullptr;
        int frameIndex = 0;
        bool tween = true;
        // The generic lambda takes any slot type and a member loader. The index and tween flag
        // come from the same slot the frame was built from, so they change only when that slot
        // exists.
        auto take = [&](const auto* value, auto load) {
            if (value) {
                frame = (this->*load)(value);
                frameIndex = value->frameIndex();
                tween = value->tween();
            }
        };
        // Example: a timeline typed "RotationFrame" or "SkewFrame" matches no branch, so it is
        // still returned but holds no frames.
        if (frameType == FrameType_VisibleFrame) {
            take(entry->visibleFrame(), &ActionTimelineCache::loadVisibleFrameWithFlatBuffers);
        } else if (frameType == FrameType_ZOrderFrame) {
            take(entry->zOrderFrame(), &ActionTimelineCache::loadZOrderFrameWithFlatBuffers);
        } else if (frameType == FrameType_RotationSkewFrame) {
            take(entry->rotationSkewFrame(), &ActionTimelineCache::loadRotationSkewFrameWithFlatBuffers);
        } else if (frameType == FrameType_EventFrame) {
            take(entry->eventFrame(), &ActionTimelineCache::loadEventFrameWithFlatBuffers);
        } else if (frameType == FrameType_AnchorFrame) {
            take(entry->anchorPointFrame(), &ActionTimelineCache::loadAnchorPointFrameWithFlatBuffers);
        } else if (frameType == FrameType_PositionFrame) {
            take(entry->positionFrame(), &ActionTimelineCache::loadPositionFrameWithFlatBuffers);
        } else if (frameType == FrameType_ScaleFrame) {
            take(entry->scaleFrame(), &ActionTimelineCache::loadScaleFrameWithFlatBuffers);
        } else if (frameType == FrameType_ColorFrame) {
            take(entry->colorFrame(), &ActionTimelineCache::loadColorFrameWithFlatBuffers);
        } else if (frameType == FrameType_TextureFrame) {
            take(entry->textureFrame(), &ActionTimelineCache::loadTextureFrameWithFlatBuffers);
        }
        if (!frame) {
            continue;
        }
        // Negative indices are clamped before the unsigned conversion: -3 becomes 0, while 12
        // stays 12.
        frame->setFrameIndex(static_cast<unsigned int>(frameIndex < 0 ? 0 : frameIndex));
        frame->setTween(tween);
        timeline->addFrame(frame);
    }
    return timeline;
}

// Each loader here builds only the value; the caller sets the index and tween afterwards.
Frame* ActionTimelineCache::loadVisibleFrameWithFlatBuffers(const flatbuffers::TimeLineBoolFrame* flatFrame) {
    VisibleFrame* frame = VisibleFrame::create();
    if (frame) {
        frame->setVisible(flatFrame->value());
    }
    return frame;
}

Frame* ActionTimelineCache::loadZOrderFrameWithFlatBuffers(const flatbuffers::TimeLineIntFrame* flatFrame) {
    ZOrderFrame* frame = ZOrderFrame::create();
    if (frame) {
        frame->setZOrder(flatFrame->value());
    }
    return frame;
}

// Rotation skews are stored in the frame's position slot, with x as skew X and y as skew Y.
Frame* ActionTimelineCache::loadRotationSkewFrameWithFlatBuffers(const flatbuffers::TimeLinePointFrame* flatFrame) {
    const flatbuffers::Position* position = flatFrame->position();
    RotationSkewFrame* frame = RotationSkewFrame::create();
    if (frame) {
        frame->setSkewX(position->x());
        frame->setSkewY(position->y());
    }
    return frame;
}

Frame* ActionTimelineCache::loadEventFrameWithFlatBuffers(const flatbuffers::TimeLineStringFrame* flatFrame) {
    EventFrame* frame = EventFrame::create();
    // An empty string leaves the event at the frame's default.
    if (frame && flatFrame->value()->size() > 0) {
        frame->setEvent(flatFrame->value()->str());
    }
    return frame;
}

Frame* ActionTimelineCache::loadAnchorPointFrameWithFlatBuffers(const flatbuffers::TimeLinePointFrame* flatFrame) {
    const flatbuffers::Position* position = flatFrame->position();
    AnchorPointFrame* frame = AnchorPointFrame::create();
    if (frame) {
        frame->setAnchorPoint(kiln::Vec2(position->x(), position->y()));
    }
    return frame;
}

Frame* ActionTimelineCache::loadPositionFrameWithFlatBuffers(const flatbuffers::TimeLinePointFrame* flatFrame) {
    const flatbuffers::Position* position = flatFrame->position();
    PositionFrame* frame = PositionFrame::create();
    if (frame) {
        frame->setPosition(kiln::Vec2(position->x(), position->y()));
    }
    return frame;
}

// The scale factors are also stored in the position slot, as x and y.
Frame* ActionTimelineCache::loadScaleFrameWithFlatBuffers(const flatbuffers::TimeLinePointFrame* flatFrame) {
    const flatbuffers::Position* position = flatFrame->position();
    ScaleFrame* frame = ScaleFrame::create();
    if (frame) {
        frame->setScaleX(position->x());
        frame->setScaleY(position->y());
    }
    return frame;
}

// Alpha is kept apart from the three colour channels, matching ColorFrame's separate opacity.
Frame* ActionTimelineCache::loadColorFrameWithFlatBuffers(const flatbuffers::TimeLineColorFrame* flatFrame) {
    const flatbuffers::Color* color = flatFrame->color();
    ColorFrame* frame = ColorFrame::create();
    if (frame) {
        frame->setAlpha(color->a());
        frame->setColor(kiln::Color3B(color->r(), color->g(), color->b()));
    }
    return frame;
}

Frame* ActionTimelineCache::loadTextureFrameWithFlatBuffers(const flatbuffers::TimeLineTextureFrame* flatFrame) {
    TextureFrame* frame = TextureFrame::create();
    if (!frame) {
        return nullptr;
    }
    const flatbuffers::ResourceData* resource = flatFrame->textureFile();
    const std::string path = resource->path()->str();
    const std::string plist = resource->plistFile()->str();
    kiln::FileUtils* files = kiln::FileUtils::getInstance();
    // With resource type 0 the path is resolved to a full path when it exists. With type 1 the
    // name is kept as written when the plist file exists, and it is looked up as a sprite frame in
    // onEnter. Any other type, or a missing file, still returns the frame but without a texture
    // name.
    switch (resource->resourceType()) {
    case 0:
        if (!path.empty() && files->isFileExist(path)) {
            frame->setTextureName(files->fullPathForFilename(path));
        }
        break;
    case 1:
        if (!plist.empty() && files->isFileExist(plist)) {
            frame->setTextureName(path);
        }
        break;
    default:
        break;
    }
    return frame;
}

} // namespace timeline
} // namespace kilnstudio
