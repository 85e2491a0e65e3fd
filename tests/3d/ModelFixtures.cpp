/*
 * Builds the sample model's files for the 3D loader tests: binary .c3b images in each version's
 * layout and .c3t JSON text. sampleModel holds the shared geometry, parts and bone matrices.
 * sampleC3b encodes them section by section with ByteWriter, a little-endian appender whose
 * methods chain, and passes the bodies to buildC3b, which prepends the header and the table of
 * section offsets. sampleC3t assembles the JSON by string concatenation with the json helpers, and
 * writeBytes puts a byte image on disk.
 */
#include "ModelFixtures.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kiln::test3d {

// Binary mode writes the bytes unchanged, with no newline translation, and replaces any earlier
// file at the path.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

ByteWriter& ByteWriter::u8(uint8_t v) {
    _bytes.push_back(v);
    return *this;
}

// Low byte first, so 0x0102 is written as 02 01.
ByteWriter& ByteWriter::u16(uint16_t v) {
    _bytes.push_back(static_cast<uint8_t>(v & 0xFF));
    _bytes.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
}

// Shifts of 0, 8, 16 and 24 write the bytes least significant first, so 1 becomes 01 00 00 00.
ByteWriter& ByteWriter::u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        _bytes.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
    }
    return *this;
}

// memcpy takes the float's bit pattern without breaking aliasing rules; 1.0f has bits 0x3F800000,
// written as 00 00 80 3F.
ByteWriter& ByteWriter::f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return u32(bits);
}

ByteWriter& ByteWriter::floats(const std::vector<float>& v) {
    for (float f : v) {
        f32(f);
    }
    return *this;
}

// A 32-bit length comes first, then the characters with no terminator: "mesh" is 04 00 00 00
// followed by its four letters.
ByteWriter& ByteWriter::str(const std::string& s) {
    u32(static_cast<uint32_t>(s.size()));
    _bytes.insert(_bytes.end(), s.begin(), s.end());
    return *this;
}

// The elements of m.m are written as floats in storage order.
ByteWriter& ByteWriter::mat(const Mat4& m) {
    for (float f : m.m) {
        f32(f);
    }
    return *this;
}

