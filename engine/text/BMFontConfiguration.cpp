/*
 * Turns bitmap-font description files into glyph rectangles, offsets, advances, kerning amounts,
 * padding, line height and an atlas image name. parseData picks the form by the leading "BMF"
 * marker: the binary reader walks typed, length-prefixed blocks, and the text reader classifies
 * each line by its prefix and scans "key=value" tokens. Both readers feed the same addFontDef,
 * addKerning and setImageFileName, so lookups see the same tables whichever form was read.
 * FNTConfigLoadFile keeps one retained configuration per file name until FNTConfigRemoveCache or
 * program exit.
 */
#include "text/BMFontConfiguration.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Data.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "platform/FileUtils.h"

namespace kiln {

namespace {

// Holds one reference to each cached configuration, given back at exit too.
struct ConfigurationCache {
    // Keyed by the file name exactly as passed to FNTConfigLoadFile, so two spellings of one path
    // load and cache twice.
    std::map<std::string, BMFontConfiguration*> entries;
    ~ConfigurationCache() {
        for (auto& entry : entries) {
            entry.second->release();
        }
    }
};

std::map<std::string, BMFontConfiguration*>& configurationCache() {
    // A function-local static, so the map exists on first use and its destructor gives back the
    // cache's references at exit.
    static ConfigurationCache cache;
    return cache.entries;
}

// The token of a line that starts at its key ("x=") and ends at the next
// space; empty when the line has no such key.
std::string keyToken(const std::string& line, const char* key) {
    // Takes the key's first occurrence anywhere in the line. The token runs to the next space, so
    // "x=12 y=4" yields "x=12".
    const size_t start = line.find(key);
    if (start == std::string::npos) {
        return std::string();
    }
    const size_t end = line.find(' ', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

template <class T>
bool scanKey(const std::string& line, const char* key, const char* format, T* out) {
    const std::string token = keyToken(line, key);
    // Succeeds only when exactly one value was converted; on failure the value at out may be left
    // as it was.
    return !token.empty() && std::sscanf(token.c_str(), format, out) == 1;
}

bool startsWith(const std::string& line, const char* prefix) {
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

// Little-endian reads: bytes 0x34 0x12 give 0x1234; s16 reinterprets the same bits, so 0xFF 0xFF
// gives -1.
uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int16_t s16(const unsigned char* p) { return static_cast<int16_t>(u16(p)); }
uint32_t u32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

// A hit returns the cached object without a new reference. A miss keeps one extra reference in the
// cache, and a failed create caches nothing, so the next call tries again.
BMFontConfiguration* FNTConfigLoadFile(const std::string& fntFile) {
    auto& cache = configurationCache();
    auto it = cache.find(fntFile);
    if (it != cache.end()) {
        return it->second;
    }
    BMFontConfiguration* configuration = BMFontConfiguration::create(fntFile);
    if (configuration) {
        configuration->retain();
        cache[fntFile] = configuration;
    }
    return configuration;
}

// Releases the cache's references and empties it; objects still retained elsewhere stay alive.
void FNTConfigRemoveCache() {
    auto& cache = configurationCache();
    for (auto& entry : cache) {
        entry.second->release();
    }
    cache.clear();
}

BMFontConfiguration* BMFontConfiguration::create(const std::string& FNTfile) {
    return createAutoreleased(new (std::nothrow) BMFontConfiguration(), [&](BMFontConfiguration* configuration) {
        return configuration->initWithFNTfile(FNTfile);
    });
}

BMFontConfiguration* BMFontConfiguration::createWithData(const unsigned char* data, size_t size,
                                                         const std::string& fntFile) {
    return createAutoreleased(new (std::nothrow) BMFontConfiguration(), [&](BMFontConfiguration* configuration) {
        return configuration->parseData(data, size, fntFile);
    });
}

BMFontConfiguration::BMFontConfiguration() = default;

BMFontConfiguration::~BMFontConfiguration() { delete _characterSet; }

bool BMFontConfiguration::initWithFNTfile(const std::string& FNTfile) {
    FileUtils* files = FileUtils::getInstance();
    const Data data = files->getDataFromFile(files->fullPathForFilename(FNTfile));
    // An unreadable or empty file fails here with a log line instead of reaching parseData.
    if (data.isNull() || data.getSize() <= 0) {
        log("BMFontConfiguration: can't read the bitmap font file '%s'", FNTfile.c_str());
        return false;
    }
    return parseData(data.getBytes(), static_cast<size_t>(data.getSize()), FNTfile);
}

bool BMFontConfiguration::parseData(const unsigned char* data, size_t size, const std::string& fntFile) {
    if (!data || size == 0) {
        return false;
    }
    // The character set is rebuilt on every parse; each added definition inserts its id.
    delete _characterSet;
    _characterSet = new (std::nothrow) std::set<unsigned int>();
    if (!_characterSet) {
        return false;
    }
    // Anything shorter than three bytes, or without the marker, is read as text.
    if (size >= 3 && std::memcmp(data, "BMF", 3) == 0) {
        parseBinaryData(data, size, fntFile);
    } else {
        parseTextData(std::string(reinterpret_cast<const char*>(data), size), fntFile);
    }
    // Answers true even when no line or block was understood; only missing input or a failed
    // allocation fails.
    return true;
}

std::string BMFontConfiguration::getDescription() const {
    return StringUtils::format("<BMFontConfiguration | Glphys:%d Kernings:%d | Image = %s>",
                               static_cast<int>(_fontDefs.size()), static_cast<int>(_kerning.size()),
                               _atlasName.c_str());
}

const BMFontDef* BMFontConfiguration::findFontDef(unsigned int charID) const {
    auto it = _fontDefIndex.find(charID);
    // The index holds a position into _fontDefs, so the returned pointer stays valid only until
    // the next addFontDef grows the vector.
    return it != _fontDefIndex.end() ? &_fontDefs[it->second] : nullptr;
}

bool BMFontConfiguration::findKerning(uint32_t key, int& amount) const {
    auto it = _kerning.find(key);
    if (it == _kerning.end()) {
        return false;
    }
    amount = it->second;
    return true;
}

void BMFontConfiguration::addFontDef(const BMFontDef& definition) {
    // Recorded before push_back, so size() is the new element's position. A repeated id points the
    // index at the newer definition.
    _fontDefIndex[definition.charID] = _fontDefs.size();
    _fontDefs.push_back(definition);
    _characterSet->insert(definition.charID);
}

// A repeated key overwrites the earlier amount.
void BMFontConfiguration::addKerning(uint32_t key, int amount) { _kerning[key] = amount; }

void BMFontConfiguration::setImageFileName(const std::string& name, const std::string& fntFile) {
    // Relative to the description's folder; empty when it leaves the resource folders.
    _atlasName = FileUtils::getInstance()->resolveReferencedName(name, fntFile);
}

// --- text form ---

void BMFontConfiguration::parseTextData(const std::string& text, const std::string& fntFile) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        // A final line without a newline ends at the text's end, and start then passes the size,
        // which stops the loop.
        start = end + 1;
        // Strips the carriage return of CRLF files so the last token of a line scans cleanly.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (startsWith(line, "info face")) {
            parseInfoArguments(line);
        } else if (startsWith(line, "common lineHeight")) {
            parseCommonArguments(line);
        } else if (startsWith(line, "page id")) {
            parseImageFileName(line, fntFile);
        } else if (startsWith(line, "chars c")) {
            // The count line.
        } else if (startsWith(line, "char")) {
            parseCharacterDefinition(line);
        } else if (startsWith(line, "kerning first")) {
            parseKerningEntry(line);
        }
    }
}

void BMFontConfiguration::parseInfoArguments(const std::string& line) {
    const std::string token = keyToken(line, "padding=");
    int top = 0, right = 0, bottom = 0, left = 0;
    // All four numbers are needed, in the order top, right, bottom, left; otherwise the padding
    // stays as it was.
    if (!token.empty() && std::sscanf(token.c_str(), "padding=%d,%d,%d,%d", &top, &right, &bottom, &left) == 4) {
        _padding.top = top;
        _padding.right = right;
        _padding.bottom = bottom;
        _padding.left = left;
    }
}

void BMFontConfiguration::parseCommonArguments(const std::string& line) {
    int height = 0;
    if (scanKey(line, "lineHeight=", "lineHeight=%d", &height)) {
        _commonHeight = height;
    }
}

void BMFontConfiguration::parseImageFileName(const std::string& line, const std::string& fntFile) {
    const size_t first = line.find('"');
    const size_t second = first == std::string::npos ? std::string::npos : line.find('"', first + 1);
    if (second == std::string::npos) {
        log("BMFontConfiguration: a page line of '%s' has no quoted file name", fntFile.c_str());
        return;
    }
    setImageFileName(line.substr(first + 1, second - first - 1), fntFile);
}

void BMFontConfiguration::parseCharacterDefinition(const std::string& line) {
    BMFontDef definition;
    // The id decides the entry; the other keys are optional and keep the definition's defaults
    // when absent.
    if (!scanKey(line, "id=", "id=%u", &definition.charID)) {
        // Without an id there is no character to define.
        return;
    }
    // Reused for each key; a field is set only when its own scan succeeded.
    float value = 0;
    if (scanKey(line, "x=", "x=%f", &value)) {
        definition.rect.origin.x = value;
    }
    if (scanKey(line, "y=", "y=%f", &value)) {
        definition.rect.origin.y = value;
    }
    if (scanKey(line, "width=", "width=%f", &value)) {
        definition.rect.size.width = value;
    }
    if (scanKey(line, "height=", "height=%f", &value)) {
        definition.rect.size.height = value;
    }
    scanKey(line, "xoffset=", "xoffset=%hd", &definition.xOffset);
    scanKey(line, "yoffset=", "yoffset=%hd", &definition.yOffset);
    scanKey(line, "xadvance=", "xadvance=%hd", &definition.xAdvance);
    addFontDef(definition);
}

void BMFontConfiguration::parseKerningEntry(const std::string& line) {
    int first = 0, second = 0, amount = 0;
    // Both character ids are required; a missing amount counts as 0.
    if (!scanKey(line, "first=", "first=%d", &first) || !scanKey(line, "second=", "second=%d", &second)) {
        return;
    }
    scanKey(line, "amount=", "amount=%d", &amount);
    addKerning(kerningKey(static_cast<uint32_t>(first), static_cast<uint32_t>(second)), amount);
}

// --- binary form ---

void BMFontConfiguration::parseBinaryData(const unsigned char* data, size_t size, const std::string& fntFile) {
    // Skips the three marker bytes and the byte after them. Each block is a type byte and a
    // four-byte little-endian length, then that many bytes. A type 2 block of length 15 at offset
    // 4 has its body at 9, and the next block starts at 24.
    size_t offset = 4;
    while (offset < size && size - offset >= 5) {
        const unsigned char type = data[offset];
        const uint32_t blockSize = u32(data + offset + 1);
        offset += 5;
        // Compared against what remains, so a length near 2^32 cannot wrap past the end; the whole
        // walk stops at the first such block.
        if (blockSize > size - offset) {
            log("BMFontConfiguration: block %u of '%s' runs past the end of the file", type, fntFile.c_str());
            break;
        }
        const unsigned char* block = data + offset;
        switch (type) {
        case 1:
            // Padding is read from bytes 7 to 10 of the block, one byte each.
            if (blockSize >= 11) {
                _padding.top = block[7];
                _padding.right = block[8];
                _padding.bottom = block[9];
                _padding.left = block[10];
            }
            break;
        case 2:
            if (blockSize >= 2) {
                _commonHeight = u16(block);
            }
            break;
        case 3: {
            // The name ends at its zero byte, or at the block's end.
            const void* zero = std::memchr(block, 0, blockSize);
            const size_t length =
                zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - block) : blockSize;
            setImageFileName(std::string(reinterpret_cast<const char*>(block), length), fntFile);
            break;
        }
        case 4:
            // Records of 20 bytes: id, then x, y, width and height, then the signed x and y
            // offsets and advance; bytes 18 and 19 are not read. A trailing partial record is
            // skipped: a length of 45 reads records at 0 and 20 only.
            for (uint32_t i = 0; i + 20 <= blockSize; i += 20) {
                const unsigned char* record = block + i;
                BMFontDef definition;
                definition.charID = u32(record);
                definition.rect = Rect(u16(record + 4), u16(record + 6), u16(record + 8), u16(record + 10));
                definition.xOffset = s16(record + 12);
                definition.yOffset = s16(record + 14);
                definition.xAdvance = s16(record + 16);
                addFontDef(definition);
            }
            break;
        case 5:
            // Records of 10 bytes: first id, second id and a signed 16-bit amount.
            for (uint32_t i = 0; i + 10 <= blockSize; i += 10) {
                const unsigned char* record = block + i;
                addKerning(kerningKey(u32(record), u32(record + 4)), s16(record + 8));
            }
            break;
        // Unknown block types are skipped by their length.
        default:
            break;
        }
        offset += blockSize;
    }
}

} // namespace kiln
