/*
 * Builds Doc trees through the static factories and writes them out two ways: toJson walks the
 * tree recursively into compact JSON text, and toCsb hands it to a fresh CsbWriter. During one
 * write call the writer's recursive fill methods collect object (shape) records, 8-byte key
 * records, 16-byte node records and a string pool, then write them in that order after an 88-byte
 * header. Node record 0 is reserved for the root before filling starts, and each parent reserves a
 * consecutive run of records for its children before filling them, so a parent's childrenOffset is
 * a byte offset into the node region. Equal strings share one pool offset.
 */
#include "StudioDoc.h"

#include <cstdio>
#include <cstring>
#include <map>

#include <zlib.h>

namespace kiln::test {

Doc Doc::boolean(bool value) {
    Doc d;
    d.kind = value ? Kind::True : Kind::False;
    return d;
}

Doc Doc::str(const std::string& value) {
    Doc d;
    d.kind = Kind::String;
    d.text = value;
    return d;
}

Doc Doc::num(double value) {
    Doc d;
    d.kind = Kind::Number;
    char buffer[64];
    // Up to nine significant digits with trailing zeros dropped: 1.0/3 becomes "0.333333333", 2.0
    // becomes "2" and 1e10 becomes "1e+10".
    std::snprintf(buffer, sizeof buffer, "%.9g", value);
    d.text = buffer;
    return d;
}

// Exact decimal text with no exponent, so large integers survive unchanged, unlike num().
Doc Doc::integer(long long value) {
    Doc d;
    d.kind = Kind::Number;
    d.text = std::to_string(value);
    return d;
}

// The tag becomes the object's own value text, which only the binary writer uses; writeJson never
// outputs it.
Doc Doc::object(std::vector<std::pair<std::string, Doc>> members, const std::string& tag) {
    Doc d;
    d.kind = Kind::Object;
    d.members = std::move(members);
    d.text = tag;
    return d;
}

Doc Doc::array(std::vector<Doc> elements) {
    Doc d;
    d.kind = Kind::Array;
    d.elements = std::move(elements);
    return d;
}

// Linear search that returns the first match, so a later duplicate key is never found; the pointer
// is invalidated if members later reallocates.
Doc* Doc::member(const std::string& key) {
    for (auto& m : members) {
        if (m.first == key) {
            return &m.second;
        }
    }
    return nullptr;
}

namespace {

// Only double quotes and backslashes are escaped, so a"b becomes "a\"b"; every other byte is
// copied as it is.
std::string jsonQuote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

void writeJson(const Doc& doc, std::string& out) {
    switch (doc.kind) {
    case Doc::Kind::Null: out += "null"; break;
    case Doc::Kind::False: out += "false"; break;
    case Doc::Kind::True: out += "true"; break;
    case Doc::Kind::String: out += jsonQuote(doc.text); break;
    // Numbers are written as their stored text, which num() and integer() have already formatted.
    case Doc::Kind::Number: out += doc.text; break;
    case Doc::Kind::Object: {
        out += "{";
        bool first = true;
        for (const auto& m : doc.members) {
            if (!first) {
                out += ",";
            }
            first = false;
            out += jsonQuote(m.first) + ":";
            writeJson(m.second, out);
        }
        out += "}";
        break;
    }
    case Doc::Kind::Array: {
        out += "[";
        for (size_t i = 0; i < doc.elements.size(); ++i) {
            if (i) {
                out += ",";
            }
            writeJson(doc.elements[i], out);
        }
        out += "]";
        break;
    }
    }
}

// The numbering follows the enum's declaration order; the binary writer stores it in key records
// and in the childCount byte of scalar array elements.
int kindNumber(Doc::Kind kind) {
    switch (kind) {
    case Doc::Kind::Null: return 0;
    case Doc::Kind::False: return 1;
    case Doc::Kind::True: return 2;
    case Doc::Kind::Object: return 3;
    case Doc::Kind::Array: return 4;
    case Doc::Kind::String: return 5;
    case Doc::Kind::Number: return 6;
    }
    return 0;
}

// Little-endian: 0x01020304 is stored as the bytes 04 03 02 01; the caller must already have sized
// the string to hold offset+4 bytes.
void putU32(std::string& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + size_t(i)] = char((value >> (8 * i)) & 0xff);
    }
}

// Serialised as 16 bytes: objectIndex at 0–1, keyIndex at 2–3, childCount at 4, valueOffset at 8
// and childrenOffset at 12, with bytes 5–7 left zero.
struct NodeRecord {
    int16_t objectIndex = -1;
    int16_t keyIndex = -1;
    uint8_t childCount = 0;
    uint32_t valueOffset = 0;
    uint32_t childrenOffset = 0;
};

