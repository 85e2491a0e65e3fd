#pragma once

#include <string>

#include "extra/filters/filters/Filter.h"

namespace kiln::extension {

// Masks the sprite's own picture with the alpha of a mask image (a file or
// a sprite frame): the two are drawn into a render texture, and once that
// drawing has run the sprite's texture is replaced by the result. Builds
// no program.
class MaskFilter : public Filter {
public:
    MaskFilter() = default;
    static MaskFilter* create();
    static MaskFilter* create(const std::string* maskName);
    static MaskFilter* createWithSpriteFrameName(const std::string* maskName);
    void setParameter(const std::string* maskName);
    void setIsSpriteFrame(bool isSpriteFrame) { _isSpriteFrame = isSpriteFrame; }
    bool isSpriteFrame() const { return _isSpriteFrame; }
    const std::string& getMaskName() const { return _maskName; }
    void initSprite(FilteredSprite* sprite) override;

protected:
    std::string _maskName;
    bool _isSpriteFrame = false;
};

} // namespace kiln::extension
