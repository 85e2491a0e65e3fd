#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kiln::test {

// A JSON-shaped tree that the tests write both as JSON text and as the old
// binary editor format, so that the two forms carry the same document.
struct Doc {
    enum class Kind { Null, False, True, Object, Array, String, Number };

    Kind kind = Kind::Null;
    // Number (as written), string text, or an object's own value text.
    std::string text;
    std::vector<std::pair<std::string, Doc>> members;
    std::vector<Doc> elements;

    static Doc null() { return Doc(); }
    static Doc boolean(bool value);
    static Doc str(const std::string& value);
    static Doc num(double value);
    static Doc integer(long long value);
    static Doc object(std::vector<std::pair<std::string, Doc>> members, const std::string& tag = "");
    static Doc array(std::vector<Doc> elements);

    // The member of that name (the first), or null.
    Doc* member(const std::string& key);
};

std::string toJson(const Doc& doc);

struct CsbOptions {
    bool compressed = false;
};

// The old binary format: 88-byte header, then a plain or zlib payload of
// object records, key records, node records and a string pool.
std::string toCsb(const Doc& doc, const CsbOptions& options = {});

// Header field offsets, for tests that damage them.
namespace csb {
constexpr size_t kPayloadSize = 64;
constexpr size_t kCompressedSize = 68;
constexpr size_t kKeyRegion = 76;
constexpr size_t kNodeRegion = 80;
constexpr size_t kStringRegion = 84;
constexpr size_t kHeaderSize = 88;
uint32_t readU32(const std::string& bytes, size_t offset);
void writeU32(std::string& bytes, size_t offset, uint32_t value);
} // namespace csb

} // namespace kiln::test
