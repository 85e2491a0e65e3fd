#pragma once

struct lua_State;

namespace kiln {
class Layer;
}

// Hand-written additions to the generated "cc" class tables, by topic. Each
// writes its functions into the class tables the registry holds (a class
// that is not registered gets nothing) and leaves the stack as it was.
namespace kiln::manual {

void registerNodeAdditions(lua_State* L);      // cc.Node, cc.Scene
void registerLayerAdditions(lua_State* L);     // cc.Layer script input
void registerListenerAdditions(lua_State* L);  // cc.EventListener* factories and handlers
void registerFileAdditions(lua_State* L);      // cc.FileUtils, cc.UserDefault
void registerDrawingAdditions(lua_State* L);   // point lists, blend functions, shaders, textures
void registerCoreAdditions(lua_State* L);      // console commands, async images, touches, unproject
void registerParticleAdditions(lua_State* L);  // cc.ParticleSystem, cc.ParticleBatchNode blend functions
void registerTileMapAdditions(lua_State* L);   // cc.TMXLayer cells, cc.TMXTiledMap tile properties

// Installs (enabled) or removes the layer's script touch listener, built from
// the mode, swallowing and priority stored on the layer.
void setTouchEnabledForLayer(Layer* layer, bool enabled);

} // namespace kiln::manual
