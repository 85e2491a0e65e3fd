/*
 * Reads Wavefront OBJ text and its MTL material libraries into flat position, normal and texcoord
 * arrays, plus a 16-bit index list per shape. ObjParser walks the file line by line, storing raw
 * v, vn and vt records and the faces of the current group. An o or g line, and the end of the
 * text, flushes those faces into a shape. Flushing fans each face into triangles and turns each
 * distinct position/texcoord/normal triple into one output vertex, shared through a cache across
 * all shapes. The first error stops the parse, and LoadObj then empties the result.
 */
#include "3d/ObjLoader.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/EngineUtils.h"
#include "core/Log.h"
#include "platform/FileUtils.h"

namespace kiln {

namespace {

constexpr size_t kMaxNameLength = 4095;
// Emitted vertices are numbered by 16-bit indices.
constexpr size_t kMaxVertices = 65536;

// Key of the vertex cache: ordered by position, then normal, then texcoord index, so two corners
// share a vertex only when all three match; -1 marks an absent texcoord or normal.
struct vertex_index {
    int v_idx = 0;
    int vt_idx = -1;
    int vn_idx = -1;

    bool operator<(const vertex_index& o) const {
        if (v_idx != o.v_idx) return v_idx < o.v_idx;
        if (vn_idx != o.vn_idx) return vn_idx < o.vn_idx;
        return vt_idx < o.vt_idx;
    }
};

bool isSpace(char c) { return c == ' ' || c == '\t'; }

// One line of text, walked from the front.
class Cursor {
public:
    explicit Cursor(const std::string& line) : _line(line) {}

    bool atEnd() const { return _pos >= _line.size(); }
    char peek() const { return atEnd() ? '\0' : _line[_pos]; }
    const char* here() const { return _line.c_str() + _pos; }
    void skipSpaces() {
        while (!atEnd() && isSpace(_line[_pos])) ++_pos;
    }
    // A keyword followed by a space or a tab.
    bool keyword(const char* word) {
        // Requiring a blank after the word keeps "v" from matching "vn" and "vt" lines; a failed
        // match leaves the position unchanged, so keywords can be tried one after another.
        size_t n = 0;
        while (word[n]) {
            if (_pos + n >= _line.size() || _line[_pos + n] != word[n]) {
                return false;
            }
            ++n;
        }
        if (_pos + n >= _line.size() || !isSpace(_line[_pos + n])) {
            return false;
        }
        _pos += n + 1;
        return true;
    }
    // Numbers may follow any run of blanks, as column-aligned exporters write them.
    float number() {
        skipSpaces();
        // After reading, the rest of the token up to a blank or CR is skipped, so text glued to a
        // number is ignored.
        const float value = static_cast<float>(utils::atof(here()));
        while (!atEnd() && !isSpace(_line[_pos]) && _line[_pos] != '\r') ++_pos;
        skipSpaces();
        return value;
    }
    int integer() {
        skipSpaces();
        const int value = std::atoi(here());
        while (!atEnd() && !isSpace(_line[_pos]) && _line[_pos] != '\r') ++_pos;
        skipSpaces();
        return value;
    }
    std::string word() {
        skipSpaces();
        const size_t start = _pos;
        // Names stop at a blank or CR and are cut to kMaxNameLength (4095) characters.
        while (!atEnd() && !isSpace(_line[_pos]) && _line[_pos] != '\r' &&
               _pos - start < kMaxNameLength) {
            ++_pos;
        }
        return _line.substr(start, _pos - start);
    }
    std::string token() {
        const size_t start = _pos;
        while (!atEnd() && !isSpace(_line[_pos]) && _line[_pos] != '\r') ++_pos;
        return _line.substr(start, _pos - start);
    }
    std::string rest() const { return atEnd() ? std::string() : _line.substr(_pos); }

private:
    const std::string& _line;
    size_t _pos = 0;
};

// Calls `visit` with each line, without its LF. Lines of any length are read.
template <typename Visit>
void forEachLine(const std::string& text, Visit visit) {
    // "a\nb\n" visits "a" and "b" with no empty last line; a CR before the LF is kept, and callers
    // treat it as the end of the line.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        visit(text.substr(start, end - start));
        start = end + 1;
    }
}

// Resolves a written index against the entries read so far; false when it
// names no entry.
bool resolveIndex(long written, size_t count, int& index) {
    // With 5 entries, 3 gives index 2, -1 gives index 4 and 6 fails. Entries are counted as read
    // so far, so a face cannot refer to a later record.
    long resolved = 0;
    if (written > 0) {
        resolved = written - 1;
    } else if (written < 0) {
        resolved = static_cast<long>(count) + written;
    }
    if (resolved < 0 || static_cast<size_t>(resolved) >= count) {
        return false;
    }
    index = static_cast<int>(resolved);
    return true;
}

bool parseCorner(const std::string& token, size_t positions, size_t texcoords, size_t normals,
                 vertex_index& corner) {
    const char* text = token.c_str();
    char* end = nullptr;
    // Accepted forms are p, p/t, p//n and p/t/n; any text after the last number makes the corner
    // invalid.
    const long p = std::strtol(text, &end, 10);
    if (end == text || !resolveIndex(p, positions, corner.v_idx)) {
        return false;
    }
    corner.vt_idx = -1;
    corner.vn_idx = -1;
    if (*end != '/') {
        return *end == '\0';
    }
    text = end + 1;
    if (*text != '/') {
        const long t = std::strtol(text, &end, 10);
        if (end == text || !resolveIndex(t, texcoords, corner.vt_idx)) {
            return false;
        }
        text = end;
        if (*text != '/') {
            return *text == '\0';
        }
    }
    text += 1;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || !resolveIndex(n, normals, corner.vn_idx)) {
        return false;
    }
    return true;
}

