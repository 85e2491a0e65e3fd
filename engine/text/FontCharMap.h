#pragma once

#include <string>

#include "text/Font.h"

namespace kiln {

class Texture2D;

// A character map: an image cut into equal cells holding consecutive
// character codes, row by row from the top left.
class FontCharMap : public Font {
public:
    // From a property list ("textureFilename", "itemWidth", "itemHeight",
    // "firstChar"); autoreleased, or null.
    static FontCharMap* create(const std::string& plistFile);
    // Cell sizes in points. Null when the image can't be loaded or a cell is empty.
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;

    // The character code of the cell `index` cells after the start code.
    // Codes are 16 bits and wrap there, for any int start: counting on in
    // int from a start near its end would overflow.
    static constexpr unsigned short cellCode(int startCharMap, unsigned int index) {
        return static_cast<unsigned short>(static_cast<unsigned int>(startCharMap) + index);
    }

protected:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
        : _texture(texture), _mapStartChar(startCharMap), _itemWidth(itemWidth), _itemHeight(itemHeight) {}

private:
    // Not retained: the texture cache or the caller keeps it until the atlas holds it.
    Texture2D* _texture;
    int _mapStartChar;
    int _itemWidth;
    int _itemHeight;
};

} // namespace kiln
