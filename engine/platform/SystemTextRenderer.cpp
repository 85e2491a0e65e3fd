/*
 * Renders a string into an RGBA bitmap with FreeType. The font comes from the game's own files or
 * from fontconfig. Font names resolve to files (cached in s_resolved), and files to faces (cached
 * in s_faces), all made from one lazily created FT_Library. render converts UTF-8 to UTF-32, wraps
 * it into lines, and sizes a canvas. It then draws an optional stroke pass under the fill pass,
 * blending glyph coverage into premultiplied pixels. shutdown releases every cached object; it is
 * registered to run at exit once fontconfig has started.
 */
#include "platform/SystemTextRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include "core/Log.h"
#include "core/StringUtils.h"
#include "platform/FileUtils.h"

namespace kiln {

namespace {

FT_Library s_library = nullptr;
std::map<std::string, std::string> s_resolved;  // font name -> file
std::map<std::string, FT_Face> s_faces;        // file -> face
// FreeType reads memory faces from the caller's buffer, so the bytes are kept here for as long as
// the face exists.
std::map<std::string, Data> s_faceBytes;       // file -> bytes of faces made from memory

const char* const kFallbackFamilies[] = {"DejaVu Sans", "Liberation Sans"};
// Cleared by shutdown, so a later call starts fontconfig again.
bool s_fontconfigReady = false;

// Fontconfig keeps its configuration until FcFini: let it go at exit too.
void finishAtExit() { SystemTextRenderer::shutdown(); }

// The static flag registers the exit handler only once per process, even when shutdown and a later
// call start fontconfig again.
bool initFontconfig() {
    if (!s_fontconfigReady) {
        if (!FcInit()) {
            log("SystemTextRenderer: fontconfig could not be initialised");
            return false;
        }
        static bool registered = false;
        if (!registered) {
            registered = true;
            std::atexit(finishAtExit);
        }
        s_fontconfigReady = true;
    }
    return true;
}

// Case-insensitive: "Font.TTF" passes.
bool hasFontExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == "ttf" || ext == "otf" || ext == "ttc";
}

// The last path component without its extension.
std::string familyOf(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        base = base.substr(0, dot);
    }
    return base;
}

// Builds a pattern with the family, or with none when the name is empty. It applies the configured
// and default substitutions and returns the best match's file path, or an empty string when
// fontconfig gives none.
std::string fontconfigMatch(const std::string& family) {
    if (!initFontconfig()) {
        return std::string();
    }
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) {
        return std::string();
    }
    if (!family.empty()) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    if (match) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
            file = reinterpret_cast<const char*>(path);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

// Absolute paths are opened by FreeType directly; other names are read through FileUtils and
// opened from memory. Faces without a Unicode charmap are closed. Failures are not cached, so a
// later call tries again.
FT_Face faceFor(const std::string& file) {
    auto it = s_faces.find(file);
    if (it != s_faces.end()) {
        return it->second;
    }
    if (!s_library && FT_Init_FreeType(&s_library) != 0) {
        s_library = nullptr;
        return nullptr;
    }
    FT_Face face = nullptr;
    if (!file.empty() && file[0] == '/') {
        if (FT_New_Face(s_library, file.c_str(), 0, &face) != 0) {
            face = nullptr;
        }
    } else {
        Data bytes = FileUtils::getInstance()->getDataFromFile(file);
        if (!bytes.isNull() && bytes.getSize() > 0) {
            // Stored before the face is made so the buffer's address stays fixed, and erased again
            // if FreeType rejects it.
            Data& kept = s_faceBytes[file];
            kept = std::move(bytes);
            if (FT_New_Memory_Face(s_library, kept.getBytes(), static_cast<FT_Long>(kept.getSize()), 0, &face) != 0) {
                face = nullptr;
                s_faceBytes.erase(file);
            }
        }
    }
    if (face && FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        FT_Done_Face(face);
        face = nullptr;
    }
    if (face) {
        s_faces[file] = face;
    }
    return face;
}

// width x height pixels, 4 bytes each, starting fully transparent.
struct Canvas {
    int width;
    int height;
    std::vector<unsigned char> rgba;

