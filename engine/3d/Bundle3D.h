#pragma once

#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "3d/AABB.h"
#include "3d/Bundle3DData.h"
#include "3d/BundleReader.h"
#include "core/Data.h"

namespace kiln {

// One entry of a binary model file's section table.
struct BundleReference {
    std::string id;
    unsigned int type = 0;
    unsigned int offset = 0;
};

// Reader of the engine's model files: binary .c3b and JSON .c3t, and the
// OBJ path. One `load` keeps a whole file in memory; the loaders then fill
// record containers from it. Every failure is a false result and one log line.
class Bundle3D {
public:
    static Bundle3D* getInstance();
    static void destroyInstance();

    virtual void clear();
    virtual bool load(const std::string& path);
    virtual bool loadSkinData(const std::string& id, SkinData* skindata);
    virtual bool loadAnimationData(const std::string& id, Animation3DData* animationdata);
    virtual bool loadMeshDatas(MeshDatas& meshdatas);
    virtual bool loadNodes(NodeDatas& nodedatas);
    virtual bool loadMaterials(MaterialDatas& materialdatas);
    virtual ~Bundle3D();

    // The box over the positions (first three floats of each vertex) of the
    // indexed vertices; indices past the vertices are skipped.
    static AABB calculateAABB(const std::vector<float>& vertex, int stride,
                              const std::vector<unsigned short>& index);

    // Reads an OBJ file (and its material libraries, next to it) into the
    // three containers: one mesh, one part, material and node per shape.
    static bool loadObj(MeshDatas& meshdatas, MaterialDatas& materialdatas, NodeDatas& nodedatas,
                        const std::string& fullPath, const char* mtl_basepath = nullptr);

    static GLenum parseGLType(const std::string& str);
    static NTextureData::Usage parseGLTextureType(const std::string& str);
    static int parseGLProgramAttribute(const std::string& str);

    const std::string& getVersion() const { return _version; }
    const std::string& getPath() const { return _path; }

protected:
    Bundle3D();

    bool loadJson(const std::string& path);
    bool loadBinary(const std::string& path);
    void getModelRelativePath(const std::string& path);
    BundleReference* seekToFirstType(unsigned int type, const std::string& id = "");
    bool failed(const char* what) const;

    // Binary sections.
    bool loadMeshDatasBinary(MeshDatas& meshdatas);
    bool loadMeshDatasBinary_0_1(MeshDatas& meshdatas);
    bool loadMaterialsBinary(MaterialDatas& materialdatas);
    bool loadMaterialsBinary_0_1(MaterialDatas& materialdatas);
    bool loadMaterialsBinary_0_2(MaterialDatas& materialdatas);
    bool loadNodesBinary(NodeDatas& nodedatas);
    NodeData* parseNodesRecursivelyBinary(bool& skeleton, int depth);
    bool loadSkinDataBinary(SkinData* skindata);
    bool loadAnimationDataBinary(const std::string& id, Animation3DData* animationdata);
    bool readBinaryAnimation(Animation3DData* animationdata, bool hasFlags);

    // JSON sections.
    bool loadMeshDatasJson(MeshDatas& meshdatas);
    bool loadMeshDataJson_0_1(MeshDatas& meshdatas);
    bool loadMaterialsJson(MaterialDatas& materialdatas);
    bool loadMaterialDataJson_0_1(MaterialDatas& materialdatas);
    bool loadMaterialDataJson_0_2(MaterialDatas& materialdatas);
    bool loadNodesJson(NodeDatas& nodedatas);
    NodeData* parseNodesRecursivelyJson(const rapidjson::Value& jvalue, int depth);
    bool loadSkinDataJson(SkinData* skindata);
    bool loadAnimationDataJson(const std::string& id, Animation3DData* animationdata);

    // Nodes of the old formats, built from the skin.
    bool loadNodesFromSkin(NodeDatas& nodedatas);
    bool isOldFormat() const;

    std::string _modelDirectory;
    std::string _path;
    std::string _version;
    std::unique_ptr<char[]> _jsonBuffer;
    rapidjson::Document _jsonDocument;
    std::unique_ptr<Data> _binaryBuffer;
    BundleReader _reader;
    std::vector<BundleReference> _references;
    bool _isBinary = false;
};

} // namespace kiln
