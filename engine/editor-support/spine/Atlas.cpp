/*
 * Parses a text atlas into a list of pages and a list of regions held by an spAtlas. Lines is a
 * cursor that hands out trimmed lines and splits "key: a, b" values. spAtlas_create walks the
 * text, taking a blank line as the end of a page; the next line names a new page, followed by its
 * size, format, filter and repeat lines. Every other name line is a region on the current page,
 * followed by its fields. Each page and region is linked into the atlas before its fields are
 * read, so spAtlas_dispose also frees a partly read one when a line is missing.
 */
#include "editor-support/spine/Atlas.h"

#include <climits>
#include <cstring>
#include <string>

#include "editor-support/spine/Extension.h"
#include "platform/FileUtils.h"

namespace spine {

namespace {

// The position of the matching name is what is stored as page->format, and likewise for the
// filters below, so the order of these names matters.
const char* const kFormatNames[] = {"Alpha",  "Intensity", "LuminanceAlpha", "RGB565",
                                    "RGBA4444", "RGB888",  "RGBA8888"};
const char* const kFilterNames[] = {"Nearest",
                                    "Linear",
                                    "MipMap",
                                    "MipMapNearestNearest",
                                    "MipMapLinearNearest",
                                    "MipMapNearestLinear",
                                    "MipMapLinearLinear"};

// A piece of the atlas text, not zero-terminated.
struct Str {
    const char* begin = nullptr;
    const char* end = nullptr;
    size_t size() const { return static_cast<size_t>(end - begin); }
};

// The C-locale whitespace set, tested by value.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void trim(Str* s) {
    while (s->begin < s->end && isSpace(*s->begin)) {
        ++s->begin;
    }
    while (s->end > s->begin && isSpace(s->end[-1])) {
        --s->end;
    }
}

// The cursor over the text; each atlas has its own.
struct Lines {
    const char* next;
    const char* end;

    // Hands out the text up to the next '\n', or the rest of the text when there is none, trimmed
    // so that a '\r' from CRLF text goes too. Returns false only at the end of the text; a blank
    // line gives an empty Str.
    bool read(Str* line) {
        if (next >= end) {
            return false;
        }
        line->begin = next;
        const char* feed = static_cast<const char*>(std::memchr(next, '\n', static_cast<size_t>(end - next)));
        line->end = feed ? feed : end;
        next = feed ? feed + 1 : end;
        trim(line);
        return true;
    }

    // The trimmed text after the line's first colon; false without a colon.
    bool value(Str* out) {
        Str line;
        if (!read(&line)) {
            return false;
        }
        const char* colon = static_cast<const char*>(std::memchr(line.begin, ':', line.size()));
        if (!colon) {
            return false;
        }
        out->begin = colon + 1;
        out->end = line.end;
        trim(out);
        return true;
    }