    // Source-over of a coverage bitmap in one colour, premultiplied.
    void blend(const unsigned char* coverage, int w, int h, int pitch, int left, int top, const uint8_t color[3]) {
        for (int y = 0; y < h; ++y) {
            const int py = top + y;
            if (py < 0 || py >= height) {
                continue;
            }
            for (int x = 0; x < w; ++x) {
                const int px = left + x;
                if (px < 0 || px >= width) {
                    continue;
                }
                // Coverage rows are pitch bytes apart. Pixels outside the canvas are clipped one
                // by one.
                const unsigned a = coverage[y * pitch + x];
                if (a == 0) {
                    continue;
                }
                unsigned char* p = &rgba[(static_cast<size_t>(py) * width + px) * 4];
                const unsigned inverse = 255 - a;
                for (int c = 0; c < 3; ++c) {
                    // Example: colour 255 at coverage 128 over an empty pixel gives (32640 + 127)
                    // / 255 = 128 for both colour and alpha.
                    p[c] = static_cast<unsigned char>((color[c] * a + p[c] * inverse + 127) / 255);
                }
                p[3] = static_cast<unsigned char>((255 * a + p[3] * inverse + 127) / 255);
            }
        }
    }
};

struct Line {
    std::u32string text;
    long width = 0;  // pixels
};

// The advance is 26.6 fixed point, so 640 becomes 10 pixels. A glyph that fails to load counts as
// 0.
long advanceOf(FT_Face face, char32_t c) {
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0) {
        return 0;
    }
    return face->glyph->advance.x >> 6;
}

long measure(FT_Face face, const std::u32string& text) {
    long width = 0;
    for (char32_t c : text) {
        width += advanceOf(face, c);
    }
    return width;
}

// Goes through UTF-16, then joins surrogate pairs. Example: D83D DE00 gives 0x10000 + (0x3D << 10)
// + 0x200 = 0x1F600. A lone surrogate is copied as it is.
bool toUTF32(const std::string& utf8, std::u32string& out) {
    std::u16string utf16;
    if (!StringUtils::UTF8ToUTF16(utf8, utf16)) {
        return false;
    }
    out.clear();
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char16_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            out.push_back(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return true;
}

// Space, tab and the ideographic space.
bool isBreakSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

// Greedy word wrapping; a word wider than the box is broken between characters.
std::vector<Line> layoutLines(FT_Face face, const std::u32string& text, long maxWidth) {
    std::vector<Line> lines;
    std::u32string paragraph;
    // With maxWidth <= 0 there is no wrapping: each paragraph becomes one line.
    auto flushParagraph = [&]() {
        if (maxWidth <= 0) {
            lines.push_back({paragraph, measure(face, paragraph)});
            return;
        }
        Line line;
        size_t i = 0;
        bool emitted = false;
        // Each step takes one word and the break spaces after it. The spaces stay on the line
        // until it closes, when trailing ones are removed.
        while (i < paragraph.size()) {
            size_t end = i;
            while (end < paragraph.size() && !isBreakSpace(paragraph[end])) {
                ++end;
            }
            std::u32string word = paragraph.substr(i, end - i);
            std::u32string spaces;
            size_t next = end;
            while (next < paragraph.size() && isBreakSpace(paragraph[next])) {
                spaces.push_back(paragraph[next]);
                ++next;
            }
            const long wordWidth = measure(face, word);
            // A word that doesn't fit starts a new line. Example: maxWidth 100, with 70 pixels
            // used and a 40-pixel word, gives 110 > 100, so the line closes without its trailing
            // spaces.
            if (!line.text.empty() && line.width + wordWidth > maxWidth) {
                while (!line.text.empty() && isBreakSpace(line.text.back())) {
                    line.width -= advanceOf(face, line.text.back());
                    line.text.pop_back();
                }
                lines.push_back(line);
                emitted = true;
                line = Line();
            }
            if (wordWidth > maxWidth) {
                for (char32_t c : word) {
                    const long a = advanceOf(face, c);
                    // A first character wider than the box still goes on a line, since a break
                    // needs a non-empty line.
                    if (!line.text.empty() && line.width + a > maxWidth) {
                        lines.push_back(line);
                        emitted = true;
                        line = Line();
                    }
                    line.text.push_back(c);
                    line.width += a;
                }
            } else {
                line.text += word;
                line.width += wordWidth;
            }
            line.text += spaces;
            line.width += measure(face, spaces);
            i = next;
        }
        while (!line.text.empty() && isBreakSpace(line.text.back())) {
            line.width -= advanceOf(face, line.text.back());
            line.text.pop_back();
        }
        // An empty paragraph still yields one empty line, so blank lines keep their height. A
        // paragraph that broke into lines adds no empty line at its end.
        if (!line.text.empty() || !emitted) {
            lines.push_back(line);
        }
    };
    // Paragraphs split at '\n', and '\r' is dropped.
    for (char32_t c : text) {
        if (c == U'\n') {
            flushParagraph();
            paragraph.clear();
        } else if (c != U'\r') {
            paragraph.push_back(c);
        }
    }
    flushParagraph();
    return lines;
}

// The pen moves by the unstroked advance, so stroked and filled glyphs share positions. bitmap top
// is measured up from the baseline, so rows start at baseline - top.
void drawLine(FT_Face face, FT_Stroker stroker, Canvas& canvas, const Line& line, long penX, long baseline,
              const uint8_t color[3]) {
    for (char32_t c : line.text) {
        const FT_UInt index = FT_Get_Char_Index(face, c);
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) {
            continue;
        }
        const long advance = face->glyph->advance.x >> 6;
        FT_Glyph glyph = nullptr;
        if (FT_Get_Glyph(face->glyph, &glyph) == 0) {
            if (stroker && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                // The stroked glyph replaces the original, which is released.
                FT_Glyph_Stroke(&glyph, stroker, 1);
            }
            if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
                auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
                const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
                if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.buffer && bitmap.pitch > 0) {
                    canvas.blend(bitmap.buffer, static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows),
                                 bitmap.pitch, static_cast<int>(penX + bitmapGlyph->left),
                                 static_cast<int>(baseline - bitmapGlyph->top), color);
                }
            }
            FT_Done_Glyph(glyph);
        }
        penX += advance;
    }
}

} // namespace

