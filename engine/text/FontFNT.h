#pragma once

#include <string>

#include "core/math/Vec2.h"
#include "text/Font.h"

namespace kiln {

class BMFontConfiguration;

// A bitmap font: the letters of one parsed description over its page image.
class FontFNT : public Font {
public:
    // Autoreleased; null when the description or its page image can't be loaded.
    static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    // Drops every cached description (fonts keep the ones they use).
    static void purgeCachedData();

    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;
    int getHorizontalKerningForChars(unsigned short firstChar, unsigned short secondChar) const;

    const BMFontConfiguration* getConfiguration() const { return _configuration; }

protected:
    FontFNT(BMFontConfiguration* theContfig, const Vec2& imageOffset);
    ~FontFNT() override;

private:
    BMFontConfiguration* _configuration;
    Vec2 _imageOffset;
};

} // namespace kiln
