/*
 * Keeps named animations in a lazily created shared cache and fills it from property-list files. A
 * file is read into a dictionary whose "animations" entry maps names to animation descriptions; an
 * optional "properties" entry gives the format number and sprite sheets, which are loaded into the
 * sprite frame cache before parsing so frame names can be resolved. Format 1 lists frame names
 * with one delay per animation; format 2 lists per-frame dictionaries with their own delay units
 * and user info. Entries whose "frames" value is missing, not an array or empty are logged and
 * skipped, as are frame names the sprite frame cache does not know.
 */
#include "scene/AnimationCache.h"

#include <new>

#include "core/Log.h"
#include "platform/FileUtils.h"
#include "scene/Animation.h"
#include "scene/AnimationFrame.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace kiln {

namespace {

// Created by `getInstance` on first use and released by `destroyInstance`.
AnimationCache* s_sharedAnimationCache = nullptr;

// Missing keys give `Value::Null`, so callers can convert the result without checking for the key
// first.
const Value& valueFor(const ValueMap& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

} // namespace

AnimationCache* AnimationCache::getInstance() {
    if (!s_sharedAnimationCache) {
        s_sharedAnimationCache = new (std::nothrow) AnimationCache();
        // If init fails the new instance is released and the pointer reset, so the next call tries
        // again.
        if (s_sharedAnimationCache && !s_sharedAnimationCache->init()) {
            KILN_SAFE_RELEASE_NULL(s_sharedAnimationCache);
        }
    }
    return s_sharedAnimationCache;
}

void AnimationCache::destroyInstance() { KILN_SAFE_RELEASE_NULL(s_sharedAnimationCache); }

AnimationCache::~AnimationCache() = default;

bool AnimationCache::init() { return true; }

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    _animations.insert(name, animation);
}

void AnimationCache::removeAnimation(const std::string& name) {
    if (name.empty()) {
        return;
    }
    _animations.erase(name);
}

Animation* AnimationCache::getAnimation(const std::string& name) { return _animations.at(name); }

void AnimationCache::addAnimationsWithFile(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    const ValueMap dict = files->getValueMapFromFile(files->fullPathForFilename(plist));
    // An empty dictionary is taken as a failed read, whether the file was missing or held nothing.
    if (dict.empty()) {
        log("AnimationCache: can't read animations from '%s'", plist.c_str());
        return;
    }
    addAnimationsWithDictionary(dict, plist);
}

void AnimationCache::addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist) {
    const Value& animations = valueFor(dictionary, "animations");
    if (animations.isNull()) {
        log("AnimationCache: no \"animations\" in '%s'", plist.c_str());
        return;
    }
    if (animations.getType() != Value::Type::MAP) {
        log("AnimationCache: \"animations\" of '%s' is not a dictionary", plist.c_str());
        return;
    }

    // Without a "properties" entry the list is read as format 1; with one, the format comes from
    // its "format" key.
    int version = 1;
    if (dictionary.count("properties")) {
        const ValueMap& properties = valueFor(dictionary, "properties").asValueMap();
        version = valueFor(properties, "format").asInt();
        const Value& sheets = valueFor(properties, "spritesheets");
        // A "spritesheets" entry that is not an array is ignored.
        if (sheets.getType() == Value::Type::VECTOR) {
            FileUtils* files = FileUtils::getInstance();
            for (const Value& sheet : sheets.asValueVector()) {
                // Sheets are named relative to this list's folder.
                const std::string path = files->resolveReferencedName(sheet.asString(), plist);
                // A sheet whose name cannot be resolved is skipped.
                if (path.empty()) {
                    continue;
                }
                SpriteFrameCache::getInstance()->addSpriteFramesWithFile(path);
            }
        }
    }

    switch (version) {
    case 1:
        parseVersion1(animations.asValueMap());
        break;
    case 2:
        parseVersion2(animations.asValueMap());
        break;
    default:
        log("AnimationCache: unsupported animation list format %d in '%s'", version, plist.c_str());
        break;
    }
}

