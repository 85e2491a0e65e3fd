#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/Map.h"
#include "core/Ref.h"
#include "core/Value.h"

namespace kiln {

class SpriteFrame;
class Texture2D;

// The process-wide registry of sprite frames by name. Loads texture-atlas
// property lists (formats 0 to 3), keeps frame-name aliases and remembers
// which lists it has loaded by name.
class SpriteFrameCache : public Ref {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    ~SpriteFrameCache() override;

    bool init();

    // The texture is named by the list's metadata, or is the list's name
    // with ".png" in place of its extension.
    void addSpriteFramesWithFile(const std::string& plist);
    void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    void addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture);
    void addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    // Replaces (and releases) a frame already stored under the name.
    void addSpriteFrame(SpriteFrame* frame, const std::string& frameName);
    // Looks the name up, then as an alias; null when neither is known.
    SpriteFrame* getSpriteFrameByName(const std::string& name);
    SpriteFrame* spriteFrameByName(const std::string& name) { return getSpriteFrameByName(name); }

    void removeSpriteFrames();
    void removeUnusedSpriteFrames();
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromFileContent(const std::string& plistContent);
    void removeSpriteFramesFromTexture(Texture2D* texture);

    ssize_t getSpriteFrameCount() const { return _spriteFrames.size(); }

protected:
    SpriteFrameCache() = default;

    void removeSpriteFramesFromDictionary(ValueMap& dictionary);
    // Builds one frame of a list entry; null (with a log line) when the entry
    // cannot describe a region of the texture.
    SpriteFrame* frameFromEntry(const std::string& name, const ValueMap& entry, int format,
                                Texture2D* texture);

    // The purge repeated after the frame-end drain: removes the kept frames
    // that nothing but the cache holds now.
    static void removeKeptUnusedSpriteFrames(void* cache);

    Map<std::string, SpriteFrame*> _spriteFrames;
    ValueMap _spriteFramesAliases;
    std::unordered_set<std::string>* _loadedFileNames = nullptr;
    // Name and object id of each frame a removeUnusedSpriteFrames inside a
    // script call kept (the id tells a frame stored again under the name apart).
    std::unordered_map<std::string, unsigned int> _keptForDrain;
};

} // namespace kiln
