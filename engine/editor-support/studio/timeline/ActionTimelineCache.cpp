/*
 * Keeps one action prototype per file name and hands out clones. createAction() dispatches on the
 * suffix: "csb" goes to the flat-buffers reader, "json" and "ExportJson" go to the JSON reader,
 * which loads once and clones. The JSON loader reads the "action" object's duration, speed and
 * timelines. Each timeline's "frameType" picks one of the loaders that init() registers, and that
 * loader builds a frame of that kind from one entry.
 */
#include "editor-support/studio/timeline/ActionTimelineCache.h"

#include <new>
#include <utility>

#include "core/JsonParsing.h"
#include "core/Log.h"
#include "core/ScriptEngineManager.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "platform/FileUtils.h"
#include "scene/SpriteFrameCache.h"

namespace kilnstudio {
namespace timeline {

namespace {

// Created by getInstance on first use and deleted by destroyInstance.
ActionTimelineCache* s_sharedCache = nullptr;
// A function-local static, so the path source is shared and survives destroyInstance.
ActionTimelineCache::JsonPathSource& jsonPathSource() {
    static ActionTimelineCache::JsonPathSource source;
    return source;
}

DictionaryHelper* dict() { return DictionaryHelper::getInstance(); }

} // namespace

ActionTimelineCache::ActionTimelineCache() = default;
ActionTimelineCache::~ActionTimelineCache() = default;

ActionTimelineCache* ActionTimelineCache::getInstance() {
    if (!s_sharedCache) {
        // If allocation fails, null is returned and the next call tries again.
        s_sharedCache = new (std::nothrow) ActionTimelineCache();
        if (s_sharedCache) {
            s_sharedCache->init();
        }
    }
    return s_sharedCache;
}

// The script engine is told before the delete; the next getInstance builds a fresh cache.
void ActionTimelineCache::destroyInstance() {
    // Scripts keep the instance as plain userdata.
    kiln::ScriptEngineManager::plainObjectDying(s_sharedCache);
    delete s_sharedCache;
    s_sharedCache = nullptr;
}

void ActionTimelineCache::init() {
    using namespace std::placeholders;
    // Each loader is bound to this instance, so the table is only valid while this cache lives.
    _frameLoaders.clear();
    _frameLoaders[FrameType_VisibleFrame] = std::bind(&ActionTimelineCache::loadVisibleFrame, this, _1);
    _frameLoaders[FrameType_PositionFrame] = std::bind(&ActionTimelineCache::loadPositionFrame, this, _1);
    _frameLoaders[FrameType_ScaleFrame] = std::bind(&ActionTimelineCache::loadScaleFrame, this, _1);
    _frameLoaders[FrameType_RotationFrame] = std::bind(&ActionTimelineCache::loadRotationFrame, this, _1);
    _frameLoaders[FrameType_SkewFrame] = std::bind(&ActionTimelineCache::loadSkewFrame, this, _1);
    _frameLoaders[FrameType_RotationSkewFrame] = std::bind(&ActionTimelineCache::loadRotationSkewFrame, this, _1);
    _frameLoaders[FrameType_AnchorFrame] = std::bind(&ActionTimelineCache::loadAnchorPointFrame, this, _1);
    _frameLoaders[FrameType_InnerActionFrame] = std::bind(&ActionTimelineCache::loadInnerActionFrame, this, _1);
    _frameLoaders[FrameType_ColorFrame] = std::bind(&ActionTimelineCache::loadColorFrame, this, _1);
    _frameLoaders[FrameType_TextureFrame] = std::bind(&ActionTimelineCache::loadTextureFrame, this, _1);
    _frameLoaders[FrameType_EventFrame] = std::bind(&ActionTimelineCache::loadEventFrame, this, _1);
    _frameLoaders[FrameType_ZOrderFrame] = std::bind(&ActionTimelineCache::loadZOrderFrame, this, _1);
}

void ActionTimelineCache::setJsonPathSource(JsonPathSource source) { jsonPathSource() = std::move(source); }

// Without a source the prefix is empty, so texture names stay as written.
std::string ActionTimelineCache::getJsonPath() {
    return jsonPathSource() ? jsonPathSource()() : std::string();
}

void ActionTimelineCache::purge() { _actionsByFile.clear(); }

// The next request for this name loads the file again.
void ActionTimelineCache::removeAction(const std::string& fileName) { _actionsByFile.erase(fileName); }

ActionTimeline* ActionTimelineCache::createAction(const std::string& fileName) {
    // The suffix follows the last dot: "ui/a.b.csb" gives "csb", and a name without a dot gets no
    // reader; the comparison is case-sensitive.
    const auto dot = fileName.rfind('.');
    const std::string suffix = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    ActionTimelineCache* cache = getInstance();
    if (cache && suffix == "csb") {
        return cache->createActionWithFlatBuffersFile(fileName);
    }
    if (cache && (suffix == "json" || suffix == "ExportJson")) {
        return cache->createActionFromJson(fileName);
    }
    kiln::log("ActionTimelineCache: no timeline reader for \"%s\"", fileName.c_str());
    return nullptr;
}

ActionTimeline* ActionTimelineCache::createActionFromJson(const std::string& fileName) {
    // A null entry means the file has not been loaded yet.
    ActionTimeline* action = _actionsByFile.at(fileName);
    if (!action) {
        action = loadAnimationActionWithFile(fileName);
    }
    // Callers of this method get a clone, never the cached prototype, so playing one copy leaves
    // the others unchanged.
    return action ? action->clone() : nullptr;
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithFile(const std::string& fileName) {
    if (ActionTimeline* cached = _actionsByFile.at(fileName)) {
        return cached;
    }
    kiln::FileUtils* files = kiln::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(fileName);
    // A name that does not resolve and an empty file are both refused.
    const std::string content = fullPath.empty() ? std::string() : files->getStringFromFile(fullPath);
    if (content.empty()) {
        kiln::log("ActionTimelineCache: cannot read \"%s\"", fileName.c_str());
        return nullptr;
    }
    return loadAnimationActionWithContent(fileName, content);
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithContent(const std::string& fileName,
                                                                    const std::string& content) {
    if (ActionTimeline* cached = _actionsByFile.at(fileName)) {
        return cached;
    }
    rapidjson::Document document;
    // A text that does not parse is not cached: the next load tries again.
    if (!kiln::parseJson(document, content, "ActionTimelineCache", kiln::kJsonAnyDepth) || !document.IsObject()) {
        kiln::log("ActionTimelineCache: \"%s\" is not a JSON object", fileName.c_str());
        return nullptr;
    }
    // A prototype is built only after the text has parsed as an object.
    ActionTimeline* action = ActionTimeline::create();
    if (!action) {
        return nullptr;
    }
    const rapidjson::Value& json = dict()->getSubDictionary_json(document, "action");
    action->setDuration(dict()->getIntValue_json(json, "duration"));
    // A missing speed defaults to 1.
    action->setTimeSpeed(dict()->getFloatValue_json(json, "speed", 1.0f));
    const int count = dict()->getArrayCount_json(json, "timelines");
    for (int i = 0; i < count; ++i) {
        // Timelines that fail to load, such as those with an unknown frame type, are skipped.
        if (Timeline* timeline = loadTimeline(dict()->getDictionaryFromArray_json(json, "timelines", i))) {
            action->addTimeline(timeline);
        }
    }
    // Cached only once fully built.
    _actionsByFile.insert(fileName, action);
    return action;
}

Timeline* ActionTimelineCache::loadTimeline(const rapidjson::Value& json) {
    // The frame type picks the loader; a missing or unregistered type yields no timeline.
    const char* frameType = dict()->getStringValue_json(json, "frameType");
    if (!frameType) {
        return nullptr;
    }
    const auto loader = _frameLoaders.find(frameType);
    if (loader == _frameLoaders.end()) {
        return nullptr;
    }
    Timeline* timeline = Timeline::create();
    if (!timeline) {
        return nullptr;
    }
    timeline->setActionTag(dict()->getIntValue_json(json, "actionTag"));
    const int count = dict()->getArrayCount_json(json, "frames");
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& frameJson = dict()->getDictionaryFromArray_json(json, "frames", i);
        // Entries that are not objects are skipped.
        if (!frameJson.IsObject()) {
            continue;
        }
        if (Frame* frame = loader->second(frameJson)) {
            // The index is converted to unsigned, so −1 becomes 4294967295.
            frame->setFrameIndex(static_cast<unsigned int>(dict()->getIntValue_json(frameJson, "frameIndex")));
            // A missing "tween" flag means no tweening.
            frame->setTween(dict()->getBooleanValue_json(frameJson, "tween", false));
            timeline->addFrame(frame);
        }
    }
    return timeline;
}

Frame* ActionTimelineCache::loadVisibleFrame(const rapidjson::Value& json) {
    VisibleFrame* frame = VisibleFrame::create();
    if (frame) {
        frame->setVisible(dict()->getBooleanValue_json(json, "value"));
    }
    return frame;
}

Frame* ActionTimelineCache::loadPositionFrame(const rapidjson::Value& json) {
    PositionFrame* frame = PositionFrame::create();
    if (frame) {
        frame->setPosition(kiln::Vec2(dict()->getFloatValue_json(json, "x"), dict()->getFloatValue_json(json, "y")));
    }
    return frame;
}

Frame* ActionTimelineCache::loadScaleFrame(const rapidjson::Value& json) {
    ScaleFrame* frame = ScaleFrame::create();
    if (frame) {
        frame->setScaleX(dict()->getFloatValue_json(json, "x"));
        frame->setScaleY(dict()->getFloatValue_json(json, "y"));
    }
    return frame;
}

Frame* ActionTimelineCache::loadSkewFrame(const rapidjson::Value& json) {
    SkewFrame* frame = SkewFrame::create();
    if (frame) {
        frame->setSkewX(dict()->getFloatValue_json(json, "x"));
        frame->setSkewY(dict()->getFloatValue_json(json, "y"));
    }
    return frame;
}

Frame* ActionTimelineCache::loadRotationSkewFrame(const rapidjson::Value& json) {
    RotationSkewFrame* frame = RotationSkewFrame::create();
    if (frame) {
        // The rotation-skew frame reads x and y as its two skews.
        frame->setSkewX(dict()->getFloatValue_json(json, "x"));
        frame->setSkewY(dict()->getFloatValue_json(json, "y"));
    }
    return frame;
}

Frame* ActionTimelineCache::loadRotationFrame(const rapidjson::Value& json) {
    RotationFrame* frame = RotationFrame::create();
    if (frame) {
        frame->setRotation(dict()->getFloatValue_json(json, "rotation"));
    }
    return frame;
}

Frame* ActionTimelineCache::loadAnchorPointFrame(const rapidjson::Value& json) {
    AnchorPointFrame* frame = AnchorPointFrame::create();
    if (frame) {
        frame->setAnchorPoint(
            kiln::Vec2(dict()->getFloatValue_json(json, "x"), dict()->getFloatValue_json(json, "y")));
    }
    return frame;
}

Frame* ActionTimelineCache::loadInnerActionFrame(const rapidjson::Value& json) {
    InnerActionFrame* frame = InnerActionFrame::create();
    if (frame) {
        frame->setInnerActionType(dict()->getIntValue_json(json, "innerActionType"));
        frame->setStartFrameIndex(dict()->getIntValue_json(json, "startFrame"));
    }
    return frame;
}

Frame* ActionTimelineCache::loadColorFrame(const rapidjson::Value& json) {
    ColorFrame* frame = ColorFrame::create();
    if (frame) {
        // Values are cut to 8 bits, so 300 becomes 44.
        frame->setAlpha(static_cast<uint8_t>(dict()->getIntValue_json(json, "alpha")));
        frame->setColor(kiln::Color3B(static_cast<uint8_t>(dict()->getIntValue_json(json, "red")),
                                      static_cast<uint8_t>(dict()->getIntValue_json(json, "green")),
                                      static_cast<uint8_t>(dict()->getIntValue_json(json, "blue"))));
    }
    return frame;
}

Frame* ActionTimelineCache::loadTextureFrame(const rapidjson::Value& json) {
    TextureFrame* frame = TextureFrame::create();
    if (!frame) {
        return nullptr;
    }
    // Without a value the texture name is left unset.
    if (const char* value = dict()->getStringValue_json(json, "value")) {
        // A name known to the sprite frame cache is kept as it is; any other name gets the JSON
        // path prefix, for example "ui/" + "bg.png" gives "ui/bg.png".
        if (kiln::SpriteFrameCache::getInstance()->getSpriteFrameByName(value)) {
            frame->setTextureName(value);
        } else {
            frame->setTextureName(getJsonPath() + value);
        }
    }
    return frame;
}

Frame* ActionTimelineCache::loadEventFrame(const rapidjson::Value& json) {
    EventFrame* frame = EventFrame::create();
    if (frame) {
        // Without a value the event is left unset.
        if (const char* value = dict()->getStringValue_json(json, "value")) {
            frame->setEvent(value);
        }
    }
    return frame;
}

Frame* ActionTimelineCache::loadZOrderFrame(const rapidjson::Value& json) {
    ZOrderFrame* frame = ZOrderFrame::create();
    if (frame) {
        frame->setZOrder(dict()->getIntValue_json(json, "value"));
    }
    return frame;
}

} // namespace timeline
} // namespace kilnstudio
