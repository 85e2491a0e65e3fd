/*
 * Holds one process-wide table of sprite frames keyed by name, filled from property lists that a
 * texture packing tool writes. A list is read into a ValueMap and its texture is found from the
 * metadata or from the list's own name. Each entry under "frames" is then turned into a
 * pixel-based frame by frameFromEntry, according to the format number 0 to 3. Entries are checked
 * for finite values, an untrimmed size in range and a region inside the texture. The names of
 * loaded lists are recorded to skip re-parsing, and removals that drop frames clear that record so
 * a later add can load again. Unused-frame removal works with ScriptCallScope: frames still held
 * by objects awaiting the drain are checked again in an after-drain callback.
 */
#include "scene/SpriteFrameCache.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/BraceForms.h"
#include "core/Log.h"
#include "core/ScriptCallScope.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/SceneServices.h"
#include "scene/SpriteFrame.h"

namespace kiln {

namespace {

// Created lazily by getInstance and freed by destroyInstance.
SpriteFrameCache* s_sharedSpriteFrameCache = nullptr;
// Before the texture cache's (1): the frames let go then release their textures.
constexpr int kAfterDrainOrder = 0;

// Unlike operator[], it never inserts, so it works on const maps, and a missing key yields the
// shared Value::Null.
const Value& valueFor(const ValueMap& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

TextureCache* frameTextureCache() {
    return SceneServices::get()->getTextureCache();
}

// Needed because NaN fails every comparison, so the "< 0" tests in regionFits alone would let it
// through.
bool finite(const Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

// Untrimmed sizes beyond this (on either side) describe no real image.
constexpr double kMaxOriginalSide = 1 << 20;

// The magnitude of a format 0 untrimmed side (its sign carries no meaning),
// read as a double so that no integer can overflow; false when it is out of
// range.
bool readOriginalSide(const Value& value, float* out) {
    // For example, -64 reads as 64, while 2,000,000 exceeds 1 << 20 (1,048,576) and is refused, as
    // is NaN.
    const double side = std::fabs(value.asDouble());
    if (!std::isfinite(side) || side > kMaxOriginalSide) {
        return false;
    }
    *out = static_cast<float>(side);
    return true;
}

// Applied to every format; formats 1 to 3 parse sizes from strings and have no earlier range
// check.
bool originalSizeFits(const Size& size) {
    return std::isfinite(size.width) && std::isfinite(size.height) && std::fabs(size.width) <= kMaxOriginalSide &&
           std::fabs(size.height) <= kMaxOriginalSide;
}

// A region (pixels) that lies inside the texture; a rotated region covers
// its height across and its width down the image.
bool regionFits(const Rect& rect, bool rotated, const Texture2D* texture) {
    if (!finite(rect) || rect.origin.x < 0 || rect.origin.y < 0 || rect.size.width < 0 ||
        rect.size.height < 0) {
        return false;
    }
    // With no texture, or one of zero size, only the finite and non-negative tests apply.
    if (!texture || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) {
        return true;  // nothing to measure against
    }
    // For a texture 128 pixels wide, a rect at x 90 sized 30 by 50 fits unrotated (90 + 30 = 120),
    // but rotated it spans 50 across and 140 exceeds 128.01, so it is refused.
    const float across = rotated ? rect.size.height : rect.size.width;
    const float down = rotated ? rect.size.width : rect.size.height;
    // Packing tools write whole pixels; allow for float noise only.
    const float slack = 0.01f;
    return rect.origin.x + across <= texture->getPixelsWide() + slack &&
           rect.origin.y + down <= texture->getPixelsHigh() + slack;
}

} // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    // If init fails, the object is released and null is returned, and the next call tries again.
    if (!s_sharedSpriteFrameCache) {
        s_sharedSpriteFrameCache = new (std::nothrow) SpriteFrameCache();
        if (s_sharedSpriteFrameCache && !s_sharedSpriteFrameCache->init()) {
            KILN_SAFE_RELEASE_NULL(s_sharedSpriteFrameCache);
        }
    }
    return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance() { KILN_SAFE_RELEASE_NULL(s_sharedSpriteFrameCache); }

SpriteFrameCache::~SpriteFrameCache() {
    // Withdraws any pending removeKeptUnusedSpriteFrames callback so it cannot run on the freed
    // cache.
    ScriptCallScope::cancelAfterDrain(this);
    delete _loadedFileNames;
    _spriteFramesAliases.clear();
    _spriteFrames.clear();
}

// Returns false only when the loaded-names set cannot be allocated.
bool SpriteFrameCache::init() {
    _spriteFrames.reserve(20);
    _spriteFramesAliases.reserve(20);
    delete _loadedFileNames;
    _loadedFileNames = new (std::nothrow) std::unordered_set<std::string>();
    return _loadedFileNames != nullptr;
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    // Matched on the exact string passed in, not on the resolved full path.
    if (_loadedFileNames->count(plist)) {
        return;
    }
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plist);
    ValueMap dict = files->getValueMapFromFile(fullPath);

    std::string texturePath;
    if (dict.count("metadata")) {
        const ValueMap& metadata = valueFor(dict, "metadata").asValueMap();
        texturePath = valueFor(metadata, "textureFileName").asString();
    }
    if (!texturePath.empty()) {
        // Named relative to the list's own folder, and kept inside the resource folders.
        texturePath = files->resolveReferencedName(texturePath, plist);
        if (texturePath.empty()) {
            return;
        }
    } else {
        // Fallback: "sheets/hero.plist" becomes "sheets/hero.png"; a name without a dot just gets
        // ".png" appended.
        texturePath = plist;
        const size_t dot = texturePath.rfind('.');
        if (dot != std::string::npos) {
            texturePath.erase(dot);
        }
        texturePath += ".png";
    }

    Texture2D* texture = frameTextureCache()->addImage(texturePath);
    // The list is not marked loaded here, so a later call tries again.
    if (!texture) {
        log("SpriteFrameCache: can't load texture '%s' of '%s'", texturePath.c_str(), plist.c_str());
        return;
    }
    addSpriteFramesWithDictionary(dict, texture);
    // Marked loaded even when some entries were refused.
    _loadedFileNames->insert(plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    if (_loadedFileNames->count(plist)) {
        return;
    }
    FileUtils* files = FileUtils::getInstance();
    ValueMap dict = files->getValueMapFromFile(files->fullPathForFilename(plist));
    addSpriteFramesWithDictionary(dict, texture);
    _loadedFileNames->insert(plist);
}

// The duplicate-list check happens only in the inner call, after the texture is loaded.
void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist,
                                               const std::string& textureFileName) {
    Texture2D* texture = frameTextureCache()->addImage(textureFileName);
    if (texture) {
        addSpriteFramesWithFile(plist, texture);
    } else {
        log("SpriteFrameCache: can't load texture '%s' of '%s'", textureFileName.c_str(),
            plist.c_str());
    }
}

// Nothing records content-based loads, so adding the same content twice parses it again, though
// existing names are still skipped.
void SpriteFrameCache::addSpriteFramesWithFileContent(const std::string& plistContent,
                                                      Texture2D* texture) {
    ValueMap dict = FileUtils::getInstance()->getValueMapFromData(
        plistContent.data(), static_cast<int>(plistContent.size()));
    addSpriteFramesWithDictionary(dict, texture);
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    return _loadedFileNames->count(plist) != 0;
}

void SpriteFrameCache::addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture) {
    const Value& framesValue = valueFor(dictionary, "frames");
    if (framesValue.getType() != Value::Type::MAP) {
        log("SpriteFrameCache: the list has no \"frames\" dictionary");
        return;
    }
    const ValueMap& frames = framesValue.asValueMap();

    // With no metadata, the list is read as format 0.
    int format = 0;
    if (dictionary.count("metadata")) {
        format = valueFor(valueFor(dictionary, "metadata").asValueMap(), "format").asInt();
    }
    if (format < 0 || format > 3) {
        log("SpriteFrameCache: unsupported list format %d", format);
        return;
    }

    for (const auto& entry : frames) {
        const std::string& name = entry.first;
        // The first frame added under a name stays; replacing it requires removing it first.
        if (_spriteFrames.at(name)) {
            continue;  // a list never replaces a cached frame
        }
        if (entry.second.getType() != Value::Type::MAP) {
            log("SpriteFrameCache: frame '%s' is not a dictionary", name.c_str());
            continue;
        }
        SpriteFrame* frame = frameFromEntry(name, entry.second.asValueMap(), format, texture);
        if (frame) {
            _spriteFrames.insert(name, frame);
        }
    }
}

// Returns null for a refused entry. Format 0 reads numeric keys, format 1 reads brace strings,
// format 2 adds the rotated flag, and format 3 uses other key names and may list aliases. All
// values are in pixels.
SpriteFrame* SpriteFrameCache::frameFromEntry(const std::string& name, const ValueMap& entry,
                                              int format, Texture2D* texture) {
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size originalSize;

    if (format == 0) {
        rect = Rect(valueFor(entry, "x").asFloat(), valueFor(entry, "y").asFloat(),
                    valueFor(entry, "width").asFloat(), valueFor(entry, "height").asFloat());
        offset = Vec2(valueFor(entry, "offsetX").asFloat(), valueFor(entry, "offsetY").asFloat());
        if (!readOriginalSide(valueFor(entry, "originalWidth"), &originalSize.width) ||
            !readOriginalSide(valueFor(entry, "originalHeight"), &originalSize.height)) {
            log("SpriteFrameCache: frame '%s' has an untrimmed size out of range", name.c_str());
            return nullptr;
        }
    } else if (format == 1 || format == 2) {
        rect = RectFromString(valueFor(entry, "frame").asString());
        if (format == 2) {
            rotated = valueFor(entry, "rotated").asBool();
        }
        offset = PointFromString(valueFor(entry, "offset").asString());
        originalSize = SizeFromString(valueFor(entry, "sourceSize").asString());
    } else {
        const Size spriteSize = SizeFromString(valueFor(entry, "spriteSize").asString());
        offset = PointFromString(valueFor(entry, "spriteOffset").asString());
        originalSize = SizeFromString(valueFor(entry, "spriteSourceSize").asString());
        const Rect textureRect = RectFromString(valueFor(entry, "textureRect").asString());
        rotated = valueFor(entry, "textureRotated").asBool();
        // Format 3 takes only the origin from textureRect; the size comes from spriteSize.
        rect = Rect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);

        const Value& aliases = valueFor(entry, "aliases");
        if (aliases.getType() == Value::Type::VECTOR) {
            for (const Value& alias : aliases.asValueVector()) {
                const std::string aliasName = alias.asString();
                if (!aliasName.empty()) {
                    // Each alias maps to the entry's name; a later entry with the same alias
                    // overwrites it.
                    _spriteFramesAliases[aliasName] = Value(name);
                }
            }
        }
    }