// Each name's result is cached, an empty one included. Order: a shipped file with a font
// extension, fontconfig by the name's base, then each fallback family.
std::string SystemTextRenderer::resolveFontFile(const std::string& fontName) {
    auto it = s_resolved.find(fontName);
    if (it != s_resolved.end()) {
        return it->second;
    }
    std::string file;
    // A font file shipped with the game is used as it is.
    if (hasFontExtension(fontName) && FileUtils::getInstance()->isFileExist(fontName)) {
        file = FileUtils::getInstance()->fullPathForFilename(fontName);
    }
    if (file.empty()) {
        file = fontconfigMatch(familyOf(fontName));
    }
    for (const char* family : kFallbackFamilies) {
        if (!file.empty()) {
            break;
        }
        file = fontconfigMatch(family);
    }
    s_resolved[fontName] = file;
    return file;
}

// Faces are closed before their memory buffers and the library are freed.
void SystemTextRenderer::shutdown() {
    for (auto& face : s_faces) {
        FT_Done_Face(face.second);
    }
    s_faces.clear();
    s_faceBytes.clear();
    s_resolved.clear();
    if (s_library) {
        FT_Done_FreeType(s_library);
        s_library = nullptr;
    }
    if (s_fontconfigReady) {
        FcFini();
        s_fontconfigReady = false;
    }
}

