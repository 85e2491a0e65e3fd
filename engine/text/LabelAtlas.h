#pragma once

#include <string>

#include "scene/AtlasNode.h"
#include "text/LabelProtocol.h"

namespace kiln {

class Texture2D;

// A label of fixed-size glyph cells cut from one image: cell n holds the
// character whose byte value is the first character code plus n (modulo
// 256), row by row. Characters past the last cell take their place but draw
// nothing.
class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    static LabelAtlas* create();
    static LabelAtlas* create(const std::string& text, const std::string& charMapFile, int itemWidth,
                              int itemHeight, int startCharMap);
    // From a character-map property list ("textureFilename", "itemWidth",
    // "itemHeight", "firstChar"); null when the map can't be loaded.
    static LabelAtlas* create(const std::string& text, const std::string& fntFile);

    // Cell sizes are in pixels of the texture. False when the atlas cannot be
    // made (no texture, empty cells).
    bool initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap);
    bool initWithString(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                        int startCharMap);
    // The property-list form; false when the list or its image can't be used.
    bool initWithString(const std::string& text, const std::string& fntFile);

    // Grows the quad capacity as needed, rebuilds the quads and sets the
    // content size to (length x cell width, cell height).
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _string; }

    void updateAtlasValues() override;
    std::string getDescription() const override;

    // The sheet cell of a byte: its distance from the start code, modulo 256
    // (bytes below the first cell wrap around). The start is reduced first:
    // any int may come from a script or a file, and the plain difference
    // overflows at the ends of the int range.
    static constexpr int cellOf(unsigned char byte, int startCharMap) {
        return ((byte - startCharMap % 256) % 256 + 256) % 256;
    }

protected:
    LabelAtlas() = default;
    ~LabelAtlas() override = default;

    void updateColor() override;

    std::string _string;
    int _mapStartChar = 0;
};

} // namespace kiln
