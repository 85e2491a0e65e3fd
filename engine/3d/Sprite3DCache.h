#pragma once

#include <string>
#include <unordered_map>

#include "3d/Bundle3DData.h"
#include "core/Vector.h"

namespace kiln {

class MeshVertexData;

// Parsed model records and vertex buffers of every model file loaded so
// far, so that later sprites of a file are built without reading it. Keyed
// by the model's resolved full path: a change of search paths that makes the
// same name mean another file does not serve the old model.
class Sprite3DCache {
public:
    struct Sprite3DData {
        Vector<MeshVertexData*> meshVertexDatas;
        NodeDatas* nodedatas = nullptr;
        MaterialDatas* materialdatas = nullptr;
        ~Sprite3DData();
    };

    static Sprite3DCache* getInstance();
    static void destroyInstance();

    Sprite3DData* getSpriteData(const std::string& key) const;
    // False (and nothing stored) when the key is present.
    bool addSprite3DData(const std::string& key, Sprite3DData* spritedata);
    void removeSprite3DData(const std::string& key);
    void removeAllSprite3DData();
    size_t size() const { return _spriteDatas.size(); }

protected:
    Sprite3DCache() = default;
    ~Sprite3DCache();

    std::unordered_map<std::string, Sprite3DData*> _spriteDatas;
};

} // namespace kiln