class ObjParser {
public:
    ObjParser(ObjLoader::shapes_t& shapes, std::string mtlBase)
        : _shapes(shapes), _mtlBase(std::move(mtlBase)) {
        InitMaterial(_material);
    }

    std::string parse(const std::string& text) {
        forEachLine(text, [this](const std::string& line) {
            // After the first error, the remaining lines are skipped and the pending faces are not
            // flushed.
            if (_error.empty()) {
                parseLine(line);
            }
        });
        if (_error.empty()) {
            flush();
        }
        return _error;
    }

private:
    void parseLine(const std::string& line) {
        Cursor c(line);
        c.skipSpaces();
        if (c.atEnd() || c.peek() == '#' || c.peek() == '\r') {
            return;
        }
        if (c.keyword("f")) {
            parseFace(c);
        } else if (c.keyword("v")) {
            for (int i = 0; i < 3; ++i) _rawPositions.push_back(c.number());
        } else if (c.keyword("vn")) {
            for (int i = 0; i < 3; ++i) _rawNormals.push_back(c.number());
        } else if (c.keyword("vt")) {
            for (int i = 0; i < 2; ++i) _rawTexcoords.push_back(c.number());
        } else if (c.keyword("usemtl")) {
            // A name with no entry in the loaded libraries falls back to the default material
            // rather than keeping the previous one.
            auto it = _materials.find(c.word());
            if (it != _materials.end()) {
                _material = it->second;
            } else {
                InitMaterial(_material);
            }
        } else if (c.keyword("mtllib")) {
            const std::string name = c.word();
            // LoadMtl clears the map first, so a later mtllib replaces the materials of an earlier
            // one.
            const std::string error = LoadMtl(_materials, name.c_str(), _mtlBase.c_str());
            if (!error.empty()) {
                // The faces read so far stay: a missing library only loses materials.
                log("ObjLoader: %s", trim(error).c_str());
            }
        } else if (c.keyword("o")) {
            // Faces are flushed before the name changes, so they keep the name of the group they
            // were read in. usemtl does not flush, so whichever material is in effect at flush
            // time applies to the whole group.
            flush();
            _name = c.word();
        } else if (c.keyword("g")) {
            flush();
            _name = c.word();
        }
    }

    void parseFace(Cursor& c) {
        std::vector<vertex_index> face;
        while (true) {
            c.skipSpaces();
            if (c.atEnd() || c.peek() == '\r') {
                break;
            }
            const std::string token = c.token();
            vertex_index corner;
            if (!parseCorner(token, _rawPositions.size() / 3, _rawTexcoords.size() / 2,
                             _rawNormals.size() / 3, corner)) {
                _error = "Bad face corner [" + token + "]\n";
                return;
            }
            face.push_back(corner);
        }
        // Faces are kept as read and only triangulated at flush, when the group's material and
        // name are final.
        _faces.push_back(std::move(face));
    }

