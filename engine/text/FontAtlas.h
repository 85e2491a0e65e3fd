#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/Ref.h"

namespace kiln {

class Font;
class FontFreeType;
class Texture2D;

// Where one letter's image lies in an atlas page and how it sits against the
// pen. Page coordinates and sizes are in points, offsets and advance in pixels.
struct FontLetterDefinition {
    unsigned short charCode = 0;
    float u = 0;
    float v = 0;
    float width = 0;
    float height = 0;
    float offsetX = 0;
    float offsetY = 0;
    int pageIndex = 0;
    bool isValid = false;
    int advanceX = 0;
    int bottomMargin = 0;
};

// The letter images of one font configuration, on one or more 512 x 512
// pages, with one definition per UTF-16 unit. TrueType atlases grow as text
// needs new letters; the others are complete when made.
class FontAtlas : public Ref {
public:
    static const int CacheTextureWidth;
    static const int CacheTextureHeight;
    static const char* CMD_PURGE_FONTATLAS;
    static const char* EVENT_PURGE_TEXTURES;

    explicit FontAtlas(Font& theFont);
    ~FontAtlas() override;

    void addLetterDefinition(const FontLetterDefinition& letterDefinition);
    bool getLetterDefinitionForChar(char16_t letteCharUTF16, FontLetterDefinition& letterDefinition);

    // Renders the letters of the text that have no definition yet (TrueType
    // atlases only: false for the others, which stay as they are).
    bool prepareLetterDefinitions(const std::u16string& utf16String);

    const std::unordered_map<int64_t, Texture2D*>& getTextures() const { return _atlasTextures; }
    void addTexture(Texture2D* texture, int slot);
    Texture2D* getTexture(int slot);
    float getCommonLineHeight() const { return _commonLineHeight; }
    void setCommonLineHeight(float newHeight) { _commonLineHeight = newHeight; }
    const Font* getFont() const { return _font; }
    int getCurrentPage() const { return _currentPage; }
    size_t getLetterCount() const { return _letterDefinitions.size(); }

    // Back to page 0 with no letters (TrueType atlases with two pages or
    // more); then tells the labels, which render their letters again.
    void purgeTexturesAtlas();
    // How many purges have emptied this atlas: a label that laid its letters
    // out under another count must lay them out again before it draws.
    unsigned int getPurgeCount() const { return _purgeCount; }
    // Spelled so by the interface it keeps.
    void relaseTextures();

    void setAntiAliasTexParameters() { _antialiasEnabled = true; }
    void setAliasTexParameters() { _antialiasEnabled = false; }

private:
    // Uploads the rows written since startY of the current page.
    void uploadRows(float startY, int rows);
    // Finishes the current page and starts a zeroed one; false when no
    // texture could be made for it.
    bool startNewPage(float& startY);

    std::unordered_map<int64_t, Texture2D*> _atlasTextures;
    std::unordered_map<char16_t, FontLetterDefinition> _letterDefinitions;
    float _commonLineHeight = 0;
    Font* _font = nullptr;
    FontFreeType* _fontFreeType = nullptr;

    int _currentPage = 0;
    unsigned char* _currentPageData = nullptr;
    int _currentPageDataSize = 0;
    float _currentPageOrigX = 0;
    float _currentPageOrigY = 0;
    float _letterPadding = 0;
    int _fontAscender = 0;
    int _bytesPerPixel = 1;
    bool _antialiasEnabled = true;
    unsigned int _purgeCount = 0;
};

} // namespace kiln
