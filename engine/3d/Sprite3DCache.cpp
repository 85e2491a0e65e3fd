/*
 * Implements the process-wide cache of parsed models: a singleton created on first use whose map
 * owns every stored Sprite3DData. It deletes an entry when that entry is removed, and deletes all
 * entries when the cache is destroyed.
 */
#include "3d/Sprite3DCache.h"

#include <new>

#include "3d/MeshVertexData.h"

namespace kiln {

namespace {
Sprite3DCache* s_cache = nullptr;
}

Sprite3DCache::Sprite3DData::~Sprite3DData() {
    // Empties the vertex-data vector first, then frees the two record arrays the entry owns.
    meshVertexDatas.clear();
    delete nodedatas;
    delete materialdatas;
}

Sprite3DCache* Sprite3DCache::getInstance() {
    if (!s_cache) {
        // With nothrow, a failed allocation leaves the pointer null, so the next call tries again.
        s_cache = new (std::nothrow) Sprite3DCache();
    }
    return s_cache;
}

void Sprite3DCache::destroyInstance() {
    delete s_cache;
    s_cache = nullptr;
}

Sprite3DCache::~Sprite3DCache() { removeAllSprite3DData(); }

Sprite3DCache::Sprite3DData* Sprite3DCache::getSpriteData(const std::string& key) const {
    auto it = _spriteDatas.find(key);
    return it == _spriteDatas.end() ? nullptr : it->second;
}

bool Sprite3DCache::addSprite3DData(const std::string& key, Sprite3DData* spritedata) {
    // The first entry stored under a key stays; on false the caller still owns the data it passed.
    if (_spriteDatas.count(key)) {
        return false;
    }
    _spriteDatas[key] = spritedata;
    return true;
}

void Sprite3DCache::removeSprite3DData(const std::string& key) {
    auto it = _spriteDatas.find(key);
    if (it != _spriteDatas.end()) {
        delete it->second;
        _spriteDatas.erase(it);
    }
}

void Sprite3DCache::removeAllSprite3DData() {
    for (auto& entry : _spriteDatas) {
        delete entry.second;
    }
    _spriteDatas.clear();
}

} // namespace kiln
