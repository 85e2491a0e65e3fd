#pragma once

extern "C" {
#include <lua.h>
}

// The references scripts hold on engine objects.
//
// A script may release only what it holds: what it retained itself, and the
// reference a binding handed over to it (RenderTexture:newImage). Releasing
// anything else (an object the autorelease pool or a parent still holds)
// would free it under its owner, so it raises a Lua error instead.
//
// A handed-over reference is carried by the autorelease pool (the object
// never leaks when the script forgets it); a script's release of it is
// counted, and the pool drops the object at the end of the frame.
namespace kiln {

class Image;
class Ref;
class RenderTexture;

namespace bind {

// cc.Ref:retain and cc.Ref:release from scripts.
void scriptRetain(lua_State* L, Ref* object);
void scriptRelease(lua_State* L, Ref* object);

// RenderTexture:newImage from scripts: the image belongs to the script.
Image* newImageForScript(lua_State* L, RenderTexture* texture, bool flipImage);

// How many references scripts hold on the object (retained plus handed over).
int scriptReferenceCount(const Ref* object);

// Gives up the retains scripts still hold on the object, for work the exit
// ends under them (the script never gets to release it). The caller must
// hold a reference of its own: the object outlives this call.
void dropScriptRetains(Ref* object);

// Gives up every retain scripts still hold (the program ends and the
// scripts with it). References handed over stay with the autorelease pool.
void dropAllScriptRetains();

// Forgets the object's entries (it is being destroyed).
void forgetScriptReferences(const Ref* object);

// Forgets every entry (the script engine goes; its Lua state held them).
void forgetAllScriptReferences();

} // namespace bind
} // namespace kiln