// Lays a document out as the binary format's records.
class CsbWriter {
public:
    // Relies on empty member vectors, so each writer serves one document; toCsb creates a new one
    // per call.
    std::string write(const Doc& root, const CsbOptions& options) {
        nodes.resize(1);
        fillObjectNode(root, 0, -1, -1);

        std::string payload;
        // Object records.
        for (const Shape& shape : shapes) {
            // 12-byte record: bytes 0–3 zero, the name's pool offset at 4, and at 8 the byte
            // offset of the first key in the key region, e.g. first key index 3 gives 24.
            std::string rec(12, '\0');
            putU32(rec, 4, shape.nameOffset);
            putU32(rec, 8, shape.firstKey * 8);
            payload += rec;
        }
        // Payload-relative, and equal to shapes.size() * 12 because object records come first.
        const uint32_t keyRegion = uint32_t(payload.size());
        for (const KeyRecord& key : keys) {
            std::string rec(8, '\0');
            // The tag byte is 'N' plus kindNumber, so 'N' for null through 'T' for a number.
            rec[0] = char('N' + key.kind);
            putU32(rec, 4, key.nameOffset);
            payload += rec;
        }
        while (payload.size() % 4) {
            payload += '\0';
        }
        const uint32_t nodeRegion = uint32_t(payload.size());
        for (const NodeRecord& node : nodes) {
            std::string rec(16, '\0');
            // The signed 16-bit index is stored little-endian, so -1 becomes ff ff.
            rec[0] = char(node.objectIndex & 0xff);
            rec[1] = char((node.objectIndex >> 8) & 0xff);
            rec[2] = char(node.keyIndex & 0xff);
            rec[3] = char((node.keyIndex >> 8) & 0xff);
            rec[4] = char(node.childCount);
            putU32(rec, 8, node.valueOffset);
            putU32(rec, 12, node.childrenOffset);
            payload += rec;
        }
        const uint32_t stringRegion = uint32_t(payload.size());
        payload += strings;

        // Offsets 76, 80 and 84 are relative to the start of the payload, not the file; 72 holds
        // the object record count.
        std::string header(88, '\0');
        std::memcpy(&header[0], "old editor document", 19);
        std::memcpy(&header[32], "1.0.0.0", 7);
        putU32(header, 72, uint32_t(shapes.size()));
        putU32(header, 76, keyRegion);
        // The root is the first record of the region.
        putU32(header, 80, nodeRegion);
        putU32(header, 84, stringRegion);
        // Uncompressed files leave the size fields at 64 and 68 zero.
        if (!options.compressed) {
            return header + payload;
        }
        // compressBound gives the worst-case size; compress then shrinks bound to the real length,
        // which the resize uses to trim the buffer.
        uLongf bound = compressBound(payload.size());
        std::string packed(bound, '\0');
        compress(reinterpret_cast<Bytef*>(&packed[0]), &bound,
                 reinterpret_cast<const Bytef*>(payload.data()), payload.size());
        packed.resize(bound);
        // The uncompressed size is stored alongside the packed size so a reader knows how large a
        // buffer to inflate into.
        putU32(header, 64, uint32_t(payload.size()));
        putU32(header, 68, uint32_t(packed.size()));
        return header + packed;
    }

private:
    struct Shape {
        uint32_t nameOffset;
        uint32_t firstKey;
    };
    struct KeyRecord {
        int kind;
        uint32_t nameOffset;
    };

    // Interns s: the first "Object" added gets offset 0 and a later "x" gets 7, because each
    // string is stored with a trailing NUL.
    uint32_t text(const std::string& s) {
        auto found = pool.find(s);
        if (found != pool.end()) {
            return found->second;
        }
        const uint32_t offset = uint32_t(strings.size());
        strings += s;
        strings += '\0';
        pool[s] = offset;
        return offset;
    }

    // One object record per object value, with its keys in order.
    int shapeFor(const Doc& object) {
        // firstKey is the key count before this object's keys are appended; shapes are never
        // shared, so two objects with identical keys get two records.
        Shape shape{text("Object"), uint32_t(keys.size())};
        for (const auto& m : object.members) {
            keys.push_back({kindNumber(m.second.kind), text(m.first)});
        }
        shapes.push_back(shape);
        return int(shapes.size() - 1);
    }

    // Doc::boolean leaves text empty, so booleans normally become "1" or "0".
    std::string valueText(const Doc& doc) {
        switch (doc.kind) {
        // A boolean's text may be set by a test to any stored text.
        case Doc::Kind::True: return doc.text.empty() ? "1" : doc.text;
        case Doc::Kind::False: return doc.text.empty() ? "0" : doc.text;
        case Doc::Kind::Null: return "";
        default: return doc.text;
        }
    }