    if (!originalSizeFits(originalSize)) {
        log("SpriteFrameCache: frame '%s' has an untrimmed size out of range", name.c_str());
        return nullptr;
    }
    if (!regionFits(rect, rotated, texture)) {
        log("SpriteFrameCache: frame '%s' (%g, %g, %g, %g) lies outside its texture", name.c_str(),
            rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        return nullptr;
    }
    // Pixel values go to the full factory, which derives the point values.
    return SpriteFrame::createWithTexture(texture, rect, rotated, offset, originalSize);
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& frameName) {
    _spriteFrames.insert(frameName, frame);
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) {
    // A direct name wins over an alias of the same spelling.
    if (SpriteFrame* frame = _spriteFrames.at(name)) {
        return frame;
    }
    const std::string key = valueFor(_spriteFramesAliases, name).asString();
    return key.empty() ? nullptr : _spriteFrames.at(key);
}

void SpriteFrameCache::removeSpriteFrames() {
    _spriteFrames.clear();
    _spriteFramesAliases.clear();
    _loadedFileNames->clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    // Inside a script call the sprites it let go wait for the frame's end and
    // still hold their frames: those are looked at again once the drain has
    // freed them (see TextureCache::removeUnusedTextures).
    const bool objectsWait = ScriptCallScope::active() && ScriptCallScope::pending() > 0;
    std::vector<std::string> unused;
    for (const auto& entry : _spriteFrames) {
        // A count of 1 means the cache's own reference is the only one.
        if (entry.second->getReferenceCount() == 1) {
            unused.push_back(entry.first);
        } else if (objectsWait) {
            // The frame's _ID is recorded so the callback can tell whether the same object still
            // sits under that name.
            _keptForDrain[entry.first] = entry.second->_ID;
        }
    }
    _spriteFrames.erase(unused);
    if (!unused.empty()) {
        // Clears the whole record, since a list may now be missing frames; a later add reloads any
        // list and skips names still cached.
        _loadedFileNames->clear();
    }
    if (objectsWait && !_keptForDrain.empty()) {
        ScriptCallScope::runAfterDrain(this, &SpriteFrameCache::removeKeptUnusedSpriteFrames, kAfterDrainOrder);
    }
}

// Static so it can be handed to ScriptCallScope with the cache passed as a void pointer.
void SpriteFrameCache::removeKeptUnusedSpriteFrames(void* cache) {
    auto* self = static_cast<SpriteFrameCache*>(cache);
    std::vector<std::string> unused;
    for (const auto& kept : self->_keptForDrain) {
        SpriteFrame* frame = self->_spriteFrames.at(kept.first);
        // An _ID mismatch means the name now holds a different frame, which is left alone.
        if (frame && frame->_ID == kept.second && frame->getReferenceCount() == 1) {
            unused.push_back(kept.first);
        }
    }
    // Emptied even for frames that are still in use, so it never carries entries into a later
    // removal.
    self->_keptForDrain.clear();
    self->_spriteFrames.erase(unused);
    if (!unused.empty()) {
        self->_loadedFileNames->clear();
    }
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    if (name.empty()) {
        return;
    }
    const std::string key = valueFor(_spriteFramesAliases, name).asString();
    if (!key.empty()) {
        _spriteFrames.erase(key);
        _spriteFramesAliases.erase(key);
    } else {
        _spriteFrames.erase(name);
    }
    _loadedFileNames->clear();
}

// Removes only the frames the list names and leaves aliases untouched; an unreadable or empty list
// changes nothing.
void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    ValueMap dict = files->getValueMapFromFile(files->fullPathForFilename(plist));
    if (dict.empty()) {
        return;
    }
    removeSpriteFramesFromDictionary(dict);
    _loadedFileNames->erase(plist);
}

void SpriteFrameCache::removeSpriteFramesFromFileContent(const std::string& plistContent) {
    ValueMap dict = FileUtils::getInstance()->getValueMapFromData(
        plistContent.data(), static_cast<int>(plistContent.size()));
    if (!dict.empty()) {
        removeSpriteFramesFromDictionary(dict);
    }
}

void SpriteFrameCache::removeSpriteFramesFromDictionary(ValueMap& dictionary) {
    const ValueMap& frames = valueFor(dictionary, "frames").asValueMap();
    std::vector<std::string> keys;
    for (const auto& entry : frames) {
        if (_spriteFrames.at(entry.first)) {
            keys.push_back(entry.first);
        }
    }
    // Frames named in the dictionary but absent from the cache were already filtered out above.
    _spriteFrames.erase(keys);
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture) {
    std::vector<std::string> keys;
    for (const auto& entry : _spriteFrames) {
        // For a frame that holds only a filename, getTexture loads that image through the texture
        // cache before comparing.
        if (entry.second->getTexture() == texture) {
            keys.push_back(entry.first);
        }
    }
    _spriteFrames.erase(keys);
}

} // namespace kiln
