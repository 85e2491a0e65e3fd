// Modules whose bindings are not built yet: they register nothing and say so
// once. A module moves out of this file when its registration is built (a
// generated module's file then defines it).
#include "scripting/lua-bindings/manual/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

// (None at the moment.)