ByteWriter& ByteWriter::raw(const std::vector<uint8_t>& bytes) {
    _bytes.insert(_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

// The header size is summed first because each table entry holds the absolute offset of its body.
// The fixed part is 4 bytes of magic, 2 of version and 4 of section count; each section adds a
// 4-byte length, the id, its type and its offset. A single section "mesh" gives 10 + 4 + 4 + 8 =
// 26, so its body starts at byte 26.
std::vector<uint8_t> buildC3b(uint8_t major, uint8_t minor, const std::vector<C3bSection>& sections) {
    size_t header = 4 + 2 + 4;
    for (const C3bSection& s : sections) {
        header += 4 + s.id.size() + 8;
    }
    ByteWriter w;
    w.u8('C').u8('3').u8('B').u8(0).u8(major).u8(minor).u32(static_cast<uint32_t>(sections.size()));
    // Offsets grow by each body's size in section order, which is the order the bodies are
    // appended below; changing one loop without the other breaks every offset after it.
    size_t offset = header;
    for (const C3bSection& s : sections) {
        w.str(s.id).u32(s.type).u32(static_cast<uint32_t>(offset));
        offset += s.body.size();
    }
    for (const C3bSection& s : sections) {
        w.raw(s.body);
    }
    return w.bytes();
}

SampleModel sampleModel() {
    SampleModel m;
    m.attributes = {{3, "VERTEX_ATTRIB_POSITION", 0},
                    {2, "VERTEX_ATTRIB_TEX_COORD", 2},
                    {4, "VERTEX_ATTRIB_BLEND_WEIGHT", 4},
                    {4, "VERTEX_ATTRIB_BLEND_INDEX", 5}};
    // Each vertex is 13 floats, matching the attribute sizes 3 + 2 + 4 + 4 in the order the
    // attributes are listed.
    m.vertices = {
        -1, -1, 0,   0, 0, 1, 0, 0, 0,   0, 0, 0, 0,
        1,  -1, 0,   1, 0, 1, 0, 0, 0,   1, 0, 0, 0,
        1,  1,  0,   1, 1, 0.5f, 0.5f, 0, 0, 0, 1, 0, 0,
        -1, 1,  0.5f, 0, 1, 1, 0, 0, 0,   1, 0, 0, 0,
    };
    // The two triangles share vertices 0 and 2.
    m.parts = {{"body", {0, 1, 2}}, {"head", {0, 2, 3}}};
    Mat4::createTranslation(0, 1, 0, &m.armPose);
    // The inverse undoes the (0, 1, 0) translation, so it translates by (0, -1, 0).
    m.armInverseBind = m.armPose.getInversed();
    return m;
}

namespace {

// Only 0.0 through 0.3 lack the flag byte: 0.3 gives false, while 0.4, 0.5 and any major above 0
// give true.
bool hasFlags(uint8_t major, uint8_t minor) { return !(major == 0 && minor <= 3); }

void writeKeys(ByteWriter& w, bool flags) {
    // Key 0: rotation, scale and translation; key 1: rotation and translation.
    w.f32(0);
    // With flags, a key writes only the parts its bits name: 0x07 on key 0 has all three, and 0x05
    // on key 1 leaves out 0x02 and with it the scale.
    if (flags) w.u8(0x07);
    w.floats({0, 0, 0, 1}).floats({1, 1, 1}).floats({0, 0, 0});
    w.f32(1);
    if (flags) {
        w.u8(0x05);
        w.floats({0, 0, 0.70710678f, 0.70710678f}).floats({3, 0, 0});
    } else {
        // Without flags every key carries rotation, scale and translation, so key 1 gets a filler
        // scale of 2.
        w.floats({0, 0, 0.70710678f, 0.70710678f}).floats({2, 2, 2}).floats({3, 0, 0});
    }
}

void writeAnimation(ByteWriter& w, const std::string& id, float length, const std::string& bone,
                    bool flags) {
    // Writes the animation id, its length, a bone count of one, the bone's name and a key count of
    // two, followed by the keys.
    w.str(id).f32(length).u32(1).str(bone).u32(2);
    writeKeys(w, flags);
}

} // namespace

std::vector<uint8_t> sampleC3b(uint8_t major, uint8_t minor) {
    const SampleModel m = sampleModel();
    // Old means 0.1 and 0.2. These use usage codes for attributes, a single index block, and a
    // skin section instead of nodes.
    const bool old = major == 0 && minor <= 2;
    std::vector<C3bSection> sections;

    ByteWriter mesh;
    if (old) {
        mesh.u32(static_cast<uint32_t>(m.attributes.size()));
        for (const Attr& a : m.attributes) {
            mesh.u32(a.usageCode).u32(a.size);
        }
        mesh.u32(static_cast<uint32_t>(m.vertices.size())).floats(m.vertices);
        // The single block holds 3 indices, the first part's triangle; the second part appears
        // only in the newer layout.
        mesh.u32(3).u16(0).u16(1).u16(2);
    } else {
        // In the newer layout, a mesh count of one comes first, then each attribute's size, type
        // string and name.
        mesh.u32(1).u32(static_cast<uint32_t>(m.attributes.size()));
        for (const Attr& a : m.attributes) {
            mesh.u32(a.size).str("GL_FLOAT").str(a.name);
        }
        mesh.u32(static_cast<uint32_t>(m.vertices.size())).floats(m.vertices);
        // Parts follow as a count, then each part's id, its index count and its 16-bit indices.
        mesh.u32(static_cast<uint32_t>(m.parts.size()));
        for (const auto& part : m.parts) {
            mesh.str(part.first).u32(static_cast<uint32_t>(part.second.size()));
            for (uint16_t i : part.second) {
                mesh.u16(i);
            }
        }
    }
    sections.push_back({"mesh", kMeshes, mesh.bytes()});

    ByteWriter material;
    // There are three material layouts: 0.1 holds one texture name, 0.2 a count and names, and
    // later ones a full material with an id, 14 floats and two described textures.
    if (major == 0 && minor == 1) {
        material.str("skin.png");
    } else if (major == 0 && minor == 2) {
        material.u32(2).str("skin.png").str("other.png");
    } else {
        material.u32(1).str("mat");
        for (int i = 0; i < 14; ++i) material.f32(1);
        material.u32(2);
        // Each texture gives an id, a file, four floats, a usage and the two wrap modes, in the
        // order the JSON form names type, wrapModeU and wrapModeV.
        material.str("diffuse").str("skin.png").floats({0, 0, 1, 1}).str("DIFFUSE").str("REPEAT").str("CLAMP");
        material.str("alpha").str("alpha.png").floats({0, 0, 1, 1}).str("TRANSPARENCY").str("CLAMP").str("CLAMP");
    }
    sections.push_back({"material", kMaterials, material.bytes()});

    if (old) {
        ByteWriter skin;
        // The skin holds a name and a matrix, then two bones each with its bind matrix. After them
        // come "root" with a matrix and one link placing "arm" under "root" with its pose.
        skin.str("skin").mat(Mat4()).u32(2);
        skin.str("root").mat(Mat4()).str("arm").mat(m.armInverseBind);
        skin.str("root").mat(Mat4());
        skin.u32(1).str("arm").str("root").mat(m.armPose);
        sections.push_back({"skin", kSkin, skin.bytes()});
    } else {
        ByteWriter nodes;
        nodes.u32(2);
        // Skeleton: root with child arm.
        nodes.str("root").u8(1).mat(Mat4()).u32(0).u32(1);
        nodes.str("arm").u8(0).mat(m.armPose).u32(0).u32(0);
        // Drawable node with two skinned parts.
        nodes.str("model").u8(0).mat(Mat4()).u32(2);
        for (const auto& part : m.parts) {
            nodes.str(part.first).str("mat").u32(2);
            nodes.str("root").mat(Mat4()).str("arm").mat(m.armInverseBind);
            nodes.u32(1).u32(2).u32(0).u32(1);
        }
        nodes.u32(0);
        sections.push_back({"nodes", kNodes, nodes.bytes()});
    }

    const bool flags = hasFlags(major, minor);
    // Only 0.3 and 0.4 prefix an animation count and add an "idle" animation before "walk"; the
    // other layouts hold just "walk".
    const bool counted = major == 0 && (minor == 3 || minor == 4);
    ByteWriter animation;
    if (counted) {
        animation.u32(2);
        writeAnimation(animation, "idle", 1.0f, "root", flags);
    }
    writeAnimation(animation, "walk", m.length, "arm", flags);
    const bool later = !(major == 0 && minor <= 4);
    // 0.5 and later store the animation under the section id "walkanimation", while earlier
    // layouts use "walk".
    sections.push_back({later ? "walkanimation" : "walk", kAnimation, animation.bytes()});
    return buildC3b(major, minor, sections);
}

// The stream's default precision of six significant digits applies, so long values such as those
// of an inverse matrix come out rounded in the text.
std::string jsonMatrix(const Mat4& m) {
    std::ostringstream out;
    out << "[";
    for (int i = 0; i < 16; ++i) {
        out << (i ? "," : "") << m.m[i];
    }
    out << "]";
    return out.str();
}

namespace {

std::string jsonFloats(const std::vector<float>& v) {
    std::ostringstream out;
    out << "[";
    for (size_t i = 0; i < v.size(); ++i) {
        out << (i ? "," : "") << v[i];
    }
    out << "]";
    return out.str();
}

std::string jsonIndices(const std::vector<uint16_t>& v) {
    std::ostringstream out;
    out << "[";
    for (size_t i = 0; i < v.size(); ++i) {
        out << (i ? "," : "") << v[i];
    }
    out << "]";
    return out.str();
}

std::string jsonAttributes(const SampleModel& m) {
    std::string out = "[";
    for (size_t i = 0; i < m.attributes.size(); ++i) {
        out += (i ? "," : "");
        out += "{\"size\":" + std::to_string(m.attributes[i].size) +
               ",\"type\":\"GL_FLOAT\",\"attribute\":\"" + m.attributes[i].name + "\"}";
    }
    return out + "]";
}

// std::to_string prints six decimals, so a length of 2 appears as 2.000000. The keys match the
// flagged binary form, where key 1 has no scale.
std::string jsonAnimation(const std::string& id, float length, const std::string& bone) {
    return "{\"id\":\"" + id + "\",\"length\":" + std::to_string(length) +
           ",\"bones\":[{\"boneId\":\"" + bone +
           "\",\"keyframes\":["
           "{\"keytime\":0,\"rotation\":[0,0,0,1],\"scale\":[1,1,1],\"translation\":[0,0,0]},"
           "{\"keytime\":1,\"rotation\":[0,0,0.70710678,0.70710678],\"translation\":[3,0,0]}]}]}";
}

} // namespace

std::string sampleC3t(const std::string& version) {
    const SampleModel m = sampleModel();
    // "1.2" and "0.2" take the single-mesh form, whose one body holds only the first triangle;
    // "1.2" also writes its version as the array [0,1].
    const bool single = version == "1.2" || version == "0.2";
    // Those two and "0.1" carry bones in a "skin" array; any other version, such as "0.3", gets
    // "nodes" instead.
    const bool fromSkin = single || version == "0.1";
    std::string doc = "{";
    doc += version == "1.2" ? "\"version\":[0,1]," : "\"version\":\"" + version + "\",";
    if (single) {
        doc += "\"mesh\":[{\"attributes\":" + jsonAttributes(m) + ",\"body\":[{\"vertices\":" +
               jsonFloats(m.vertices) + ",\"vertexsize\":" + std::to_string(m.vertices.size()) +
               ",\"indices\":[0,1,2],\"indexnum\":3}]}],";
    } else {
        doc += "\"meshes\":[{\"attributes\":" + jsonAttributes(m) + ",\"vertices\":" +
               jsonFloats(m.vertices) + ",\"parts\":[";
        for (size_t i = 0; i < m.parts.size(); ++i) {
            doc += (i ? "," : "");
            doc += "{\"id\":\"" + m.parts[i].first + "\",\"indices\":" + jsonIndices(m.parts[i].second) + "}";
        }
        doc += "]}],";
    }
    // The material form follows the version: "1.2" gets a base filename, "0.2" plain texture
    // names, and the rest full materials with typed textures.
    if (version == "1.2") {
        doc += "\"material\":[{\"base\":[{\"filename\":\"skin.png\"}]}],";
    } else if (version == "0.2") {
        doc += "\"material\":[{\"textures\":\"skin.png\"},{\"textures\":\"other.png\"}],";
    } else {
        doc += "\"materials\":[{\"id\":\"mat\",\"textures\":["
               "{\"filename\":\"skin.png\",\"type\":\"DIFFUSE\",\"wrapModeU\":\"REPEAT\",\"wrapModeV\":\"CLAMP\"},"
               "{\"filename\":\"alpha.png\",\"type\":\"TRANSPARENCY\",\"wrapModeU\":\"CLAMP\",\"wrapModeV\":\"CLAMP\"}]}],";
    }
    if (fromSkin) {
        doc += "\"skin\":[{\"bones\":[{\"node\":\"root\",\"bindshape\":" + jsonMatrix(Mat4()) +
               "},{\"node\":\"arm\",\"bindshape\":" + jsonMatrix(m.armInverseBind) +
               "}]},{\"id\":\"root\",\"tansform\":" + jsonMatrix(Mat4()) +
               ",\"children\":[{\"id\":\"arm\",\"tansform\":" + jsonMatrix(m.armPose) + "}]}],";
    } else {
        std::string parts;
        for (size_t i = 0; i < m.parts.size(); ++i) {
            parts += (i ? "," : "");
            parts += "{\"meshpartid\":\"" + m.parts[i].first +
                     "\",\"materialid\":\"mat\",\"bones\":[{\"node\":\"root\",\"transform\":" +
                     jsonMatrix(Mat4()) + "},{\"node\":\"arm\",\"transform\":" +
                     jsonMatrix(m.armInverseBind) + "}]}";
        }
        doc += "\"nodes\":[{\"id\":\"root\",\"skeleton\":true,\"transform\":" + jsonMatrix(Mat4()) +
               ",\"children\":[{\"id\":\"arm\",\"transform\":" + jsonMatrix(m.armPose) +
               "}]},{\"id\":\"model\",\"skeleton\":false,\"parts\":[" + parts + "]}],";
    }
    // The single forms name the list "animation" and the rest "animations"; every form holds
    // "idle" followed by "walk".
    doc += single ? "\"animation\":[" : "\"animations\":[";
    doc += jsonAnimation("idle", 1.0f, "root") + "," + jsonAnimation("walk", m.length, "arm") + "]}";
    return doc;
}

} // namespace kiln::test3d
