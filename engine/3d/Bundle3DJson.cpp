// The .c3t (JSON) branch of the model reader. Every key is type-checked: a
// required key that is absent or of another type rejects the section.
#include <cstring>
#include <new>

#include <rapidjson/error/en.h>

#include "3d/Bundle3D.h"
#include "core/JsonParsing.h"
#include "core/Log.h"
#include "platform/FileUtils.h"

namespace kiln {

namespace {

using JValue = rapidjson::Value;

// Bounds the recursion of parseNodesRecursivelyJson and walkSkinBones. A node or bone nested
// deeper than this fails the whole tree.
constexpr int kMaxJsonNodeDepth = 256;

// How far a declared size may run past the values given (they are zero-filled).
constexpr size_t kMaxPadding = 65536;

// Returns null both for a non-object and for a missing key, so callers can pass any JSON value and
// test a single pointer.
const JValue* member(const JValue& object, const char* key) {
    if (!object.IsObject()) {
        return nullptr;
    }
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

const JValue* arrayMember(const JValue& object, const char* key) {
    const JValue* v = member(object, key);
    return v && v->IsArray() ? v : nullptr;
}

// Copies by explicit length, so a string containing embedded NUL characters is kept whole. On
// failure, out is left untouched.
bool stringMember(const JValue& object, const char* key, std::string& out) {
    const JValue* v = member(object, key);
    if (!v || !v->IsString()) {
        return false;
    }
    out.assign(v->GetString(), v->GetStringLength());
    return true;
}

// Accepts only values that fit an int. A floating value such as 3.0 counts as absent.
bool intMember(const JValue& object, const char* key, int& out) {
    const JValue* v = member(object, key);
    if (!v || !v->IsInt()) {
        return false;
    }
    out = v->GetInt();
    return true;
}

// A matrix from up to 16 numbers over the identity; false for a value that
// is not an array of numbers.
bool readMatrix(const JValue* value, Mat4& m) {
    // A missing transform means identity, which is why the identity is set before the null check.
    // Fewer than 16 numbers fill the leading elements in order and keep the identity elsewhere.
    // Numbers past the sixteenth are ignored.
    m.setIdentity();
    if (!value) {
        return true;
    }
    if (!value->IsArray()) {
        return false;
    }
    const rapidjson::SizeType n = value->Size() < 16 ? value->Size() : 16;
    for (rapidjson::SizeType k = 0; k < n; ++k) {
        if (!(*value)[k].IsNumber()) {
            return false;
        }
        m.m[k] = static_cast<float>((*value)[k].GetDouble());
    }
    return true;
}

// Unlike readMatrix, a missing value is a failure here, and the array must hold at least count
// numbers; any extras are ignored. out must have room for count floats.
bool readFloats(const JValue* value, float* out, rapidjson::SizeType count) {
    if (!value || !value->IsArray() || value->Size() < count) {
        return false;
    }
    for (rapidjson::SizeType k = 0; k < count; ++k) {
        if (!(*value)[k].IsNumber()) {
            return false;
        }
        out[k] = static_cast<float>((*value)[k].GetDouble());
    }
    return true;
}

// Each attribute takes 1 to 4 floats and is stored as size * 4 bytes, the factor
// MeshData::getVertexCount divides by. A failure partway leaves earlier attributes in meshData,
// which the callers then discard along with it.
bool readAttributes(const JValue& mesh, MeshData* meshData) {
    const JValue* attributes = arrayMember(mesh, "attributes");
    if (!attributes) {
        return false;
    }
    for (const JValue& a : attributes->GetArray()) {
        MeshVertexAttrib attrib;
        int size = 0;
        std::string type;
        std::string name;
        if (!intMember(a, "size", size) || size < 1 || size > 4 || !stringMember(a, "type", type) ||
            !stringMember(a, "attribute", name)) {
            return false;
        }
        attrib.size = size;
        attrib.type = Bundle3D::parseGLType(type);
        attrib.attribute = Bundle3D::parseGLProgramAttribute(name);
        attrib.sizeInBytes = size * 4;
        meshData->attributes.push_back(attrib);
    }
    meshData->attributeCount = static_cast<int>(meshData->attributes.size());
    return true;
}

bool readIndices(const JValue& array, MeshData::IndexArray& indices, size_t limit,
                 size_t vertexCount) {
    // The caller must size indices beforehand, and limit caps how many entries are read. Each
    // value must be an unsigned integer below vertexCount.
    const size_t n = array.Size() < limit ? array.Size() : limit;
    for (size_t k = 0; k < n; ++k) {
        const JValue& v = array[static_cast<rapidjson::SizeType>(k)];
        if (!v.IsUint() || v.GetUint() >= vertexCount) {
            return false;
        }
        indices[k] = static_cast<unsigned short>(v.GetUint());
    }
    // Indices the file does not give stay 0: they must name a vertex too.
    return n == indices.size() || vertexCount > 0;
}

} // namespace

bool Bundle3D::loadJson(const std::string& path) {
    clear();
    const Data data = FileUtils::getInstance()->getDataFromFile(path);
    if (data.isNull()) {
        log("Bundle3D: %s: cannot read the file", path.c_str());
        return false;
    }
    const size_t size = static_cast<size_t>(data.getSize());
    // The extra byte holds the terminator. The nothrow allocation turns out-of-memory into a false
    // return instead of an exception.
    _jsonBuffer.reset(new (std::nothrow) char[size + 1]);
    if (!_jsonBuffer) {
        return false;
    }
    std::memcpy(_jsonBuffer.get(), data.getBytes(), size);
    _jsonBuffer[size] = '\0';
    // clear() ran on entry and runs again on each later failure, so a failed load leaves no
    // partial document or version behind.
    if (!kiln::parseJsonInPlace(_jsonDocument, _jsonBuffer.get(), "Bundle3D")) {
        log("Bundle3D: %s: JSON error at %zu: %s", path.c_str(), _jsonDocument.GetErrorOffset(),
            rapidjson::GetParseError_En(_jsonDocument.GetParseError()));
        clear();
        return false;
    }
    const JValue* version = member(_jsonDocument, "version");
    // An array-valued version is read as format 1.2 and a string is taken as given. Any other
    // type, or no version key, fails the load.
    if (version && version->IsArray()) {
        _version = "1.2";
    } else if (version && version->IsString()) {
        _version = version->GetString();
    } else {
        log("Bundle3D: %s: no version", path.c_str());
        clear();
        return false;
    }
    return true;
}

// In this old layout, only the first "mesh" entry and the first of its "body" entries are read,
// giving one mesh with a single unnamed part.
bool Bundle3D::loadMeshDataJson_0_1(MeshDatas& meshdatas) {
    const JValue* meshes = arrayMember(_jsonDocument, "mesh");
    if (!meshes || meshes->Empty()) {
        return failed("no \"mesh\"");
    }
    const JValue& mesh = (*meshes)[0];
    std::unique_ptr<MeshData> meshData(new (std::nothrow) MeshData());
    if (!meshData || !readAttributes(mesh, meshData.get())) {
        return failed("bad mesh attributes");
    }
    const JValue* bodies = arrayMember(mesh, "body");
    if (!bodies || bodies->Empty()) {
        return failed("no mesh body");
    }
    const JValue& body = (*bodies)[0];
    int vertexSize = 0;
    int indexNum = 0;
    const JValue* vertices = arrayMember(body, "vertices");
    const JValue* indices = arrayMember(body, "indices");
    // The sizes allocate: they may not exceed what the file could hold.
    if (!intMember(body, "vertexsize", vertexSize) || vertexSize < 0 || !vertices ||
        !intMember(body, "indexnum", indexNum) || indexNum < 0 || !indices ||
        static_cast<size_t>(vertexSize) > vertices->Size() + kMaxPadding ||
        static_cast<size_t>(indexNum) > indices->Size() + kMaxPadding) {
        return failed("bad mesh body");
    }
    // vertexsize counts floats, not vertices. The array is zero-filled to that size and values
    // beyond it are ignored. For example, vertexsize 120 with 100 numbers leaves 20 trailing
    // zeros.
    meshData->vertexFloatCount = vertexSize;
    meshData->vertices.assign(static_cast<size_t>(vertexSize), 0.0f);
    const size_t n = vertices->Size() < static_cast<size_t>(vertexSize) ? vertices->Size()
                                                                         : static_cast<size_t>(vertexSize);
    for (size_t k = 0; k < n; ++k) {
        const JValue& v = (*vertices)[static_cast<rapidjson::SizeType>(k)];
        if (!v.IsNumber()) {
            return failed("bad vertex value");
        }
        meshData->vertices[k] = static_cast<float>(v.GetDouble());
    }
    // The list is sized by indexnum, and the vertex count passed on comes from the padded vertex
    // array, so padded vertices are valid index targets.
    MeshData::IndexArray list(static_cast<size_t>(indexNum), 0);
    if (!readIndices(*indices, list, list.size(), meshData->getVertexCount())) {
        return failed("bad mesh indices");
    }
    // The box is computed from the list before the list is moved into partIndices; swapping these
    // steps would measure a moved-from vector.
    meshData->partBoxes.push_back(
        calculateAABB(meshData->vertices, meshData->getPerVertexSize(), list));
    meshData->partIndices.push_back(std::move(list));
    // release hands the mesh to meshdatas, whose resetData deletes it. On every earlier return the
    // unique_ptr frees it instead.
    meshdatas.meshes.push_back(meshData.release());
    return true;
}

bool Bundle3D::loadMeshDatasJson(MeshDatas& meshdatas) {
    // A missing "meshes" key succeeds with no meshes added, unlike the other loaders in this file,
    // which fail on a missing key.
    const JValue* meshes = member(_jsonDocument, "meshes");
    if (!meshes) {
        return true;
    }
    if (!meshes->IsArray()) {
        return failed("\"meshes\" is not an array");
    }
    for (const JValue& mesh : meshes->GetArray()) {
        std::unique_ptr<MeshData> meshData(new (std::nothrow) MeshData());
        if (!meshData || !readAttributes(mesh, meshData.get())) {
            return failed("bad mesh attributes");
        }
        const JValue* vertices = arrayMember(mesh, "vertices");
        const JValue* parts = arrayMember(mesh, "parts");
        if (!vertices || !parts) {
            return failed("mesh without vertices or parts");
        }
        meshData->vertices.reserve(vertices->Size());
        for (const JValue& v : vertices->GetArray()) {
            if (!v.IsNumber()) {
                return failed("bad vertex value");
            }
            meshData->vertices.push_back(static_cast<float>(v.GetDouble()));
        }
        // With no declared size, the float count is simply the number of values present, and
        // nothing is padded.
        meshData->vertexFloatCount = static_cast<int>(meshData->vertices.size());
        // Vertex count and stride are taken once, after all vertices are in, and they bound every
        // part's indices.
        const size_t vertexCount = meshData->getVertexCount();
        const int stride = meshData->getPerVertexSize();
        for (const JValue& part : parts->GetArray()) {
            std::string id;
            const JValue* indices = arrayMember(part, "indices");
            if (!stringMember(part, "id", id) || !indices) {
                return failed("bad mesh part");
            }
            // The list is sized to the array itself, so readIndices reads every entry and no zero
            // padding remains.
            MeshData::IndexArray list(indices->Size(), 0);
            if (!readIndices(*indices, list, list.size(), vertexCount)) {
                return failed("bad mesh part indices");
            }
            meshData->partIds.push_back(id);
            meshData->partBoxes.push_back(calculateAABB(meshData->vertices, stride, list));
            meshData->partIndices.push_back(std::move(list));
            meshData->partCount = static_cast<int>(meshData->partIndices.size());
        }
        meshdatas.meshes.push_back(meshData.release());
    }
    return true;
}

// In the 0.1 layout, only the first texture under the first material's "base" is used, as a
// diffuse texture in one material with an empty id. An empty "material" array, or a first material
// without "base", succeeds with no material added.
bool Bundle3D::loadMaterialDataJson_0_1(MaterialDatas& materialdatas) {
    const JValue* materials = arrayMember(_jsonDocument, "material");
    if (!materials) {
        return failed("no \"material\"");
    }
    if (materials->Empty()) {
        return true;
    }
    const JValue* base = arrayMember((*materials)[0], "base");
    if (base && !base->Empty()) {
        NTextureData texture;
        std::string filename;
        if (!stringMember((*base)[0], "filename", filename)) {
            return failed("material base without filename");
        }
        texture.filename = _modelDirectory + filename;
        texture.type = NTextureData::Usage::Diffuse;
        NMaterialData material;
        material.textures.push_back(texture);
        materialdatas.materials.push_back(material);
    }
    return true;
}

// In the 0.2 layout, each entry of "material" adds one diffuse texture to a single material with
// an empty id. That material is pushed even when the array is empty.
bool Bundle3D::loadMaterialDataJson_0_2(MaterialDatas& materialdatas) {
    const JValue* materials = arrayMember(_jsonDocument, "material");
    if (!materials) {
        return failed("no \"material\"");
    }
    NMaterialData material;
    for (const JValue& m : materials->GetArray()) {
        std::string filename;
        if (!stringMember(m, "textures", filename)) {
            return failed("material without a texture string");
        }
        NTextureData texture;
        texture.filename = _modelDirectory + filename;
        texture.type = NTextureData::Usage::Diffuse;
        material.textures.push_back(texture);
    }
    materialdatas.materials.push_back(material);
    return true;
}

bool Bundle3D::loadMaterialsJson(MaterialDatas& materialdatas) {
    const JValue* materials = arrayMember(_jsonDocument, "materials");
    if (!materials) {
        return failed("no \"materials\"");
    }
    // Each material needs an id. "textures" may be absent, but a texture that is present must
    // carry all four string keys. Paths get _modelDirectory prepended by plain concatenation.
    for (const JValue& m : materials->GetArray()) {
        NMaterialData material;
        if (!stringMember(m, "id", material.id)) {
            return failed("material without id");
        }
        if (const JValue* textures = member(m, "textures")) {
            if (!textures->IsArray()) {
                return failed("bad material textures");
            }
            for (const JValue& t : textures->GetArray()) {
                NTextureData texture;
                std::string filename;
                std::string type;
                std::string wrapU;
                std::string wrapV;
                if (!stringMember(t, "filename", filename) || !stringMember(t, "type", type) ||
                    !stringMember(t, "wrapModeU", wrapU) || !stringMember(t, "wrapModeV", wrapV)) {
                    return failed("bad texture");
                }
                texture.filename = _modelDirectory + filename;
                texture.type = parseGLTextureType(type);
                // Wrap mode strings go through parseGLType, the same helper used for attribute
                // types.
                texture.wrapModeU = parseGLType(wrapU);
                texture.wrapModeV = parseGLType(wrapV);
                material.textures.push_back(texture);
            }
        }
        materialdatas.materials.push_back(material);
    }
    return true;
}

bool Bundle3D::loadNodesJson(NodeDatas& nodedatas) {
    const JValue* nodes = arrayMember(_jsonDocument, "nodes");
    if (!nodes) {
        return failed("no \"nodes\"");
    }
    // Each top-level node goes to skeleton or nodes according to its optional "skeleton" key; any
    // non-boolean value counts as false. A failure returns after earlier nodes were pushed, so
    // nodedatas may hold part of the list.
    for (const JValue& n : nodes->GetArray()) {
        NodeData* node = parseNodesRecursivelyJson(n, 0);
        if (!node) {
            return failed("bad node");
        }
        const JValue* skeleton = member(n, "skeleton");
        const bool isSkeleton = skeleton && skeleton->IsBool() && skeleton->GetBool();
        (isSkeleton ? nodedatas.skeleton : nodedatas.nodes).push_back(node);
    }
    return true;
}

// Builds one node and its subtree, returning null on a bad key, on nesting beyond
// kMaxJsonNodeDepth or on allocation failure. On each early return the unique_ptr deletes the
// partial node, and through NodeData's destructor its parts and children.
NodeData* Bundle3D::parseNodesRecursivelyJson(const JValue& jvalue, int depth) {
    if (depth > kMaxJsonNodeDepth) {
        return nullptr;
    }
    std::unique_ptr<NodeData> node(new (std::nothrow) NodeData());
    if (!node || !stringMember(jvalue, "id", node->id) ||
        !readMatrix(member(jvalue, "transform"), node->transform)) {
        return nullptr;
    }
    if (const JValue* parts = member(jvalue, "parts")) {
        if (!parts->IsArray()) {
            return nullptr;
        }
        for (const JValue& p : parts->GetArray()) {
            auto* part = new (std::nothrow) ModelData();
            if (!part) {
                return nullptr;
            }
            // The part is attached before its keys are checked, so that if a check fails the
            // node's destructor deletes it with the node.
            node->modelParts.push_back(part);
            if (!stringMember(p, "meshpartid", part->meshPartId) || part->meshPartId.empty() ||
                !stringMember(p, "materialid", part->materialId) || part->materialId.empty()) {
                return nullptr;
            }
            if (const JValue* bones = member(p, "bones")) {
                if (!bones->IsArray()) {
                    return nullptr;
                }
                for (const JValue& b : bones->GetArray()) {
                    std::string name;
                    Mat4 pose;
                    // Each bone name is paired with its matrix at the same position in the two
                    // vectors; a bone without a matrix gets identity.
                    if (!stringMember(b, "node", name) || !readMatrix(member(b, "transform"), pose)) {
                        return nullptr;
                    }
                    part->bones.push_back(name);
                    part->inverseBindPoses.push_back(pose);
                }
            }
        }
    }
    if (const JValue* children = member(jvalue, "children")) {
        if (!children->IsArray()) {
            return nullptr;
        }
        for (const JValue& c : children->GetArray()) {
            NodeData* child = parseNodesRecursivelyJson(c, depth + 1);
            if (!child) {
                return nullptr;
            }
            node->children.push_back(child);
        }
    }
    return node.release();
}

namespace {

// Depth-first walk of the skin's bone tree: transforms and parent links.
bool walkSkinBones(const JValue& bone, SkinData* skin, int depth) {
    if (depth > kMaxJsonNodeDepth) {
        return false;
    }
    std::string id;
    Mat4 transform;
    if (!stringMember(bone, "id", id) || !readMatrix(member(bone, "tansform"), transform)) {
        return false;
    }
    // skinBoneTransforms was sized to the skin bone count before the walk, so a bone found among
    // the skin bones stores its transform in range at that index.
    int index = skin->getSkinBoneNameIndex(id);
    if (index >= 0) {
        skin->skinBoneTransforms[static_cast<size_t>(index)] = transform;
    } else {
        // Any other bone becomes a node bone. Because combined node indices start after the skin
        // bones, subtracting the skin bone count gives its slot in nodeBoneTransforms, which grows
        // to fit. For example, with 3 skin bones and combined index 5, the transform goes to slot
        // 2.
        skin->addNodeBoneNames(id);
        index = skin->getBoneNameIndex(id);
        const size_t n = static_cast<size_t>(index) - skin->skinBoneNames.size();
        if (skin->nodeBoneTransforms.size() <= n) {
            skin->nodeBoneTransforms.resize(n + 1);
        }
        skin->nodeBoneTransforms[n] = transform;
    }
    // The first bone stored, the root of the given tree, sets rootBoneIndex; later bones leave it
    // unchanged.
    if (skin->rootBoneIndex == -1) {
        skin->rootBoneIndex = index;
    }
    const JValue* children = member(bone, "children");
    if (!children) {
        return true;
    }
    if (!children->IsArray()) {
        return false;
    }
    // Each child is registered and linked before recursing into it, so its own visit finds the
    // name already present and only stores its transform.
    for (const JValue& child : children->GetArray()) {
        std::string childId;
        if (!stringMember(child, "id", childId)) {
            return false;
        }
        int childIndex = skin->getBoneNameIndex(childId);
        if (childIndex < 0) {
            skin->addNodeBoneNames(childId);
            // This keeps one transform slot per node bone name, so the later store at the child's
            // slot is in range.
            skin->nodeBoneTransforms.resize(skin->nodeBoneNames.size());
            childIndex = skin->getBoneNameIndex(childId);
        }
        // boneChildren maps a combined parent index to its combined child indices in file order;
        // operator[] creates the list on first use.
        skin->boneChildren[index].push_back(childIndex);
        if (!walkSkinBones(child, skin, depth + 1)) {
            return false;
        }
    }
    return true;
}

} // namespace

// "skin" must hold at least two entries: the first lists skin bones with their bind-shape
// matrices, and the second is the root of the bone tree. Skin bones are registered before the walk
// so that tree bones naming them resolve to skin indices.
bool Bundle3D::loadSkinDataJson(SkinData* skindata) {
    const JValue* skin = arrayMember(_jsonDocument, "skin");
    if (!skin || skin->Size() < 2) {
        return failed("no \"skin\"");
    }
    const JValue* bones = arrayMember((*skin)[0], "bones");
    if (!bones) {
        return failed("skin without bones");
    }
    for (const JValue& b : bones->GetArray()) {
        std::string name;
        Mat4 pose;
        if (!stringMember(b, "node", name) || !readMatrix(member(b, "bindshape"), pose)) {
            return failed("bad skin bone");
        }
        skindata->addSkinBoneNames(name);
        skindata->inverseBindPoses.push_back(pose);
    }
    skindata->skinBoneTransforms.resize(skindata->skinBoneNames.size());
    if (!walkSkinBones((*skin)[1], skindata, 0)) {
        return failed("bad skin bone tree");
    }
    return true;
}

bool Bundle3D::loadAnimationDataJson(const std::string& id, Animation3DData* animationdata) {
    // Versions 1.2 and 0.2 keep animations under "animation"; all other versions use "animations".
    const char* key = (_version == "1.2" || _version == "0.2") ? "animation" : "animations";
    const JValue* animations = arrayMember(_jsonDocument, key);
    if (!animations || animations->Empty()) {
        return failed("no animations");
    }
    const JValue* chosen = nullptr;
    // An empty id picks the first animation. Otherwise the scan does not stop at a match, so the
    // last entry with that id is used.
    if (id.empty()) {
        chosen = &(*animations)[0];
    } else {
        for (const JValue& a : animations->GetArray()) {
            std::string animationId;
            if (stringMember(a, "id", animationId) && animationId == id) {
                chosen = &a;
            }
        }
    }
    if (!chosen) {
        log("Bundle3D: %s: no animation '%s'", _path.c_str(), id.c_str());
        return false;
    }
    const JValue* length = member(*chosen, "length");
    const JValue* bones = arrayMember(*chosen, "bones");
    if (!length || !length->IsNumber() || !bones) {
        return failed("bad animation");
    }
    animationdata->totalTime = static_cast<float>(length->GetDouble());
    for (const JValue& bone : bones->GetArray()) {
        std::string name;
        if (!stringMember(bone, "boneId", name)) {
            animationdata->resetData();
            return failed("animation bone without id");
        }
        const JValue* keyframes = arrayMember(bone, "keyframes");
        // A bone without a "keyframes" array is skipped and gets no entries in the key maps.
        if (!keyframes) {
            continue;
        }
        // operator[] creates empty lists, so each bone with keyframes gets an entry in all three
        // maps even when its frames lack that channel.
        auto& translations = animationdata->translationKeys[name];
        auto& rotations = animationdata->rotationKeys[name];
        auto& scales = animationdata->scaleKeys[name];
        translations.reserve(keyframes->Size());
        rotations.reserve(keyframes->Size());
        scales.reserve(keyframes->Size());
        for (const JValue& frame : keyframes->GetArray()) {
            const JValue* keytime = member(frame, "keytime");
            // A frame without a numeric keytime is placed at time 0.
            const float time = keytime && keytime->IsNumber() ? static_cast<float>(keytime->GetDouble())
                                                              : 0.0f;
            // v holds the four rotation components; translation and scale use only the first
            // three.
            float v[4];
            if (const JValue* t = member(frame, "translation")) {
                if (!readFloats(t, v, 3)) return failed("bad translation key");
                translations.emplace_back(time, Vec3(v[0], v[1], v[2]));
            }
            if (const JValue* r = member(frame, "rotation")) {
                if (!readFloats(r, v, 4)) return failed("bad rotation key");
                rotations.emplace_back(time, Quaternion(v[0], v[1], v[2], v[3]));
            }
            if (const JValue* s = member(frame, "scale")) {
                if (!readFloats(s, v, 3)) return failed("bad scale key");
                scales.emplace_back(time, Vec3(v[0], v[1], v[2]));
            }
        }
    }
    return true;
}

} // namespace kiln
