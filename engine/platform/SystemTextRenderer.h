#pragma once

#include <cstdint>
#include <string>

#include "core/Data.h"

namespace kiln {

// Renders text with system fonts into premultiplied RGBA bitmaps: the back
// end of Device::getTextureDataForText. Font names resolve through
// fontconfig (DejaVu and Liberation are the fallback); a name that is a font
// file the file utilities can find is used as that file. Main thread only.
class SystemTextRenderer {
public:
    struct Style {
        std::string fontName;
        int fontSize = 0;         // pixels
        float width = 0;          // layout box; 0 = the text's own extent
        float height = 0;
        uint8_t fill[3] = {255, 255, 255};
        bool stroke = false;
        uint8_t strokeColor[3] = {0, 0, 0};
        float strokeSize = 0;
        int align = 0x11;  // high digit vertical (1 top, 2 bottom, 3 centre), low horizontal (1 left, 2 right, 3 centre)
    };

    // Empty data on failure (no text, no font, nothing to draw).
    static Data render(const std::string& text, const Style& style, int& width, int& height);
    // The font file the name resolves to, or empty.
    static std::string resolveFontFile(const std::string& fontName);
    // Lets the faces and the font library go (a later render loads them again).
    static void shutdown();
};

} // namespace kiln
