// Hand-written additions for particles and tile maps: the blend function of
// the particle classes from two GL factors, and tile-map cell access (gids
// with their flags, whole cell arrays, tile properties by gid), including the
// experimental module's layer.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/Types.h"
#include "particles/ParticleBatchNode.h"
#include "particles/ParticleSystem.h"
#include "scripting/lua-bindings/manual/cc/LuaCoreManual.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "tilemaps/FastTMXLayer.h"
#include "tilemaps/TMXLayer.h"
#include "tilemaps/TMXTiledMap.h"

namespace {

using kiln::bind::BindError;
using kiln::bind::kCountInstance;
using kiln::bind::kCountManual;
using kiln::bind::withSelf;

// setBlendFunc(source, destination): both factors must convert; a failed
// read changes nothing.
template <class T>
int setBlendFunc(lua_State* L, const char* type, const char* function) {
    return withSelf<T>(L, type, function, [&](T* object, int argc, BindError& err) {
        if (argc != 2) {
            return err.count("'setBlendFunc'", argc, 2, kCountManual);
        }
        int source = 0;
        int destination = 0;
        if (!luaval_to_int32(L, 2, &source) || !luaval_to_int32(L, 3, &destination)) {
            return 0;
        }
        object->setBlendFunc(kiln::BlendFunc{static_cast<unsigned int>(source), static_cast<unsigned int>(destination)});
        return 0;
    });
}

int particleSystemSetBlendFunc(lua_State* L) {
    return setBlendFunc<kiln::ParticleSystem>(L, "cc.ParticleSystem", "tolua_kiln_ParticleSystem_setBlendFunc");
}

int particleBatchNodeSetBlendFunc(lua_State* L) {
    return setBlendFunc<kiln::ParticleBatchNode>(L, "cc.ParticleBatchNode",
                                                 "tolua_kiln_ParticleBatchNode_setBlendFunc");
}

// getTileGIDAt(position [, flags]): the gid and, with a second number, the
// cell's flip flags as a signed 32-bit number (so a horizontal flip reads
// negative); 0 in their place otherwise.
template <class Layer>
int getTileGIDAt(lua_State* L, const char* type, const char* function, const char* label) {
    return withSelf<Layer>(L, type, function, [&](Layer* layer, int argc, BindError& err) {
        if (argc != 1 && argc != 2) {
            return err.count(label, argc, 1, kCountInstance);
        }
        kiln::Vec2 position;
        if (!luaval_to_vec2(L, 2, &position, label)) {
            return 0;
        }
        int given = 0;
        if (argc == 2 && !luaval_to_int32(L, 3, &given)) {
            return 0;
        }
        kiln::TMXTileFlags_ flags = static_cast<kiln::TMXTileFlags_>(0);
        const uint32_t gid = static_cast<uint32_t>(layer->getTileGIDAt(position, argc == 2 ? &flags : nullptr));
        lua_pushnumber(L, static_cast<lua_Number>(gid));
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<int32_t>(static_cast<uint32_t>(flags))));
        return 2;
    });
}

int tmxLayerGetTileGIDAt(lua_State* L) {
    return getTileGIDAt<kiln::TMXLayer>(L, "cc.TMXLayer", "lua_kiln_TMXLayer_getTileGIDAt", "cc.TMXLayer:getTileGIDAt");
}

int fastTmxLayerGetTileGIDAt(lua_State* L) {
    return getTileGIDAt<kiln::experimental::TMXLayer>(L, "ccexp.TMXLayer", "lua_kiln_experimental_TMXLayer_getTileGIDAt",
                                                      "ccexp.TMXLayer:getTileGIDAt");
}

// setTiles(gids): the layer takes a new cell array from fields 1 to n. It is
// never shorter than the layer (missing cells are 0), so no cell is read
// past its end.
int tmxLayerSetTiles(lua_State* L) {
    return withSelf<kiln::TMXLayer>(L, "cc.TMXLayer", "lua_kiln_TMXLayer_setTiles",
                                    [&](kiln::TMXLayer* layer, int argc, BindError& err) {
        if (argc != 1) {
            return err.count("cc.TMXLayer:setTiles", argc, 1, kCountInstance);
        }
        const size_t n = lua_istable(L, 2) ? lua_objlen(L, 2) : 0;
        if (n == 0) {
            return err.message("Table's len equal 0");
        }
        const kiln::Size& size = layer->getLayerSize();
        const float cells = size.width * size.height;
        const size_t layerCells = cells >= 1 && cells < 4294967296.0f ? static_cast<size_t>(cells) : 0;
        const size_t count = n > layerCells ? n : layerCells;
        auto* tiles = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
        if (!tiles) {
            return err.message("Table's len is too large");
        }
        for (size_t i = 0; i < n; ++i) {
            lua_rawgeti(L, 2, static_cast<int>(i + 1));
            const lua_Number value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0;
            lua_pop(L, 1);
            tiles[i] = value >= 0 && value < 4294967296.0 ? static_cast<uint32_t>(value) : 0;
        }
        layer->setTiles(tiles, count);
        return 0;
    });
}

// getPropertiesForGID(gid): the gid's property table, or nil.
int tmxTiledMapGetPropertiesForGID(lua_State* L) {
    return withSelf<kiln::TMXTiledMap>(L, "cc.TMXTiledMap", "lua_kiln_TMXTiledMap_getPropertiesForGID",
                                       [&](kiln::TMXTiledMap* map, int argc, BindError& err) {
        if (argc != 1) {
            return err.count("cc.TMXTiledMap:getPropertiesForGID", argc, 1, kCountInstance);
        }
        int gid = 0;
        if (!luaval_to_int32(L, 2, &gid)) {
            return 0;
        }
        kiln::bind::push(L, map->getPropertiesForGID(gid));
        return 1;
    });
}

const luaL_Reg kParticleSystemAdditions[] = {{"setBlendFunc", particleSystemSetBlendFunc}, {nullptr, nullptr}};
const luaL_Reg kParticleBatchNodeAdditions[] = {{"setBlendFunc", particleBatchNodeSetBlendFunc}, {nullptr, nullptr}};
const luaL_Reg kTMXLayerAdditions[] = {
    {"getTileGIDAt", tmxLayerGetTileGIDAt}, {"setTiles", tmxLayerSetTiles}, {nullptr, nullptr}};
const luaL_Reg kTMXTiledMapAdditions[] = {{"getPropertiesForGID", tmxTiledMapGetPropertiesForGID}, {nullptr, nullptr}};
const luaL_Reg kFastTMXLayerAdditions[] = {{"getTileGIDAt", fastTmxLayerGetTileGIDAt}, {nullptr, nullptr}};

} // namespace

namespace kiln::manual {

void registerParticleAdditions(lua_State* L) {
    bind::addFunctions(L, "cc.ParticleSystem", kParticleSystemAdditions);
    bind::addFunctions(L, "cc.ParticleBatchNode", kParticleBatchNodeAdditions);
}

void registerTileMapAdditions(lua_State* L) {
    bind::addFunctions(L, "cc.TMXLayer", kTMXLayerAdditions);
    bind::addFunctions(L, "cc.TMXTiledMap", kTMXTiledMapAdditions);
}

} // namespace kiln::manual

// The experimental module's addition: "ccexp.TMXLayer" gets getTileGIDAt
// when the module registered that class.
int register_all_kiln_experimental_manual(lua_State* L) {
    if (!L) {
        return 0;
    }
    const int top = lua_gettop(L);
    kiln::bind::addFunctions(L, "ccexp.TMXLayer", kFastTMXLayerAdditions);
    lua_settop(L, top);
    return 0;
}
