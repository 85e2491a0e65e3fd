#pragma once

struct lua_State;

// The audio script modules: the simple audio engine ("cc.SimpleAudioEngine")
// and the id-based audio engine with its profiles ("ccexp.AudioEngine",
// "ccexp.AudioProfile"), registered from their descriptions, plus the
// profile's fields and the finish callback by hand.
int register_all_kiln_kilnaudio(lua_State* L);
int register_all_kiln_audioengine(lua_State* L);

namespace kiln::bind {

// destroyInstance of cc.SimpleAudioEngine: the engine goes, and so does what
// its userdata held (later calls through it raise instead of reaching freed
// memory).
void endSimpleAudioEngine(lua_State* L);
// end of ccexp.AudioEngine: the default profile goes with the engine, so the
// userdata a script holds for it is emptied first.
void endAudioEngine(lua_State* L);

} // namespace kiln::bind