    bool emit(const vertex_index& corner, unsigned short& number) {
        // A corner seen before returns its earlier number, so shared corners become shared
        // vertices.
        auto it = _cache.find(corner);
        if (it != _cache.end()) {
            number = it->second;
            return true;
        }
        const size_t emitted = _shapes.positions.size() / 3;
        // Numbers 0 to 65535 fit in unsigned short, so the 65537th distinct vertex fails.
        if (emitted >= kMaxVertices) {
            _error = "Too many vertices (more than 65536)\n";
            return false;
        }
        // Every emitted vertex must carry the same streams, or the lists
        // fall out of step with the positions.
        const bool hasNormal = corner.vn_idx >= 0;
        const bool hasTexcoord = corner.vt_idx >= 0;
        if (emitted > 0 && (hasNormal != _withNormals || hasTexcoord != _withTexcoords)) {
            _error = "Face corners mix vertices with and without normals or texture coordinates\n";
            return false;
        }
        _withNormals = hasNormal;
        _withTexcoords = hasTexcoord;
        const size_t p = static_cast<size_t>(corner.v_idx) * 3;
        _shapes.positions.insert(_shapes.positions.end(), _rawPositions.begin() + p,
                                 _rawPositions.begin() + p + 3);
        if (hasNormal) {
            const size_t n = static_cast<size_t>(corner.vn_idx) * 3;
            _shapes.normals.insert(_shapes.normals.end(), _rawNormals.begin() + n,
                                   _rawNormals.begin() + n + 3);
        }
        if (hasTexcoord) {
            const size_t t = static_cast<size_t>(corner.vt_idx) * 2;
            _shapes.texcoords.insert(_shapes.texcoords.end(), _rawTexcoords.begin() + t,
                                     _rawTexcoords.begin() + t + 2);
        }
        number = static_cast<unsigned short>(emitted);
        _cache.emplace(corner, number);
        return true;
    }

    void flush() {
        if (_faces.empty()) {
            return;
        }
        ObjLoader::shape_t shape;
        for (const auto& face : _faces) {
            // Fan triangulation around the first corner: a quad 1 2 3 4 gives (1,2,3) and (1,3,4).
            // A face of fewer than three corners gives no triangle.
            for (size_t k = 2; k < face.size(); ++k) {
                const vertex_index* corners[3] = {&face[0], &face[k - 1], &face[k]};
                for (const vertex_index* corner : corners) {
                    unsigned short number = 0;
                    if (!emit(*corner, number)) {
                        // The unfinished shape is dropped; the error set by emit stops the parse.
                        _faces.clear();
                        return;
                    }
                    shape.indices.push_back(number);
                }
            }
        }
        shape.name = _name;
        shape.material = _material;
        _shapes.shapes.push_back(std::move(shape));
        _faces.clear();
    }

    ObjLoader::shapes_t& _shapes;
    std::string _mtlBase;
    std::string _error;
    std::vector<float> _rawPositions;
    std::vector<float> _rawNormals;
    std::vector<float> _rawTexcoords;
    std::vector<std::vector<vertex_index>> _faces;
    ObjLoader::material_t _material;
    std::string _name;
    std::map<std::string, ObjLoader::material_t> _materials;
    std::map<vertex_index, unsigned short> _cache;
    // Streams carried by every emitted vertex, fixed by the first one.
    bool _withNormals = false;
    bool _withTexcoords = false;
};


void storeMaterial(std::map<std::string, ObjLoader::material_t>& materials,
                   const ObjLoader::material_t& material) {
    // emplace keeps an existing entry, so of two materials with the same name, the first one
    // stays.
    materials.emplace(material.name, material);
}

} // namespace

// Defaults: all colours zero, illumination 0, and dissolve, shininess and refraction index 1, with
// no maps and no extra parameters.
void InitMaterial(ObjLoader::material_t& material) {
    material.name.clear();
    material.ambient_map.clear();
    material.diffuse_map.clear();
    material.specular_map.clear();
    material.normal_map.clear();
    for (int i = 0; i < 3; ++i) {
        material.ambient[i] = 0.0f;
        material.diffuse[i] = 0.0f;
        material.specular[i] = 0.0f;
        material.transmittance[i] = 0.0f;
        material.emission[i] = 0.0f;
    }
    material.illumination = 0;
    material.dissolve = 1.0f;
    material.shininess = 1.0f;
    material.refraction_index = 1.0f;
    material.other_parameters.clear();
}

