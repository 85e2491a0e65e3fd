#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kiln::test {

// Writes .ccbi documents for the tests: the body is written field by field
// while the strings it names are collected, and bytes() puts the header and
// the string cache in front.
class CcbiWriter {
public:
    // Unsigned and signed gamma-coded integers, each ending on a byte boundary.
    CcbiWriter& u(uint32_t value);
    CcbiWriter& s(int value);
    CcbiWriter& byte(uint8_t value);
    // A float in its shortest form (0, 1, -1, 0.5 take one byte, others five).
    CcbiWriter& f(float value);
    // A float stored as a signed integer (type byte 4).
    CcbiWriter& fInt(int value);
    // A cached string: the index of `text` in the string cache.
    CcbiWriter& str(const std::string& text);
    // A raw length-prefixed string (as in the string cache).
    CcbiWriter& utf8(const std::string& text);

    // No sequences, no autoplay.
    CcbiWriter& noSequences();
    // The head of a node record: class, member assignment, no animated properties.
    CcbiWriter& node(const std::string& className, int memberType = 0, const std::string& memberName = "",
                     const std::string& controller = "");
    // The head of a node record, with its animated properties left to the caller.
    CcbiWriter& nodeHead(const std::string& className, int memberType = 0, const std::string& memberName = "",
                         const std::string& controller = "");
    CcbiWriter& props(uint32_t regular, uint32_t extra = 0);
    CcbiWriter& prop(int type, const std::string& name, uint8_t platform = 0);
    CcbiWriter& children(uint32_t count) { return u(count); }

    int stringIndex(const std::string& text);
    std::vector<uint8_t> bytes(int version = 5) const;

    bool scriptControlled = false;

private:
    static void gamma(std::vector<uint8_t>& out, uint64_t value);

    std::vector<uint8_t> _body;
    std::vector<std::string> _strings;
    std::map<std::string, int> _index;
};

// A document touching every part of the format: sequences with both channels,
// keyframes of each value kind, a property of each simple type, and children.
std::vector<uint8_t> richCcbiDocument(bool scriptControlled);

} // namespace kiln::test