// Each animation gets one delay unit per known frame, its "delay" value as seconds per unit and
// one loop. Example: four known frame names with a delay of 0.1 give 4 units, so 0.4 seconds.
void AnimationCache::parseVersion1(const ValueMap& animations) {
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& entry : animations) {
        const std::string& name = entry.first;
        const ValueMap& animationDict = entry.second.asValueMap();
        const Value& frameNames = valueFor(animationDict, "frames");
        const float delay = valueFor(animationDict, "delay").asFloat();
        if (frameNames.getType() != Value::Type::VECTOR || frameNames.asValueVector().empty()) {
            log("AnimationCache: animation '%s' has no frames", name.c_str());
            continue;
        }

        Vector<AnimationFrame*> frames;
        for (const Value& frameName : frameNames.asValueVector()) {
            SpriteFrame* spriteFrame = frameCache->getSpriteFrameByName(frameName.asString());
            if (!spriteFrame) {
                log("AnimationCache: animation '%s' refers to an unknown frame '%s'", name.c_str(),
                    frameName.asString().c_str());
                continue;
            }
            if (AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMap())) {
                frames.pushBack(frame);
            }
        }
        // An animation is stored only if at least one of its frames was found.
        if (frames.empty()) {
            log("AnimationCache: none of the frames of animation '%s' are known", name.c_str());
            continue;
        }
        if (Animation* animation = Animation::create(frames, delay, 1)) {
            _animations.insert(name, animation);
        }
    }
}

void AnimationCache::parseVersion2(const ValueMap& animations) {
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& entry : animations) {
        const std::string& name = entry.first;
        const ValueMap& animationDict = entry.second.asValueMap();
        const Value& loopsValue = valueFor(animationDict, "loops");
        const bool restore = valueFor(animationDict, "restoreOriginalFrame").asBool();
        const Value& frameArray = valueFor(animationDict, "frames");
        if (frameArray.getType() != Value::Type::VECTOR || frameArray.asValueVector().empty()) {
            log("AnimationCache: animation '%s' has no frames", name.c_str());
            continue;
        }

        Vector<AnimationFrame*> frames;
        for (const Value& frameValue : frameArray.asValueVector()) {
            const ValueMap& frameDict = frameValue.asValueMap();
            const std::string spriteFrameName = valueFor(frameDict, "spriteframe").asString();
            SpriteFrame* spriteFrame = frameCache->getSpriteFrameByName(spriteFrameName);
            if (!spriteFrame) {
                log("AnimationCache: animation '%s' refers to an unknown frame '%s'", name.c_str(),
                    spriteFrameName.c_str());
                continue;
            }
            // Example: frames with delay units 1, 2 and 1 at a delayPerUnit of 0.1 give 4 units,
            // so 0.4 seconds.
            const float delayUnits = valueFor(frameDict, "delayUnits").asFloat();
            // A "notification" that is not a dictionary gives the frame empty user info.
            const Value& notification = valueFor(frameDict, "notification");
            const ValueMap userInfo = notification.getType() == Value::Type::MAP
                                          ? notification.asValueMap()
                                          : ValueMap();
            if (AnimationFrame* frame = AnimationFrame::create(spriteFrame, delayUnits, userInfo)) {
                frames.pushBack(frame);
            }
        }

        const float delayPerUnit = valueFor(animationDict, "delayPerUnit").asFloat();
        // A missing "loops" key means one loop.
        const int loopCount = loopsValue.isNull() ? 1 : loopsValue.asInt();
        Animation* animation =
            Animation::create(frames, delayPerUnit, static_cast<unsigned int>(loopCount));
        if (animation) {
            animation->setRestoreOriginalFrame(restore);
            _animations.insert(name, animation);
        }
    }
}

} // namespace kiln
