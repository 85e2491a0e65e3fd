/*
 * Stores the built-in glyph texts and each font's choice of glyph collection. A custom text is
 * copied into a buffer the font owns, which every later call to setCurrentGlyphCollection and the
 * destructor free, so the caller keeps ownership of the string it passed.
 */
#include "text/Font.h"

#include <cstring>
#include <new>

namespace kiln {

// The text used for GlyphCollection::ASCII; like the NEHE text below, it ends with a space.
const char* Font::_glyphASCII =
    "\"!#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"
    "\xc2\xa1\xc2\xa2\xc2\xa3\xc2\xa4\xc2\xa5\xc2\xa6\xc2\xa7\xc2\xa8\xc2\xa9\xc2\xaa\xc2\xab\xc2\xac"
    "\xc2\xad\xc2\xae\xc2\xaf\xc2\xb0\xc2\xb1\xc2\xb2\xc2\xb3\xc2\xb4\xc2\xb5\xc2\xb6\xc2\xb7\xc2\xb8"
    "\xc2\xb9\xc2\xba\xc2\xbb\xc2\xbc\xc2\xbd\xc2\xbe\xc2\xbf\xc3\x80\xc3\x81\xc3\x82\xc3\x83\xc3\x84"
    "\xc3\x85\xc3\x86\xc3\x87\xc3\x88\xc3\x89\xc3\x8a\xc3\x8b\xc3\x8c\xc3\x8d\xc3\x8e\xc3\x8f\xc3\x90"
    "\xc3\x91\xc3\x92\xc3\x93\xc3\x94\xc3\x95\xc3\x96\xc3\x97\xc3\x98\xc3\x99\xc3\x9a\xc3\x9b\xc3\x9c"
    "\xc3\x9d\xc3\x9e\xc3\x9f\xc3\xa0\xc3\xa1\xc3\xa2\xc3\xa3\xc3\xa4\xc3\xa5\xc3\xa6\xc3\xa7\xc3\xa8"
    "\xc3\xa9\xc3\xaa\xc3\xab\xc3\xac\xc3\xad\xc3\xae\xc3\xaf\xc3\xb0\xc3\xb1\xc3\xb2\xc3\xb3\xc3\xb4"
    "\xc3\xb5\xc3\xb6\xc3\xb7\xc3\xb8\xc3\xb9\xc3\xba\xc3\xbb\xc3\xbc\xc3\xbd\xc3\xbe ";

// The text used for GlyphCollection::NEHE: the printable ASCII characters from '!' to '~', then a
// space.
const char* Font::_glyphNEHE =
    "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~ ";

Font::~Font() { delete[] _customGlyphs; }

// A stored custom text wins over the kind; setCurrentGlyphCollection stores one only for kinds
// other than NEHE and ASCII, so the two always agree.
const char* Font::getCurrentGlyphCollection() const {
    if (_customGlyphs) {
        return _customGlyphs;
    }
    switch (_usedGlyphs) {
    case GlyphCollection::ASCII:
        return _glyphASCII;
    case GlyphCollection::NEHE:
        return _glyphNEHE;
    default:
        return nullptr;
    }
}

void Font::setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs) {
    // Any earlier copy is freed first, so switching to NEHE or ASCII also drops a custom text.
    delete[] _customGlyphs;
    _customGlyphs = nullptr;
    if (glyphs != GlyphCollection::NEHE && glyphs != GlyphCollection::ASCII && customGlyphs) {
        const size_t length = std::strlen(customGlyphs);
        // Two zero bytes end the copy, so it also reads as an empty UTF-16 tail.
        _customGlyphs = new (std::nothrow) char[length + 2];
        if (_customGlyphs) {
            std::memcpy(_customGlyphs, customGlyphs, length);
            _customGlyphs[length] = 0;
            _customGlyphs[length + 1] = 0;
        }
    }
    // The kind is stored even when the copy failed, in which case getCurrentGlyphCollection
    // returns null for it.
    _usedGlyphs = glyphs;
}

} // namespace kiln
