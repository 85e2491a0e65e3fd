#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <rapidjson/document.h>

#include "core/Map.h"
#include "editor-support/studio/timeline/ActionTimeline.h"

namespace flatbuffers {
struct TimeLine;
struct TimeLineBoolFrame;
struct TimeLineIntFrame;
struct TimeLinePointFrame;
struct TimeLineStringFrame;
struct TimeLineColorFrame;
struct TimeLineTextureFrame;
} // namespace flatbuffers

namespace kilnstudio {
namespace timeline {

// Reads the timeline animation of editor documents, keeps one parsed action
// per file name and hands every user a copy.
class ActionTimelineCache {
public:
    using FrameLoader = std::function<Frame*(const rapidjson::Value&)>;
    // Where the folder of the last JSON node file comes from (the node
    // loader installs itself); without one, texture names stay as written.
    using JsonPathSource = std::function<std::string()>;
    // Converts an editor XML file into a binary node document (the bytes;
    // empty when it cannot); the node loader installs the converter.
    using SimulatorSource = std::function<std::vector<uint8_t>(const std::string& xmlFileName)>;

    static ActionTimelineCache* getInstance();
    static void destroyInstance();

    void init();
    void purge();
    void removeAction(const std::string& fileName);

    // By suffix: "csb" reads a binary node file, "json" and "ExportJson"
    // read JSON; other suffixes give null.
    static ActionTimeline* createAction(const std::string& fileName);
    // A copy of the cached action of that file, loaded first when missing.
    ActionTimeline* createActionFromJson(const std::string& fileName);
    ActionTimeline* createActionWithFlatBuffersFile(const std::string& fileName);
    // A new action of a converted editor XML file; neither cached nor copied.
    ActionTimeline* createActionWithFlatBuffersForSimulator(const std::string& xmlFileName);

    // The cached action itself (not a copy); null when the file cannot be
    // read or its text does not parse.
    ActionTimeline* loadAnimationActionWithFile(const std::string& fileName);
    ActionTimeline* loadAnimationActionWithContent(const std::string& fileName, const std::string& content);
    // The cached action itself; null when the file cannot be read, fails
    // verification or has no action.
    ActionTimeline* loadAnimationActionWithFlatBuffersFile(const std::string& fileName);
    // A new action from the `action` table of a binary node document; the
    // buffer is verified first. Null when it fails or has no action.
    ActionTimeline* createActionWithFlatBuffersData(const uint8_t* data, std::size_t size);

    static void setJsonPathSource(JsonPathSource source);
    static void setSimulatorSource(SimulatorSource source);
    // The folder prefixed to texture names of JSON frames that name no cached
    // sprite frame: that of the last JSON node file the node loader read.
    static std::string getJsonPath();

protected:
    ActionTimelineCache();
    ~ActionTimelineCache();

    Timeline* loadTimeline(const rapidjson::Value& json);

    Frame* loadVisibleFrame(const rapidjson::Value& json);
    Frame* loadPositionFrame(const rapidjson::Value& json);
    Frame* loadScaleFrame(const rapidjson::Value& json);
    Frame* loadSkewFrame(const rapidjson::Value& json);
    Frame* loadRotationSkewFrame(const rapidjson::Value& json);
    Frame* loadRotationFrame(const rapidjson::Value& json);
    Frame* loadAnchorPointFrame(const rapidjson::Value& json);
    Frame* loadInnerActionFrame(const rapidjson::Value& json);
    Frame* loadColorFrame(const rapidjson::Value& json);
    Frame* loadTextureFrame(const rapidjson::Value& json);
    Frame* loadEventFrame(const rapidjson::Value& json);
    Frame* loadZOrderFrame(const rapidjson::Value& json);

    Timeline* loadTimelineWithFlatBuffers(const flatbuffers::TimeLine* timeLine);
    Frame* loadVisibleFrameWithFlatBuffers(const flatbuffers::TimeLineBoolFrame* frame);
    Frame* loadZOrderFrameWithFlatBuffers(const flatbuffers::TimeLineIntFrame* frame);
    Frame* loadRotationSkewFrameWithFlatBuffers(const flatbuffers::TimeLinePointFrame* frame);
    Frame* loadEventFrameWithFlatBuffers(const flatbuffers::TimeLineStringFrame* frame);
    Frame* loadAnchorPointFrameWithFlatBuffers(const flatbuffers::TimeLinePointFrame* frame);
    Frame* loadPositionFrameWithFlatBuffers(const flatbuffers::TimeLinePointFrame* frame);
    Frame* loadScaleFrameWithFlatBuffers(const flatbuffers::TimeLinePointFrame* frame);
    Frame* loadColorFrameWithFlatBuffers(const flatbuffers::TimeLineColorFrame* frame);
    Frame* loadTextureFrameWithFlatBuffers(const flatbuffers::TimeLineTextureFrame* frame);

    std::unordered_map<std::string, FrameLoader> _frameLoaders;
    kiln::Map<std::string, ActionTimeline*> _actionsByFile;
};

} // namespace timeline
} // namespace kilnstudio