// Returns width x height x 4 bytes of premultiplied RGBA, or an empty Data. outWidth and outHeight
// are set only on success.
Data SystemTextRenderer::render(const std::string& text, const Style& style, int& outWidth, int& outHeight) {
    if (text.empty() || style.fontSize <= 0) {
        return Data();
    }
    std::u32string utf32;
    if (!toUTF32(text, utf32)) {
        log("SystemTextRenderer: the text is not UTF-8");
        return Data();
    }
    const std::string file = resolveFontFile(style.fontName);
    FT_Face face = file.empty() ? nullptr : faceFor(file);
    // A resolved file that fails to load falls back to the fallback families directly.
    if (!face) {
        for (const char* family : kFallbackFamilies) {
            face = faceFor(fontconfigMatch(family));
            if (face) {
                break;
            }
        }
    }
    if (!face || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(style.fontSize)) != 0) {
        log("SystemTextRenderer: no font for '%s'", style.fontName.c_str());
        return Data();
    }

    const long constraintWidth = style.width > 0 ? static_cast<long>(style.width) : 0;
    const long constraintHeight = style.height > 0 ? static_cast<long>(style.height) : 0;
    const std::vector<Line> lines = layoutLines(face, utf32, constraintWidth);
    // The size metrics are 26.6 fixed point, and lineHeight is at least 1.
    const long lineHeight = std::max<long>(1, face->size->metrics.height >> 6);
    const long ascender = face->size->metrics.ascender >> 6;
    long measuredWidth = 0;
    for (const Line& line : lines) {
        measuredWidth = std::max(measuredWidth, line.width);
    }
    const long measuredHeight = lineHeight * static_cast<long>(lines.size());

    // The high nibble is vertical (1 top, 3 centre, anything else bottom); the low nibble is
    // horizontal (2 right, 3 centre, anything else left). Vertical offset applies only when the
    // box is taller than the text.
    const int vertical = (style.align >> 4) & 0xf;
    const int horizontal = style.align & 0xf;
    long startY = 0;
    if (constraintHeight > measuredHeight) {
        if (vertical == 3) {
            startY = (constraintHeight - measuredHeight) / 2;
        } else if (vertical != 1) {
            startY = constraintHeight - measuredHeight;
        }
    }
    // A box larger than the text widens the canvas. The stroke margin is added on every side:
    // strokeSize 1.5 gives margin 2, so 4 pixels more each way.
    long width = constraintWidth != 0 && constraintWidth > measuredWidth ? constraintWidth : measuredWidth;
    long height = constraintHeight != 0 && constraintHeight > measuredHeight ? constraintHeight : measuredHeight;
    const long margin = style.stroke ? static_cast<long>(std::ceil(style.strokeSize)) : 0;
    width += 2 * margin;
    height += 2 * margin;
    // Each side is capped at 16384 pixels.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        log("SystemTextRenderer: nothing to draw for a %ldx%ld text", width, height);
        return Data();
    }

    Canvas canvas{static_cast<int>(width), static_cast<int>(height), {}};
    canvas.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    FT_Stroker stroker = nullptr;
    // The radius is in 26.6 units, so strokeSize * 32 is half the stroke. Example: strokeSize 2
    // gives 64, one pixel.
    if (style.stroke && style.strokeSize > 0 && FT_Stroker_New(s_library, &stroker) == 0) {
        // The stroke is centred on the outline: half its width on each side.
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(style.strokeSize * 32), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    }
    const long boxWidth = width - 2 * margin;
    // Pass 0 draws the stroke and pass 1 the fill over it; without a stroker only pass 1 runs.
    for (int pass = stroker ? 0 : 1; pass < 2; ++pass) {
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& line = lines[i];
            long penX = margin;
            if (horizontal == 2) {
                penX += boxWidth - line.width;
            } else if (horizontal == 3) {
                penX += (boxWidth - line.width) / 2;
            }
            // The line's top plus the ascender gives its baseline.
            const long baseline = margin + startY + static_cast<long>(i) * lineHeight + ascender;
            drawLine(face, pass == 0 ? stroker : nullptr, canvas, line, penX, baseline,
                     pass == 0 ? style.strokeColor : style.fill);
        }
    }
    if (stroker) {
        FT_Stroker_Done(stroker);
    }

    Data data;
    // The pixels are copied into a malloc buffer and handed to Data through fastSet.
    auto* bytes = static_cast<unsigned char*>(std::malloc(canvas.rgba.size()));
    if (!bytes) {
        return Data();
    }
    std::memcpy(bytes, canvas.rgba.data(), canvas.rgba.size());
    data.fastSet(bytes, static_cast<ssize_t>(canvas.rgba.size()));
    outWidth = static_cast<int>(width);
    outHeight = static_cast<int>(height);
    return data;
}

} // namespace kiln