    // Up to four comma-separated values after the colon (the fourth takes the
    // rest of the line); the count, 0 without a colon.
    int tuple(Str out[4]) {
        Str rest;
        if (!value(&rest)) {
            return 0;
        }
        int i = 0;
        // For example, "split: 1, 2, 3, 4, 5" gives "1", "2", "3" and "4, 5" with count 4. "size:
        // 64,32" gives count 2, with the third and fourth left empty.
        for (; i < 3; ++i) {
            const char* comma = static_cast<const char*>(std::memchr(rest.begin, ',', rest.size()));
            if (!comma) {
                break;
            }
            out[i].begin = rest.begin;
            out[i].end = comma;
            trim(&out[i]);
            rest.begin = comma + 1;
        }
        out[i] = rest;
        trim(&out[i]);
        for (int j = i + 1; j < 4; ++j) {
            out[j] = Str{};
        }
        return i + 1;
    }
};

// Base-10 integer from the start of the value, clamped to the int range.
int toInt(const Str& s) {
    const char* p = s.begin;
    while (p < s.end && isSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (p < s.end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    for (; p < s.end && *p >= '0' && *p <= '9'; ++p) {
        // Digits stop being added once value passes INT_MAX + 1, so a long run of digits cannot
        // overflow long long. INT_MAX + 1 stays reachable so that "-2147483648" gives INT_MIN
        // exactly. Parsing stops at the first non-digit: "12px" gives 12 and an empty value gives
        // 0.
        if (value <= static_cast<long long>(INT_MAX) + 1) {
            value = value * 10 + (*p - '0');
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

// The value matches the word when it is the word's beginning (so an empty
// value matches every word).
bool matches(const Str& value, const char* word) {
    const size_t length = std::strlen(word);
    return value.size() == 0 || (value.size() <= length && std::memcmp(value.begin, word, value.size()) == 0);
}

bool equals(const Str& value, const char* word) {
    return value.size() == std::strlen(word) && (value.size() == 0 || std::memcmp(value.begin, word, value.size()) == 0);
}

// Searched from the last name to the first.
int indexOf(const char* const* names, int count, const Str& value) {
    // With prefix matching, several names can match; the search from the end takes the last. For
    // example, "RGB" matches RGB565, RGB888, RGBA4444 and RGBA8888, and gives 6. An empty value
    // gives the last index, and -1 comes only when nothing matches.
    for (int i = count - 1; i >= 0; --i) {
        if (matches(value, names[i])) {
            return i;
        }
    }
    return -1;
}

char* copy(const Str& s) { return _spCopyTextRange(s.begin, s.size(), __FILE__, __LINE__); }

// Sums of two values read from the file go in 64 bits: both may be near the
// ends of the int range.
float ratio(long long value, int size) {
    // A zero page size gives 0 instead of dividing by zero.
    return size != 0 ? static_cast<float>(value) / static_cast<float>(size) : 0.0f;
}

bool readPage(Lines& lines, spAtlasPage* page) {
    Str tuple[4];
    // The first line is either a two-value size line or the format line. A two-value line is taken
    // as the size, and the format line comes after it.
    int count = lines.tuple(tuple);
    if (count == 0) {
        return false;
    }
    if (count == 2) {
        page->width = toInt(tuple[0]);
        page->height = toInt(tuple[1]);
        if (lines.tuple(tuple) == 0) {
            return false;
        }
    }
    page->format = indexOf(kFormatNames, 7, tuple[0]);

    if (lines.tuple(tuple) == 0) {
        return false;
    }
    // The minifying filter comes from the first value and the magnifying filter from the second.
    page->minFilter = indexOf(kFilterNames, 7, tuple[0]);
    page->magFilter = indexOf(kFilterNames, 7, tuple[1]);

    Str repeat;
    if (!lines.value(&repeat)) {
        return false;
    }
    page->uWrap = page->vWrap = SP_ATLAS_WRAP_NONE;
    // "none", or any prefix of it including an empty value, leaves both axes unwrapped. "x"
    // repeats u and clamps v, "y" does the reverse, and any other value, such as "xy", repeats
    // both.
    if (!matches(repeat, "none")) {
        const bool x = equals(repeat, "x");
        const bool y = equals(repeat, "y");
        page->uWrap = y ? SP_ATLAS_CLAMP_TO_EDGE : SP_ATLAS_REPEAT;
        page->vWrap = x ? SP_ATLAS_CLAMP_TO_EDGE : SP_ATLAS_REPEAT;
    }
    return true;
}

bool readRegion(Lines& lines, spAtlasRegion* region) {
    Str value;
    Str tuple[4];
    if (!lines.value(&value)) {
        return false;
    }
    // Any prefix of "true", including "t" or an empty value, marks the region as rotated.
    region->rotate = matches(value, "true");

    // The xy and size lines must each hold exactly two values, or the region fails.
    if (lines.tuple(tuple) != 2) {
        return false;
    }
    region->x = toInt(tuple[0]);
    region->y = toInt(tuple[1]);
    if (lines.tuple(tuple) != 2) {
        return false;
    }
    region->width = toInt(tuple[0]);
    region->height = toInt(tuple[1]);

    const int pageWidth = region->page->width;
    const int pageHeight = region->page->height;
    region->u = ratio(region->x, pageWidth);
    region->v = ratio(region->y, pageHeight);
    // A rotated region lies on its side in the page, so its width and height run along the other
    // axes. For example, x 10, y 20, width 30 and height 40 on a 100 by 100 page give u 0.1, v
    // 0.2, u2 0.5 and v2 0.5.
    if (region->rotate) {
        region->u2 = ratio(static_cast<long long>(region->x) + region->height, pageWidth);
        region->v2 = ratio(static_cast<long long>(region->y) + region->width, pageHeight);
    } else {
        region->u2 = ratio(static_cast<long long>(region->x) + region->width, pageWidth);
        region->v2 = ratio(static_cast<long long>(region->y) + region->height, pageHeight);
    }

    // Optional split and pad lines of four values each follow; pads are only looked for after
    // splits. The first line with fewer than four values is taken as the orig line.
    int count = lines.tuple(tuple);
    if (count == 0) {
        return false;
    }
    if (count == 4) {
        region->splits = SP_CALLOC(int, 4);
        for (int i = 0; i < 4; ++i) {
            region->splits[i] = toInt(tuple[i]);
        }
        count = lines.tuple(tuple);
        if (count == 0) {
            return false;
        }
        if (count == 4) {
            region->pads = SP_CALLOC(int, 4);
            for (int i = 0; i < 4; ++i) {
                region->pads[i] = toInt(tuple[i]);
            }
            if (lines.tuple(tuple) == 0) {
                return false;
            }
        }
    }
    // This reads the line that ended the optional split and pad lines.
    region->origWidth = toInt(tuple[0]);
    region->origHeight = toInt(tuple[1]);

    // An offset line without a colon leaves the offsets at 0.
    if (lines.tuple(tuple) != 0) {
        region->offsetX = toInt(tuple[0]);
        region->offsetY = toInt(tuple[1]);
    }

    // The index line is required, and without it the region fails.
    if (!lines.value(&value)) {
        return false;
    }
    region->index = toInt(value);
    return true;
}

} // namespace

spAtlas* spAtlas_create(const char* text, int length, const char* folder, void* rendererObject) {
    spAtlas* atlas = SP_NEW(spAtlas);
    atlas->rendererObject = rendererObject;
    // Null or empty text gives an atlas with no pages or regions, not null.
    if (!text || length <= 0) {
        return atlas;
    }
    // A file name in the folder, for the resolver, which takes its folder part.
    std::string inFolder = folder ? folder : "";
    // A trailing backslash becomes a slash, and a missing separator is added: "data" becomes
    // "data/atlas", and an empty folder gives just "atlas".
    if (!inFolder.empty() && inFolder.back() == '\\') {
        inFolder.back() = '/';
    } else if (!inFolder.empty() && inFolder.back() != '/') {
        inFolder += '/';
    }
    inFolder += "atlas";

    Lines lines{text, text + length};
    spAtlasPage* page = nullptr;
    spAtlasPage* lastPage = nullptr;
    spAtlasRegion* lastRegion = nullptr;
    Str line;
    while (lines.read(&line)) {
        // A blank line ends the current page, so the next non-blank line names a new one.
        if (line.size() == 0) {
            page = nullptr;
            continue;
        }
        // The first non-blank line always starts a page, so every region has a page.
        if (!page) {
            char* name = copy(line);
            page = spAtlasPage_create(atlas, name);
            // spAtlasPage_create copies the name, so the temporary copy is freed here.
            SP_FREE(name);
            if (lastPage) {
                lastPage->next = page;
            } else {
                atlas->pages = page;
            }
            lastPage = page;
            // A missing page line aborts the parse. The page is already linked, so spAtlas_dispose
            // frees it with everything read before it, and the caller gets null.
            if (!readPage(lines, page)) {
                spAtlas_dispose(atlas);
                return nullptr;
            }
            // The page image is named relative to the atlas's folder and must
            // stay inside the resource folders; a refused one is not loaded
            // (the page keeps the size its size line gave).
            const std::string path =
                kiln::FileUtils::getInstance()->resolveReferencedName(page->name, inFolder);
            if (!path.empty()) {
                _spAtlasPage_createTexture(page, path.c_str());
            }
        } else {
            spAtlasRegion* region = spAtlasRegion_create();
            region->name = copy(line);
            region->page = page;
            if (lastRegion) {
                lastRegion->next = region;
            } else {
                atlas->regions = region;
            }
            lastRegion = region;
            // A missing region line aborts the parse in the same way, freeing the linked region.
            if (!readRegion(lines, region)) {
                spAtlas_dispose(atlas);
                return nullptr;
            }
        }
    }
    return atlas;
}

spAtlas* spAtlas_createFromFile(const char* path, void* rendererObject) {
    // The folder is everything before the last slash of either kind; a path
    // whose only slash leads keeps it.
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* last = slash;
    if (backslash && (!last || backslash > last)) {
        last = backslash;
    }
    // For example, "/a.atlas" gives the folder "/", "dir\sub/a.atlas" gives "dir\sub", and
    // "a.atlas" gives an empty folder.
    if (last == path) {
        ++last;
    }
    const size_t folderLength = last ? static_cast<size_t>(last - path) : 0;
    char* folder = _spCopyTextRange(path, folderLength, __FILE__, __LINE__);

    int length = 0;
    char* text = _spUtil_readFile(path, &length);
    spAtlas* atlas = nullptr;
    // A file that cannot be read gives null.
    if (text) {
        atlas = spAtlas_create(text, length, folder, rendererObject);
    }
    SP_FREE(text);
    SP_FREE(folder);
    return atlas;
}

void spAtlas_dispose(spAtlas* atlas) {
    if (!atlas) {
        return;
    }
    spAtlasPage* page = atlas->pages;
    while (page) {
        spAtlasPage* next = page->next;
        spAtlasPage_dispose(page);
        page = next;
    }
    spAtlasRegion* region = atlas->regions;
    while (region) {
        spAtlasRegion* next = region->next;
        spAtlasRegion_dispose(region);
        region = next;
    }
    SP_FREE(atlas);
}

spAtlasRegion* spAtlas_findRegion(const spAtlas* atlas, const char* name) {
    if (!atlas || !name) {
        return nullptr;
    }
    // Answers the first region in file order with exactly that name; later regions with the same
    // name are never found.
    for (spAtlasRegion* region = atlas->regions; region; region = region->next) {
        if (std::strcmp(region->name, name) == 0) {
            return region;
        }
    }
    return nullptr;
}

spAtlasPage* spAtlasPage_create(spAtlas* atlas, const char* name) {
    spAtlasPage* page = SP_NEW(spAtlasPage);
    page->atlas = atlas;
    page->name = SP_COPY_TEXT(name);
    return page;
}

void spAtlasPage_dispose(spAtlasPage* page) {
    // The page's texture is released through the texture hook before its name is freed.
    _spAtlasPage_disposeTexture(page);
    SP_FREE(page->name);
    SP_FREE(page);
}

spAtlasRegion* spAtlasRegion_create() { return SP_NEW(spAtlasRegion); }

void spAtlasRegion_dispose(spAtlasRegion* region) {
    SP_FREE(region->name);
    // splits and pads were allocated only when their lines were present.
    SP_FREE(region->splits);
    SP_FREE(region->pads);
    SP_FREE(region);
}

} // namespace spine
