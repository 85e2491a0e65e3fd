/*
 * Provides a lazily created singleton that pairs each sheet load or unload in the sprite frame
 * cache with retaining or releasing that sheet's frames, keyed by plist path. The retained frames
 * stay alive after the cache drops the sheet, until the helper releases them or is purged.
 */
#include "editor-support/studio/armature/SpriteFrameCacheHelper.h"

#include <new>

#include "core/Value.h"
#include "platform/FileUtils.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace kilnstudio {

SpriteFrameCacheHelper* SpriteFrameCacheHelper::_spriteFrameCacheHelper = nullptr;

SpriteFrameCacheHelper* SpriteFrameCacheHelper::getInstance() {
    if (!_spriteFrameCacheHelper) {
        // After purge, the next call makes a new helper with nothing retained.
        _spriteFrameCacheHelper = new (std::nothrow) SpriteFrameCacheHelper();
    }
    return _spriteFrameCacheHelper;
}

void SpriteFrameCacheHelper::purge() {
    delete _spriteFrameCacheHelper;
    _spriteFrameCacheHelper = nullptr;
}

SpriteFrameCacheHelper::~SpriteFrameCacheHelper() {
    for (auto& entry : _retainedFrames) {
        for (kiln::SpriteFrame* frame : entry.second) {
            if (frame) {
                frame->release();
            }
        }
    }
    _retainedFrames.clear();
}

void SpriteFrameCacheHelper::addSpriteFrameFromFile(const std::string& plistPath,
                                                    const std::string& imagePath) {
    kiln::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, imagePath);
    retainSpriteFrames(plistPath);
}

void SpriteFrameCacheHelper::removeSpriteFrameFromFile(const std::string& plistPath) {
    // The cache drops the sheet first, and the helper's references keep the frames alive until the
    // release just after.
    kiln::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(plistPath);
    releaseSpriteFrames(plistPath);
}

void SpriteFrameCacheHelper::retainSpriteFrames(const std::string& plistPath) {
    // A path already present is skipped, so loading the same sheet twice adds no second reference.
    if (_retainedFrames.find(plistPath) != _retainedFrames.end()) {
        return;
    }
    kiln::FileUtils* files = kiln::FileUtils::getInstance();
    const kiln::ValueMap dict = files->getValueMapFromFile(files->fullPathForFilename(plistPath));
    // The map entry is created before the format checks, so a plist without a frames map still
    // counts as retained and later retains of it do nothing.
    std::vector<kiln::SpriteFrame*>& frames = _retainedFrames[plistPath];
    auto found = dict.find("frames");
    if (found == dict.end() || found->second.getType() != kiln::Value::Type::MAP) {
        return;
    }
    kiln::SpriteFrameCache* cache = kiln::SpriteFrameCache::getInstance();
    for (const auto& entry : found->second.asValueMap()) {
        // Names missing from the cache are stored as null so the list keeps one slot per plist
        // entry; both release paths skip nulls.
        kiln::SpriteFrame* frame = cache->getSpriteFrameByName(entry.first);
        if (frame) {
            frame->retain();
        }
        frames.push_back(frame);
    }
}

void SpriteFrameCacheHelper::releaseSpriteFrames(const std::string& plistPath) {
    auto found = _retainedFrames.find(plistPath);
    if (found == _retainedFrames.end()) {
        return;
    }
    for (kiln::SpriteFrame* frame : found->second) {
        if (frame) {
            frame->release();
        }
    }
    _retainedFrames.erase(found);
}

} // namespace kilnstudio
