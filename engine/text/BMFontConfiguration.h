#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Geometry.h"
#include "core/Ref.h"

namespace kiln {

// One character of a bitmap font: its rectangle in the page image and how it
// sits against the pen, in pixels.
struct BMFontDef {
    unsigned int charID = 0;
    Rect rect;
    short xOffset = 0;
    short yOffset = 0;
    short xAdvance = 0;
};

struct BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A parsed bitmap-font description (text or binary form): characters,
// kerning pairs, line height, padding and the page image's path.
class BMFontConfiguration : public Ref {
public:
    // Autoreleased; null when the file can't be read.
    static BMFontConfiguration* create(const std::string& FNTfile);
    // Parses text or binary description bytes; fntFile names the file for the
    // page path and the log. Null when the data is empty.
    static BMFontConfiguration* createWithData(const unsigned char* data, size_t size, const std::string& fntFile);

    bool initWithFNTfile(const std::string& FNTfile);
    std::string getDescription() const;

    const std::string& getAtlasName() const { return _atlasName; }
    void setAtlasName(const std::string& atlasName) { _atlasName = atlasName; }
    int getCommonHeight() const { return _commonHeight; }
    const BMFontPadding& getPadding() const { return _padding; }
    std::set<unsigned int>* getCharacterSet() const { return _characterSet; }

    // Definitions in file order; a character defined twice appears twice.
    const std::vector<BMFontDef>& getFontDefDictionary() const { return _fontDefs; }
    // The later definition of the character, or null.
    const BMFontDef* findFontDef(unsigned int charID) const;
    // The amount stored for the pair key, or 0.
    bool findKerning(uint32_t key, int& amount) const;
    bool hasKerning() const { return !_kerning.empty(); }
    size_t getKerningCount() const { return _kerning.size(); }

    // The pair key: first in the high half, the low 16 bits of second below.
    static uint32_t kerningKey(uint32_t first, uint32_t second) { return (first << 16) | (second & 0xffffu); }

protected:
    BMFontConfiguration();
    ~BMFontConfiguration() override;

    bool parseData(const unsigned char* data, size_t size, const std::string& fntFile);
    void parseTextData(const std::string& text, const std::string& fntFile);
    void parseBinaryData(const unsigned char* data, size_t size, const std::string& fntFile);

    void parseInfoArguments(const std::string& line);
    void parseCommonArguments(const std::string& line);
    void parseImageFileName(const std::string& line, const std::string& fntFile);
    void parseCharacterDefinition(const std::string& line);
    void parseKerningEntry(const std::string& line);

    void addFontDef(const BMFontDef& definition);
    void addKerning(uint32_t key, int amount);
    void setImageFileName(const std::string& name, const std::string& fntFile);

    std::vector<BMFontDef> _fontDefs;
    std::unordered_map<unsigned int, size_t> _fontDefIndex;
    int _commonHeight = 0;
    BMFontPadding _padding;
    std::string _atlasName;
    std::unordered_map<uint32_t, int> _kerning;
    std::set<unsigned int>* _characterSet = nullptr;
};

// The cached configuration of the file name (parsed on first use), or null.
BMFontConfiguration* FNTConfigLoadFile(const std::string& fntFile);
// Releases every cached configuration.
void FNTConfigRemoveCache();

} // namespace kiln
