/*
 * Loads a .c3b or .c3t model file into memory once and sends each record request to the loader for
 * the file's format and version. load picks the branch from the file extension and sets _path only
 * on success, and every loader refuses to run while _path is empty. The binary branch keeps the
 * file bytes in _binaryBuffer behind _reader. It also parses the reference table that maps section
 * types and ids to offsets, which seekToFirstType then uses. A process-wide instance is created on
 * first use and freed by destroyInstance.
 */
#include "3d/Bundle3D.h"

#include <cctype>
#include <cstdio>
#include <new>

#include "core/Log.h"
#include "platform/FileUtils.h"

namespace kiln {

namespace {

// The shared instance is null until the first getInstance call and again after destroyInstance.
Bundle3D* s_instance = nullptr;

} // namespace

Bundle3D* Bundle3D::getInstance() {
    if (!s_instance) {
        // With nothrow new, a failed allocation leaves the instance null, and the next call tries
        // again.
        s_instance = new (std::nothrow) Bundle3D();
    }
    return s_instance;
}

void Bundle3D::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

Bundle3D::Bundle3D() = default;

Bundle3D::~Bundle3D() {
    // clear releases only the buffers of the current format, so the destructor runs it once for
    // each format.
    _isBinary = false;
    clear();
    _isBinary = true;
    clear();
}

// Lets a loader log and fail in a single return statement.
bool Bundle3D::failed(const char* what) const {
    log("Bundle3D: %s: %s", _path.c_str(), what);
    return false;
}

void Bundle3D::clear() {
    if (!_isBinary) {
        _jsonDocument.SetNull();
        _jsonBuffer.reset();
    } else {
        // The reader is detached before the buffer it points into is freed.
        _reader.init(nullptr, 0);
        _binaryBuffer.reset();
        _references.clear();
    }
}

void Bundle3D::getModelRelativePath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // Keeps everything through the last slash: "models/orc.c3b" gives "models/", and a bare
    // "orc.c3b" gives an empty string. Texture paths are later prefixed with this directory.
    _modelDirectory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool Bundle3D::isOldFormat() const {
    return _version == "0.1" || _version == "0.2" || _version == "1.2";
}

bool Bundle3D::load(const std::string& path) {
    // Loading the file that is already loaded does nothing, so several loaders can call load with
    // the same path.
    if (!path.empty() && path == _path) {
        return true;
    }
    // This runs before the extension check, so the directory changes even when loading fails.
    getModelRelativePath(path);
    bool ok = false;
    if (path.size() >= 4) {
        std::string ext = path.substr(path.size() - 4);
        for (char& c : ext) {
            // The comparison is in lower case, so ".C3B" matches too.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (ext == ".c3t") {
            _isBinary = false;
            ok = loadJson(path);
        } else if (ext == ".c3b") {
            _isBinary = true;
            ok = loadBinary(path);
        } else {
            log("Bundle3D: %s: not a .c3b or .c3t file", path.c_str());
        }
    } else {
        log("Bundle3D: '%s': path too short for a model file", path.c_str());
    }
    // A failed load also forgets the previous file, so the loaders refuse to run until the next
    // successful load.
    _path = ok ? path : std::string();
    return ok;
}

bool Bundle3D::loadBinary(const std::string& path) {
    clear();
    _binaryBuffer.reset(new (std::nothrow) Data(FileUtils::getInstance()->getDataFromFile(path)));
    if (!_binaryBuffer || _binaryBuffer->isNull()) {
        _binaryBuffer.reset();
        log("Bundle3D: %s: cannot read the file", path.c_str());
        return false;
    }
    // _reader points into _binaryBuffer, which must outlive it.
    _reader.init(reinterpret_cast<char*>(_binaryBuffer->getBytes()), _binaryBuffer->getSize());

    // Unlike failed, this also frees the buffer.
    auto fail = [&](const char* what) {
        log("Bundle3D: %s: %s", path.c_str(), what);
        clear();
        return false;
    };
    uint8_t magic[4];
    if (!_reader.readExact(magic, 1, 4) || magic[0] != 'C' || magic[1] != '3' ||
        magic[2] != 'B' || magic[3] != 0) {
        return fail("bad magic");
    }
    uint8_t version[2];
    if (!_reader.readExact(version, 1, 2)) {
        return fail("no version");
    }
    char text[16];
    // The two bytes become "major.minor": bytes 0 and 3 give "0.3", the string that the version
    // checks compare against.
    std::snprintf(text, sizeof(text), "%d.%d", version[0], version[1]);
    _version = text;

    uint32_t count = 0;
    // A reference takes at least 12 bytes (id length, type, offset).
    if (!_reader.readU32(count) || !_reader.fits(count, 12)) {
        return fail("bad reference count");
    }
    _references.resize(count);
    for (BundleReference& ref : _references) {
        if (!_reader.readString(ref.id) || ref.id.empty() || !_reader.readU32(ref.type) ||
            !_reader.readU32(ref.offset)) {
            return fail("bad reference table");
        }
    }
    return true;
}

BundleReference* Bundle3D::seekToFirstType(unsigned int type, const std::string& id) {
    for (BundleReference& ref : _references) {
        // An empty id matches any reference of the type, and the first match in table order wins.
        if (ref.type == type && (id.empty() || ref.id == id)) {
            // A failed seek is reported the same way as a missing section.
            if (!_reader.seek(static_cast<long int>(ref.offset), 0)) {
                return nullptr;
            }
            return &ref;
        }
    }
    return nullptr;
}

AABB Bundle3D::calculateAABB(const std::vector<float>& vertex, int stride,
                             const std::vector<unsigned short>& index) {
    AABB aabb;
    // stride is taken in bytes and divided into 4-byte floats: a stride of 32 gives a step of 8,
    // so index 3 reads floats 24 to 26.
    const size_t step = stride > 0 ? static_cast<size_t>(stride / 4) : 0;
    for (unsigned short i : index) {
        const size_t base = i * step;
        // Skips any index whose three floats would run past the array.
        if (base + 2 >= vertex.size()) {
            continue;
        }
        const Vec3 point(vertex[base], vertex[base + 1], vertex[base + 2]);
        aabb.updateMinMax(&point, 1);
    }
    return aabb;
}

GLenum Bundle3D::parseGLType(const std::string& str) {
    static const struct {
        const char* name;
        GLenum value;
    } types[] = {{"GL_BYTE", GL_BYTE},   {"GL_UNSIGNED_BYTE", GL_UNSIGNED_BYTE},
                 {"GL_SHORT", GL_SHORT}, {"GL_UNSIGNED_SHORT", GL_UNSIGNED_SHORT},
                 {"GL_INT", GL_INT},     {"GL_UNSIGNED_INT", GL_UNSIGNED_INT},
                 {"GL_FLOAT", GL_FLOAT}, {"REPEAT", GL_REPEAT},
                 {"CLAMP", GL_CLAMP_TO_EDGE}};
    for (const auto& t : types) {
        if (str == t.name) {
            return t.value;
        }
    }
    // Unknown names give 0.
    return 0;
}

NTextureData::Usage Bundle3D::parseGLTextureType(const std::string& str) {
    static const char* const names[] = {"NONE",      "DIFFUSE", "EMISSIVE", "AMBIENT",
                                        "SPECULAR",  "SHININESS", "NORMAL", "BUMP",
                                        "TRANSPARENCY", "REFLECTION"};
    for (int i = 0; i < 10; ++i) {
        if (str == names[i]) {
            // The Usage value is the list position plus one, so "DIFFUSE" at position 1 gives 2.
            return static_cast<NTextureData::Usage>(i + 1);
        }
    }
    return NTextureData::Usage::Unknown;
}

int Bundle3D::parseGLProgramAttribute(const std::string& str) {
    static const char* const names[] = {
        "VERTEX_ATTRIB_POSITION",   "VERTEX_ATTRIB_COLOR",      "VERTEX_ATTRIB_TEX_COORD",
        "VERTEX_ATTRIB_TEX_COORD1", "VERTEX_ATTRIB_TEX_COORD2", "VERTEX_ATTRIB_TEX_COORD3",
        "VERTEX_ATTRIB_NORMAL",     "VERTEX_ATTRIB_BLEND_WEIGHT", "VERTEX_ATTRIB_BLEND_INDEX"};
    for (int i = 0; i < 9; ++i) {
        if (str == names[i]) {
            // The position in the list is the attribute slot; unknown names give -1.
            return i;
        }
    }
    return -1;
}

// Format dispatch.

bool Bundle3D::loadMeshDatas(MeshDatas& meshdatas) {
    // The output is reset before anything else, so even a refused call leaves no earlier records
    // in it.
    meshdatas.resetData();
    if (_path.empty()) {
        return failed("no model loaded");
    }
    if (_isBinary) {
        // Binary 0.1 and 0.2 share one layout; on the JSON side, 1.2 and 0.2 share theirs.
        return (_version == "0.1" || _version == "0.2") ? loadMeshDatasBinary_0_1(meshdatas)
                                                       : loadMeshDatasBinary(meshdatas);
    }
    return (_version == "1.2" || _version == "0.2") ? loadMeshDataJson_0_1(meshdatas)
                                                   : loadMeshDatasJson(meshdatas);
}

bool Bundle3D::loadMaterials(MaterialDatas& materialdatas) {
    materialdatas.resetData();
    if (_path.empty()) {
        return failed("no model loaded");
    }
    if (_isBinary) {
        if (_version == "0.1") return loadMaterialsBinary_0_1(materialdatas);
        if (_version == "0.2") return loadMaterialsBinary_0_2(materialdatas);
        return loadMaterialsBinary(materialdatas);
    }
    if (_version == "1.2") return loadMaterialDataJson_0_1(materialdatas);
    if (_version == "0.2") return loadMaterialDataJson_0_2(materialdatas);
    return loadMaterialsJson(materialdatas);
}

bool Bundle3D::loadNodes(NodeDatas& nodedatas) {
    if (_path.empty()) {
        return failed("no model loaded");
    }
    // These versions store no node section, so their node tree is rebuilt from the skin.
    const bool fromSkin = _isBinary ? (_version == "0.1" || _version == "0.2")
                                    : (_version == "0.1" || _version == "0.2" || _version == "1.2");
    if (fromSkin) {
        return loadNodesFromSkin(nodedatas);
    }
    return _isBinary ? loadNodesBinary(nodedatas) : loadNodesJson(nodedatas);
}

// The id is not used here.
bool Bundle3D::loadSkinData(const std::string& /*id*/, SkinData* skindata) {
    if (!skindata) {
        return false;
    }
    skindata->resetData();
    if (_path.empty()) {
        return failed("no model loaded");
    }
    return _isBinary ? loadSkinDataBinary(skindata) : loadSkinDataJson(skindata);
}

bool Bundle3D::loadAnimationData(const std::string& id, Animation3DData* animationdata) {
    if (!animationdata) {
        return false;
    }
    // The output is reset before the format branch, so a refusal leaves it empty.
    animationdata->resetData();
    if (_path.empty()) {
        return failed("no model loaded");
    }
    return _isBinary ? loadAnimationDataBinary(id, animationdata)
                     : loadAnimationDataJson(id, animationdata);
}

} // namespace kiln
