#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include <rapidjson/document.h>

#include "core/Map.h"
#include "editor-support/studio/timeline/ActionTimeline.h"

namespace kilnstudio {
namespace timeline {

// Reads the timeline animation of editor documents, keeps one parsed action
// per file name and hands every user a copy.
class ActionTimelineCache {
public:
    using FrameLoader = std::function<Frame*(const rapidjson::Value&)>;
    // Builds a new action (autoreleased, or null) from a binary node file or
    // from an editor XML file; the node-file area installs them, this one
    // cannot read either format.
    using ActionReader = std::function<ActionTimeline*(const std::string& fileName)>;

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

    // The cached action of a binary node file itself, read first (through the
    // installed binary reader) when missing; null without a reader or action.
    ActionTimeline* loadAnimationActionWithFlatBuffersFile(const std::string& fileName);
    // A new action from an editor XML file (the installed simulator reader);
    // neither cached nor copied.
    ActionTimeline* createActionWithFlatBuffersForSimulator(const std::string& fileName);

    // The readers outlive destroyInstance: they belong to the process.
    static void setFlatBuffersReader(ActionReader reader);
    static void setSimulatorReader(ActionReader reader);

    // The cached action itself (not a copy); null when the file cannot be
    // read or its text does not parse.
    ActionTimeline* loadAnimationActionWithFile(const std::string& fileName);
    ActionTimeline* loadAnimationActionWithContent(const std::string& fileName, const std::string& content);

    // The folder prefixed to texture names of JSON frames that name no cached
    // sprite frame: that of the last JSON node file loaded.
    void setJsonPath(const std::string& jsonPath) { _jsonPath = jsonPath; }
    const std::string& getJsonPath() const { return _jsonPath; }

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

    std::unordered_map<std::string, FrameLoader> _frameLoaders;
    kiln::Map<std::string, ActionTimeline*> _actionsByFile;
    std::string _jsonPath;
};

} // namespace timeline
} // namespace kilnstudio
