#pragma once

#include <map>
#include <string>
#include <vector>

namespace kiln {
class SpriteFrame;
}

namespace kilnstudio {

// Loads armature sprite sheets into the sprite frame cache and keeps each
// sheet's frames retained until the sheet is removed again.
class SpriteFrameCacheHelper {
public:
    static SpriteFrameCacheHelper* getInstance();
    // Deletes the helper, releasing every frame it still holds.
    static void purge();

    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath);
    void removeSpriteFrameFromFile(const std::string& plistPath);
    // Retains the frames a sheet lists, once per sheet.
    void retainSpriteFrames(const std::string& plistPath);
    void releaseSpriteFrames(const std::string& plistPath);

private:
    SpriteFrameCacheHelper() = default;
    ~SpriteFrameCacheHelper();

    std::map<std::string, std::vector<kiln::SpriteFrame*>> _retainedFrames;

    static SpriteFrameCacheHelper* _spriteFrameCacheHelper;
};

} // namespace kilnstudio