    // Reserves consecutive records for the children and fills them.
    uint32_t placeChildren(size_t count) {
        const size_t first = nodes.size();
        nodes.resize(first + count);
        // Returns the byte offset of the first reserved record: with 3 records present, reserving
        // 2 gives records 3 and 4 and returns 48. Callers divide by 16 to get the index back.
        return uint32_t(first * 16);
    }

    void fillObjectNode(const Doc& object, size_t at, int parentShape, int keyIndex) {
        const int shape = shapeFor(object);
        NodeRecord record;
        // The root and objects inside arrays have no enclosing shape (parentShape -1), so their
        // record points at their own shape.
        record.objectIndex = int16_t(parentShape >= 0 ? parentShape : shape);
        record.keyIndex = int16_t(keyIndex);
        record.valueOffset = text(object.text);
        record.childCount = uint8_t(object.members.size());
        const uint32_t children = placeChildren(object.members.size());
        record.childrenOffset = children;
        // The record is built locally and stored by index after placeChildren, because the resize
        // may reallocate nodes.
        nodes[at] = record;
        for (size_t i = 0; i < object.members.size(); ++i) {
            fillMember(object.members[i].second, children / 16 + i, shape, int(i));
        }
    }

    // Arrays get no shape; objectIndex and keyIndex name the enclosing member, or are -1 when the
    // array is itself an array element.
    void fillArrayNode(const Doc& array, size_t at, int parentShape, int keyIndex) {
        NodeRecord record;
        record.objectIndex = int16_t(parentShape);
        record.keyIndex = int16_t(keyIndex);
        record.valueOffset = text(array.text);
        record.childCount = uint8_t(array.elements.size());
        const uint32_t children = placeChildren(array.elements.size());
        record.childrenOffset = children;
        nodes[at] = record;
        for (size_t i = 0; i < array.elements.size(); ++i) {
            fillElement(array.elements[i], children / 16 + i);
        }
    }

    // objectIndex is the enclosing object's shape and keyIndex the member's position among that
    // shape's keys; the members of a nested object refer to the nested object's own shape instead.
    void fillMember(const Doc& value, size_t at, int shape, int keyIndex) {
        if (value.kind == Doc::Kind::Object) {
            // A member holding an object: the member's own key, the object's
            // members under the object's record.
            const int childShape = shapeFor(value);
            NodeRecord record;
            record.objectIndex = int16_t(shape);
            record.keyIndex = int16_t(keyIndex);
            record.valueOffset = text(value.text);
            record.childCount = uint8_t(value.members.size());
            const uint32_t children = placeChildren(value.members.size());
            record.childrenOffset = children;
            nodes[at] = record;
            for (size_t i = 0; i < value.members.size(); ++i) {
                fillMember(value.members[i].second, children / 16 + i, childShape, int(i));
            }
            return;
        }
        if (value.kind == Doc::Kind::Array) {
            fillArrayNode(value, at, shape, keyIndex);
            return;
        }
        // Scalar members get no children, so childCount and childrenOffset stay 0.
        NodeRecord record;
        record.objectIndex = int16_t(shape);
        record.keyIndex = int16_t(keyIndex);
        record.valueOffset = text(valueText(value));
        nodes[at] = record;
    }

    // Array elements have no key; a scalar element records its kindNumber in childCount (5 for a
    // string, for example) and points childrenOffset at the pooled empty string.
    void fillElement(const Doc& value, size_t at) {
        if (value.kind == Doc::Kind::Object) {
            fillObjectNode(value, at, -1, -1);
            return;
        }
        if (value.kind == Doc::Kind::Array) {
            fillArrayNode(value, at, -1, -1);
            return;
        }
        NodeRecord record;
        record.objectIndex = -1;
        record.keyIndex = 0;
        record.childCount = uint8_t(kindNumber(value.kind));
        record.valueOffset = text(valueText(value));
        record.childrenOffset = text("");
        nodes[at] = record;
    }

    std::vector<Shape> shapes;
    std::vector<KeyRecord> keys;
    std::vector<NodeRecord> nodes;
    std::string strings;
    // Maps each interned string to its offset in strings, which text() consults before appending.
    std::map<std::string, uint32_t> pool;
};

} // namespace

// Compact output with no whitespace between tokens.
std::string toJson(const Doc& doc) {
    std::string out;
    writeJson(doc, out);
    return out;
}

std::string toCsb(const Doc& doc, const CsbOptions& options) {
    CsbWriter writer;
    return writer.write(doc, options);
}

namespace csb {

// Each byte is cast to uint8_t first so that bytes of 0x80 and above are not sign-extended into
// the higher bits.
uint32_t readU32(const std::string& bytes, size_t offset) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        v |= uint32_t(uint8_t(bytes[offset + size_t(i)])) << (8 * i);
    }
    return v;
}

void writeU32(std::string& bytes, size_t offset, uint32_t value) { putU32(bytes, offset, value); }

} // namespace csb

} // namespace kiln::test
