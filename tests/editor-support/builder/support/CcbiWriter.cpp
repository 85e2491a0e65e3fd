/*
 * Encodes .ccbi test documents. Integers go into the body as Elias gamma codes, each padded to
 * whole bytes. Floats go in as a type byte with an optional four-byte payload, and strings as
 * indexes into a cache that grows as names are first used. The node and property helpers chain
 * these primitives in a fixed field order, and bytes() emits the magic, version, script flag and
 * string cache ahead of the body. Because the cache is prepended, every str() call must come
 * before bytes() is taken; richCcbiDocument builds one full document this way.
 */
#include "editor-support/builder/support/CcbiWriter.h"

#include <cstring>

#include "editor-support/builder/CCBReader.h"

namespace kiln::test {

// Codes a value ≥ 1 in 2·bits + 1 bits, where bits is the index of its top set bit; 5 (binary 101)
// has bits = 2, gives the stream 0,0,1,0,1 and so the byte 0x14, starting on a fresh byte.
void CcbiWriter::gamma(std::vector<uint8_t>& out, uint64_t value) {
    int bits = 0;
    while ((value >> (bits + 1)) != 0) {
        ++bits;
    }
    // bits zeros, then the value's bits from the most significant down,
    // packed from each byte's least significant bit.
    std::vector<int> stream(static_cast<size_t>(bits), 0);
    for (int i = bits; i >= 0; --i) {
        stream.push_back(static_cast<int>((value >> i) & 1));
    }
    size_t start = out.size();
    // Rounds up to whole bytes, so the unused high bits of the last byte stay zero.
    out.resize(start + (stream.size() + 7) / 8, 0);
    for (size_t i = 0; i < stream.size(); ++i) {
        if (stream[i]) {
            out[start + i / 8] |= static_cast<uint8_t>(1u << (i % 8));
        }
    }
}

CcbiWriter& CcbiWriter::u(uint32_t value) {
    // Gamma can't code zero, so values go in shifted by one: u(0) writes the single byte 0x01.
    gamma(_body, static_cast<uint64_t>(value) + 1);
    return *this;
}

CcbiWriter& CcbiWriter::s(int value) {
    // Maps positive v to 2v + 1, zero to 1 and negative v to 2|v|: 3 → 7, -1 → 2, -7 → 14;
    // negating through int64_t keeps INT_MIN from overflowing.
    uint64_t coded = value > 0 ? 2 * static_cast<uint64_t>(value) + 1
                               : (value == 0 ? 1 : 2 * static_cast<uint64_t>(-static_cast<int64_t>(value)));
    gamma(_body, coded);
    return *this;
}

CcbiWriter& CcbiWriter::byte(uint8_t value) {
    _body.push_back(value);
    return *this;
}

CcbiWriter& CcbiWriter::f(float value) {
    // Type bytes 0 to 3 stand for these four exact values; -0.0f compares equal to 0 and also
    // takes byte 0.
    if (value == 0.0f) {
        return byte(0);
    }
    if (value == 1.0f) {
        return byte(1);
    }
    if (value == -1.0f) {
        return byte(2);
    }
    if (value == 0.5f) {
        return byte(3);
    }
    // Type 5 is followed by the float's IEEE bits, least significant byte first, whatever the host
    // byte order.
    byte(5);
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    for (int i = 0; i < 4; ++i) {
        byte(static_cast<uint8_t>(bits >> (8 * i)));
    }
    return *this;
}

CcbiWriter& CcbiWriter::fInt(int value) {
    byte(4);
    return s(value);
}

// A repeated string gets its first index back, so each text is stored once; indexes start at 0 in
// first-use order.
int CcbiWriter::stringIndex(const std::string& text) {
    auto it = _index.find(text);
    if (it != _index.end()) {
        return it->second;
    }
    int index = static_cast<int>(_strings.size());
    _strings.push_back(text);
    _index[text] = index;
    return index;
}

CcbiWriter& CcbiWriter::str(const std::string& text) { return u(static_cast<uint32_t>(stringIndex(text))); }

CcbiWriter& CcbiWriter::utf8(const std::string& text) {
    // Two-byte big-endian length, the same layout bytes() uses for the cache.
    byte(static_cast<uint8_t>(text.size() >> 8));
    byte(static_cast<uint8_t>(text.size() & 0xff));
    _body.insert(_body.end(), text.begin(), text.end());
    return *this;
}

CcbiWriter& CcbiWriter::noSequences() { return u(0).s(-1); }

CcbiWriter& CcbiWriter::nodeHead(const std::string& className, int memberType, const std::string& memberName,
                                 const std::string& controller) {
    str(className);
    // The controller string is written only for script-controlled documents, and the member name
    // only when the member type is non-zero.
    if (scriptControlled) {
        str(controller);
    }
    u(static_cast<uint32_t>(memberType));
    if (memberType != 0) {
        str(memberName);
    }
    return *this;
}

CcbiWriter& CcbiWriter::node(const std::string& className, int memberType, const std::string& memberName,
                             const std::string& controller) {
    return nodeHead(className, memberType, memberName, controller).u(0);
}

CcbiWriter& CcbiWriter::props(uint32_t regular, uint32_t extra) { return u(regular).u(extra); }

CcbiWriter& CcbiWriter::prop(int type, const std::string& name, uint8_t platform) {
    return u(static_cast<uint32_t>(type)).str(name).byte(platform);
}

std::vector<uint8_t> CcbiWriter::bytes(int version) const {
    // Header order: magic bytes, version + 1 as a gamma code, the script flag byte, string count +
    // 1, each string length-prefixed, then the body.
    std::vector<uint8_t> out = {'i', 'b', 'c', 'c'};
    gamma(out, static_cast<uint64_t>(version) + 1);
    out.push_back(scriptControlled ? 1 : 0);
    gamma(out, _strings.size() + 1);
    for (const auto& text : _strings) {
        out.push_back(static_cast<uint8_t>(text.size() >> 8));
        out.push_back(static_cast<uint8_t>(text.size() & 0xff));
        out.insert(out.end(), text.begin(), text.end());
    }
    out.insert(out.end(), _body.begin(), _body.end());
    return out;
}

namespace {

using PT = kilnbuilder::CCBReader::PropertyType;

int ccbiType(PT type) { return static_cast<int>(type); }

} // namespace

std::vector<uint8_t> richCcbiDocument(bool script) {
    CcbiWriter w;
    w.scriptControlled = script;
    w.u(1).f(2.5f).str("intro").u(0).s(-1);
    w.u(1).f(0.25f).str("onFire").u(1);
    w.u(1).f(1).str("boom.wav").f(1).f(0).f(0.75f);
    w.s(0);
    w.nodeHead("CCNode", 1, "root", "Controller");
    // The final count, 3, matches the three animated entries (position, visible, opacity) written
    // next.
    w.u(1).u(0).u(3);
    w.str("position").u(ccbiType(PT::POSITION)).u(2).f(0).u(1).f(1).f(2).f(1).u(3).f(2).fInt(300).f(-1);
    w.str("visible").u(ccbiType(PT::CHECK)).u(1).f(0).u(0).byte(1);
    w.str("opacity").u(ccbiType(PT::BYTE)).u(1).f(0).u(0).byte(128);
    // Seven regular plus one extra matches the eight prop calls that follow.
    w.props(7, 1);
    w.prop(ccbiType(PT::POSITION), "position").f(10).f(20).u(4);
    w.prop(ccbiType(PT::SIZE), "contentSize").f(100).f(50).u(1);
    w.prop(ccbiType(PT::POINT), "anchorPoint").f(0.5f).f(0.5f);
    w.prop(ccbiType(PT::DEGREES), "rotation", 1).f(33.5f);
    w.prop(ccbiType(PT::CHECK), "visible").byte(1);
    w.prop(ccbiType(PT::COLOR4F_VAR), "ignoredColour", 2);
    for (int i = 0; i < 8; ++i) {
        w.f(0.25f * static_cast<float>(i));
    }
    w.prop(ccbiType(PT::BLOCK), "block").str("onTap").u(2);
    w.prop(ccbiType(PT::STRING), "extraName").str("hello");
    // The two children are the "child" node, which has the skew node as its one child, and the
    // empty node written last.
    w.children(2);
    w.node("CCNode", 2, "child").props(2, 0);
    w.prop(ccbiType(PT::SCALE_LOCK), "scale").f(2).f(3).u(1);
    w.prop(ccbiType(PT::INTEGER), "tag").s(-12);
    w.children(1);
    w.node("CCNode").props(1, 0).prop(ccbiType(PT::FLOAT_XY), "skew").f(5).f(6).children(0);
    w.node("CCNode").props(0, 0).children(0);
    return w.bytes();
}


} // namespace kiln::test
