#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Types.h"
#include "core/math/Mat4.h"
#include "support/LogCapture.h"
#include "support/SpriteFixtures.h"

namespace kiln::test3d {

// The shared test helpers, under the names these tests use.
using test::LogCapture;
using test::TempFolder;
using test::writePng;
using test::writeText;

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Little-endian byte builder for binary model files.
class ByteWriter {
public:
    ByteWriter& u8(uint8_t v);
    ByteWriter& u16(uint16_t v);
    ByteWriter& u32(uint32_t v);
    ByteWriter& f32(float v);
    ByteWriter& floats(const std::vector<float>& v);
    ByteWriter& str(const std::string& s);
    ByteWriter& mat(const Mat4& m);
    ByteWriter& raw(const std::vector<uint8_t>& bytes);
    const std::vector<uint8_t>& bytes() const { return _bytes; }
    size_t size() const { return _bytes.size(); }

private:
    std::vector<uint8_t> _bytes;
};

struct C3bSection {
    std::string id;
    uint32_t type;
    std::vector<uint8_t> body;
};

// A whole .c3b file: header, reference table (offsets computed) and sections.
std::vector<uint8_t> buildC3b(uint8_t major, uint8_t minor, const std::vector<C3bSection>& sections);

// The section kinds of the format.
constexpr uint32_t kNodes = 2;
constexpr uint32_t kAnimation = 3;
constexpr uint32_t kMaterials = 16;
constexpr uint32_t kMeshes = 34;
constexpr uint32_t kSkin = 36;

// One vertex attribute as written in the files.
struct Attr {
    uint32_t size;
    std::string name;    // "VERTEX_ATTRIB_POSITION", ...
    uint32_t usageCode;  // the oldest layout's code for it
};

// A small model shared by the readers' tests: a skinned quad of two parts
// with two bones ("root" and its child "arm"), one material with a diffuse
// and a transparency texture, and one animation "walk" with translation,
// rotation and scale keys on "arm".
struct SampleModel {
    std::vector<Attr> attributes;  // position 3, tex coord 2, blend weight 4, blend index 4
    std::vector<float> vertices;   // 4 vertices
    std::vector<std::pair<std::string, std::vector<uint16_t>>> parts;
    Mat4 armPose;                  // local transform of "arm"
    Mat4 armInverseBind;
    float length = 2.0f;
};
SampleModel sampleModel();

// The sample model in every binary layout: version "major.minor".
std::vector<uint8_t> sampleC3b(uint8_t major, uint8_t minor);
// The sample model as a .c3t document of the version (the "1.2" form takes
// an array as version).
std::string sampleC3t(const std::string& version);

// JSON text of a matrix.
std::string jsonMatrix(const Mat4& m);

} // namespace kiln::test3d