std::string trim(const std::string& str) {
    size_t end = str.size();
    // Only trailing CR and LF are removed; trailing spaces and tabs stay.
    while (end > 0 && (str[end - 1] == '\r' || str[end - 1] == '\n')) {
        --end;
    }
    return str.substr(0, end);
}

std::string LoadMtl(std::map<std::string, ObjLoader::material_t>& materials,
                    const char* fileName, const char* mtlBasePath) {
    // The map is emptied even when the file then fails to open.
    materials.clear();
    const std::string name = fileName ? fileName : "";
    const std::string base = mtlBasePath ? mtlBasePath : "";
    // Relative to the model's folder, and kept inside the resource folders.
    const std::string path = name.empty() ? std::string() : FileUtils::getInstance()->resolveReferencedName(name, base);
    if (path.empty()) {
        return "Cannot open file [" + base + name + "]: outside the resource folders\n";
    }
    // Opened where the search paths found it, never relative to the working folder.
    std::ifstream in(FileUtils::getInstance()->fullPathForFilename(path), std::ios::binary);
    if (!in) {
        return "Cannot open file [" + path + "]\n";
    }
    std::ostringstream content;
    content << in.rdbuf();

    ObjLoader::material_t material;
    InitMaterial(material);
    // Properties accumulate in material until the next newmtl, which stores it and starts a
    // default one; the last material is stored after the loop.
    forEachLine(content.str(), [&](const std::string& line) {
        Cursor c(line);
        c.skipSpaces();
        if (c.atEnd() || c.peek() == '#' || c.peek() == '\r') {
            return;
        }
        auto readColour = [&c](float* rgb) {
            for (int i = 0; i < 3; ++i) rgb[i] = c.number();
        };
        auto readMap = [&c]() {
            // The rest of the line after the separating blanks.
            c.skipSpaces();
            return trim(c.rest());
        };
        if (c.keyword("newmtl")) {
            storeMaterial(materials, material);
            InitMaterial(material);
            material.name = c.word();
        } else if (c.keyword("Ni")) {
            material.refraction_index = c.number();
        } else if (c.keyword("Ns")) {
            material.shininess = c.number();
        } else if (c.keyword("Ka")) {
            readColour(material.ambient);
        } else if (c.keyword("Kd")) {
            readColour(material.diffuse);
        } else if (c.keyword("Ks")) {
            readColour(material.specular);
        } else if (c.keyword("Kt")) {
            readColour(material.transmittance);
        } else if (c.keyword("Ke")) {
            readColour(material.emission);
        } else if (c.keyword("illum")) {
            material.illumination = c.integer();
        } else if (c.keyword("Tr") || c.keyword("d")) {
            material.dissolve = c.number();
        } else if (c.keyword("map_Ka")) {
            material.ambient_map = readMap();
        } else if (c.keyword("map_Kd")) {
            material.diffuse_map = readMap();
        } else if (c.keyword("map_Ks")) {
            material.specular_map = readMap();
        } else if (c.keyword("map_Ns")) {
            material.normal_map = readMap();
        } else {
            // Any other key is kept as text, split at the first space, or at the first tab when
            // there is no space: "Pr 0.5" stores key "Pr" with value "0.5". A line with no blank
            // is dropped.
            const std::string text = c.rest();
            size_t split = text.find(' ');
            if (split == std::string::npos) {
                split = text.find('\t');
            }
            if (split != std::string::npos) {
                material.other_parameters.emplace(text.substr(0, split), text.substr(split + 1));
            }
        }
    });
    storeMaterial(materials, material);
    return std::string();
}

std::string ObjLoader::LoadObj(shapes_t& shapes, const char* fileName, const char* mtlBasePath) {
    // shapes starts empty, so nothing from an earlier call remains.
    shapes.reset();
    const std::string name = fileName ? fileName : "";
    const std::string text = FileUtils::getInstance()->getStringFromFile(name);
    if (text.empty()) {
        return "Cannot open file [" + name + "]\n";
    }
    std::string base;
    if (mtlBasePath) {
        base = mtlBasePath;
    } else {
        // Without a given base, libraries are looked up next to the model: "models/box.obj" gives
        // "models/".
        const size_t slash = name.find_last_of('/');
        base = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    }
    ObjParser parser(shapes, base);
    const std::string error = parser.parse(text);
    if (!error.empty()) {
        // No partial shapes are returned together with an error.
        shapes.reset();
    }
    return error;
}

} // namespace kiln
