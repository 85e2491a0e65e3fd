// The "db" classes of loading and showing: BaseFactory, DBCCFactory and
// DBCCArmatureNode, and the module's registration.
#include <string>
#include <typeinfo>
#include <unordered_map>

#include "core/Log.h"
#include "editor-support/dragonbones/DBLuaSupport.h"
#include "editor-support/dragonbones/animation/Animation.h"
#include "editor-support/dragonbones/animation/WorldClock.h"
#include "editor-support/dragonbones/core/AnimationData.h"
#include "editor-support/dragonbones/core/SkeletonData.h"
#include "editor-support/dragonbones/core/TextureAtlasData.h"
#include "editor-support/dragonbones/events/IEventDispatcher.h"
#include "editor-support/dragonbones/renderer/DBCCArmatureNode.h"
#include "editor-support/dragonbones/renderer/DBCCFactory.h"
#include "editor-support/dragonbones/renderer/DBCCSlot.h"
#include "scene/EventDispatcher.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"

namespace dragonBones::luabind {
namespace {

// The factory that handed each skeleton or atlas to scripts. A script may
// list it again in that factory (under another name), never in a second
// one: both would delete it.
std::unordered_map<const void*, const BaseFactory*>& dataOwners() {
    // The map is a function-local static, so it is built on first use and shared by every caller
    // in the process. Its keys are the raw data pointers handed to scripts, and each value is the
    // factory that handed that pointer out.
    static std::unordered_map<const void*, const BaseFactory*> owners;
    return owners;
}

// Records which factory produced the data before the script sees it, so a later add call on a
// different factory can be refused. A null result is pushed but not recorded. If another factory
// hands out the same pointer, the assignment overwrites the earlier entry, and the last factory to
// hand it out counts as its owner.
template <class T>
void pushFactoryData(lua_State* L, const char* type, T* data, const BaseFactory* owner) {
    if (data) {
        dataOwners()[data] = owner;
    }
    push<T>(L, type, data);
}

// Returns true only when the pointer has an entry that names a different factory. Data never
// handed out through pushFactoryData passes, and so does data handed out by this same factory. For
// example, an atlas loaded by factory A can be added to A again under a second name, but adding it
// to factory B is refused.
bool ownedByAnotherFactory(const void* data, const BaseFactory* factory) {
    auto it = dataOwners().find(data);
    return it != dataOwners().end() && it->second != factory;
}

using kiln::bind::arg;
using kiln::bind::BindError;

// The three forms of the armature builders: one name, a name and a
// skeleton name, or all five names. Null when no form matches.
template <class Build>
bool buildByNames(lua_State* L, int argc, Build build) {
    // Unused slots stay default-constructed; the builder reads only the first n.
    std::string names[5];
    // Argument counts of 0, 3 and 4 return false here even though the callers accept 0 to 5
    // arguments, so those calls end in a count error.
    if (argc != 1 && argc != 2 && argc != 5) {
        return false;
    }
    // Script arguments start at index 2 because index 1 holds the object the method is called on.
    // With argc 2, names[0] comes from index 2 and names[1] from index 3. A non-string argument
    // also returns false, so it is reported as a count error, not a type error.
    for (int i = 0; i < argc; ++i) {
        if (!arg(L, i + 2, &names[i])) {
            return false;
        }
    }
    // build runs only after every name has been read, so a partly read call never reaches the
    // factory.
    build(argc, names);
    return true;
}

// ---- db.BaseFactory ----

int BaseFactory_buildArmature(lua_State* L) {
    // label goes to both method and err.count, so a count error names the call the way scripts see
    // it.
    const char* label = "db.BaseFactory:buildArmature";
    return method<BaseFactory>(L, kBaseFactory, "lua_dragonbones_BaseFactory_buildArmature", label, 0, 5,
                               [&](BaseFactory* self, int argc, BindError& err) {
                                   Armature* armature = nullptr;
                                   // The lambda picks the overload from n alone; buildByNames
                                   // calls it only with n equal to 1, 2 or 5.
                                   bool matched = buildByNames(L, argc, [&](int n, const std::string* s) {
                                       armature = n == 1   ? self->buildArmature(s[0])
                                                  : n == 2 ? self->buildArmature(s[0], s[1])
                                                           : self->buildArmature(s[0], s[1], s[2], s[3], s[4]);
                                   });
                                   // No form matched, so nothing was built and there is no
                                   // armature to hand to the script.
                                   if (!matched) {
                                       return err.count(label, argc, 5, kiln::bind::kCountInstance);
                                   }
                                   // Nobody else holds a fresh armature: the script owns it
                                   // until it hands it to a node or a slot.
                                   pushOwnedByScript<Armature>(L, armature, kArmature);
                                   return 1;
                               });
}

// A script cannot take data over: without disposal it would only leak, so
// what a script removes is released (once nothing uses it).
int BaseFactory_removeDragonBonesData(lua_State* L) {
    // fn names the C function in error messages; the second string is the name scripts call.
    const char* fn = "lua_dragonbones_BaseFactory_removeDragonBonesData";
    return method<BaseFactory>(L, kBaseFactory, fn, "db.BaseFactory:removeDragonBonesData", 1, 2,
                               [&](BaseFactory* self, int argc, BindError& err) {
                                   std::string name;
                                   bool disposeData = true;
                                   bool ok = arg(L, 2, &name);
                                   // The optional flag is read only when a second argument was
                                   // given, and it must read as a boolean. The right-hand side is
                                   // evaluated even when the name failed, so both arguments are
                                   // checked before the error is raised.
                                   ok = (argc < 2 || arg(L, 3, &disposeData)) && ok;
                                   if (!ok) {
                                       return err.invalid(fn);
                                   }
                                   self->removeDragonBonesData(name, true);
                                   return 0;
                               });
}

int BaseFactory_addTextureAtlas(lua_State* L) {
    const char* fn = "lua_dragonbones_BaseFactory_addTextureAtlas";
    return method<BaseFactory>(L, kBaseFactory, fn, "db.BaseFactory:addTextureAtlas", 1, 2,
                               [&](BaseFactory* self, int argc, BindError& err) {
                                   ITextureAtlas* atlas = nullptr;
                                   std::string name;
                                   // The atlas must be the script form of a texture atlas. The
                                   // name is optional; when it is omitted, the name stays
                                   // default-constructed.
                                   bool ok = arg(L, 2, &atlas, kTextureAtlas);
                                   ok = (argc < 2 || arg(L, 3, &name)) && ok;
                                   // The owner check runs only after both arguments have been
                                   // read. Data recorded against another factory is refused with
                                   // the same invalid-argument error as a bad type.
                                   if (!ok || ownedByAnotherFactory(atlas, self)) {
                                       return err.invalid(fn);
                                   }
                                   // The atlas is added without recording an owner; only the
                                   // getters and loaders that hand data out create entries.
                                   self->addTextureAtlas(atlas, name);
                                   return 0;
                               });
}

int BaseFactory_addDragonBonesData(lua_State* L) {
    const char* fn = "lua_dragonbones_BaseFactory_addDragonBonesData";
    return method<BaseFactory>(L, kBaseFactory, fn, "db.BaseFactory:addDragonBonesData", 1, 2,
                               [&](BaseFactory* self, int argc, BindError& err) {
                                   DragonBonesData* data = nullptr;
                                   std::string name;
                                   // Same two-argument pattern as addTextureAtlas, with skeleton
                                   // data in place of an atlas.
                                   bool ok = arg(L, 2, &data, kDragonBonesData);
                                   ok = (argc < 2 || arg(L, 3, &name)) && ok;
                                   // Data that a script got from one factory cannot be listed in a
                                   // second one, because both factories would delete it.
                                   if (!ok || ownedByAnotherFactory(data, self)) {
                                       return err.invalid(fn);
                                   }
                                   self->addDragonBonesData(data, name);
                                   return 0;
                               });
}

int BaseFactory_dispose(lua_State* L) {
    const char* fn = "lua_dragonbones_BaseFactory_dispose";
    return method<BaseFactory>(L, kBaseFactory, fn, "db.BaseFactory:dispose", 0, 1,
                               [&](BaseFactory* self, int argc, BindError& err) {
                                   bool disposeData = true;
                                   // The flag is read only when given, and a non-boolean value
                                   // fails the call.
                                   if (argc > 0 && !arg(L, 2, &disposeData)) {
                                       return err.invalid(fn);
                                   }
                                   self->dispose(true);
                                   return 0;
                               });
}

int BaseFactory_getTextureAtlas(lua_State* L) {
    const char* fn = "lua_dragonbones_BaseFactory_getTextureAtlas";
    return method<BaseFactory>(L, kBaseFactory, fn, "db.BaseFactory:getTextureAtlas", 1, 1,
                               [&](BaseFactory* self, int, BindError& err) {
                                   std::string name;
                                   // getTextureAtlas takes exactly one argument, the atlas name.
                                   if (!arg(L, 2, &name)) {
                                       return err.invalid(fn);
                                   }
                                   // Recording the atlas against this factory here is what lets
                                   // addTextureAtlas later refuse it on a different factory.
                                   pushFactoryData<ITextureAtlas>(L, kTextureAtlas, self->getTextureAtlas(name), self);
                                   return 1;
                               });
}

int BaseFactory_getTextureDisplay(lua_State* L) {
    const char* fn = "lua_dragonbones_BaseFactory_getTextureDisplay";
    return method<BaseFactory>(L, kBaseFactory, fn, "db.BaseFactory:getTextureDisplay", 1, 3,
                               [&](BaseFactory* self, int argc, BindError& err) {
                                   std::string texture;
                                   std::string atlas;
                                   // display stays null when no third argument is given.
                                   const DisplayData* display = nullptr;
                                   bool ok = arg(L, 2, &texture);
                                   ok = (argc < 2 || arg(L, 3, &atlas)) && ok;
                                   // luaval_to_object reads the display at index 4 as a const
                                   // DisplayData. Like the atlas name, it is optional, and it is
                                   // read only when given.
                                   ok = (argc < 3 || luaval_to_object<const DisplayData>(L, 4, kDisplayData, &display)) &&
                                        ok;
                                   if (!ok) {
                                       return err.invalid(fn);
                                   }
                                   // An untyped display has no script form; the reference the
                                   // factory took for a display list is not wanted here.
                                   if (auto* node = static_cast<kiln::Node*>(self->getTextureDisplay(texture, atlas, display))) {
                                       // A null result is left alone; only a node that was
                                       // returned gets the extra reference released.
                                       node->release();
                                   }
                                   // The script gets no values back from this call.
                                   return 0;
                               });
}

int BaseFactory_removeTextureAtlas(lua_State* L) {
    const char* fn = "lua_dragonbones_BaseFactory_removeTextureAtlas";
    return method<BaseFactory>(L, kBaseFactory, fn, "db.BaseFactory:removeTextureAtlas", 1, 2,
                               [&](BaseFactory* self, int argc, BindError& err) {
                                   std::string name;
                                   bool disposeData = true;
                                   bool ok = arg(L, 2, &name);
                                   // Same reading as removeDragonBonesData: the name is required,
                                   // and any flag given must be a boolean.
                                   ok = (argc < 2 || arg(L, 3, &disposeData)) && ok;
                                   if (!ok) {
                                       return err.invalid(fn);
                                   }
                                   self->removeTextureAtlas(name, true);
                                   return 0;
                               });
}

int BaseFactory_getDragonBonesData(lua_State* L) {
    const char* fn = "lua_dragonbones_BaseFactory_getDragonBonesData";
    return method<BaseFactory>(L, kBaseFactory, fn, "db.BaseFactory:getDragonBonesData", 1, 1,
                               [&](BaseFactory* self, int, BindError& err) {
                                   std::string name;
                                   // The name is the only argument.
                                   if (!arg(L, 2, &name)) {
                                       return err.invalid(fn);
                                   }
                                   // The data is recorded against this factory like an atlas, so a
                                   // different factory cannot later add it.
                                   pushFactoryData<DragonBonesData>(L, kDragonBonesData, self->getDragonBonesData(name), self);
                                   return 1;
                               });
}

// ---- db.DBCCFactory ----

int DBCCFactory_constructor(lua_State* L) {
    // The bounds 0, 0 mean the constructor takes no script arguments.
    return constructor(L, "db.DBCCFactory:DBCCFactory", 0, 0, [&](int, BindError&) {
        // A factory made with new belongs to the script, and the collector registered for
        // DBCCFactory, collectFactory, deletes it when the userdata is collected.
        pushOwnedByScript<DBCCFactory>(L, new DBCCFactory(), kFactory);
        return 1;
    });
}

int DBCCFactory_buildArmatureNode(lua_State* L) {
    const char* label = "db.DBCCFactory:buildArmatureNode";
    // The bounds 0 to 5 are checked first; buildByNames then narrows the count to 1, 2 or 5.
    return method<DBCCFactory>(L, kFactory, "lua_dragonbones_DBCCFactory_buildArmatureNode", label, 0, 5,
                               [&](DBCCFactory* self, int argc, BindError& err) {
                                   DBCCArmatureNode* node = nullptr;
                                   bool matched = buildByNames(L, argc, [&](int n, const std::string* s) {
                                       node = n == 1   ? self->buildArmatureNode(s[0])
                                              : n == 2 ? self->buildArmatureNode(s[0], s[1])
                                                       : self->buildArmatureNode(s[0], s[1], s[2], s[3], s[4]);
                                   });
                                   if (!matched) {
                                       // Uses the same count error as BaseFactory:buildArmature,
                                       // with 5 as the upper bound.
                                       return err.count(label, argc, 5, kiln::bind::kCountInstance);
                                   }
                                   kiln::bind::pushObject<DBCCArmatureNode>(L, kArmatureNode, node);
                                   return 1;
                               });
}

int DBCCFactory_hasDragonBones(lua_State* L) {
    const char* fn = "lua_dragonbones_DBCCFactory_hasDragonBones";
    return method<DBCCFactory>(L, kFactory, fn, "db.DBCCFactory:hasDragonBones", 1, 3,
                               [&](DBCCFactory* self, int argc, BindError& err) {
                                   std::string skeleton;
                                   std::string armature;
                                   std::string animation;
                                   // The skeleton name is required, and the armature and animation
                                   // names are optional.
                                   bool ok = arg(L, 2, &skeleton);
                                   ok = (argc < 2 || arg(L, 3, &armature)) && ok;
                                   ok = (argc < 3 || arg(L, 4, &animation)) && ok;
                                   if (!ok) {
                                       return err.invalid(fn);
                                   }
                                   // Omitted names reach hasDragonBones as default-constructed
                                   // strings; the boolean result is the only value returned.
                                   kiln::bind::push(L, self->hasDragonBones(skeleton, armature, animation));
                                   return 1;
                               });
}

int DBCCFactory_loadTextureAtlas(lua_State* L) {
    const char* fn = "lua_dragonbones_DBCCFactory_loadTextureAtlas";
    return method<DBCCFactory>(L, kFactory, fn, "db.DBCCFactory:loadTextureAtlas", 1, 2,
                               [&](DBCCFactory* self, int argc, BindError& err) {
                                   std::string file;
                                   std::string name;
                                   bool ok = arg(L, 2, &file);
                                   // The file is required, and the name is optional like the other
                                   // add and load calls.
                                   ok = (argc < 2 || arg(L, 3, &name)) && ok;
                                   if (!ok) {
                                       return err.invalid(fn);
                                   }
                                   // Atlases loaded here are recorded against this factory, so
                                   // they cannot later be added to a different one.
                                   pushFactoryData<ITextureAtlas>(L, kTextureAtlas, self->loadTextureAtlas(file, name), self);
                                   return 1;
                               });
}

int DBCCFactory_refreshAllTextureAtlasTexture(lua_State* L) {
    return method<DBCCFactory>(L, kFactory, "lua_dragonbones_DBCCFactory_refreshAllTextureAtlasTexture",
                               "db.DBCCFactory:refreshAllTextureAtlasTexture", 0, 0,
                               [&](DBCCFactory* self, int, BindError&) {
                                   // Takes no arguments and returns nothing to the script.
                                   self->refreshAllTextureAtlasTexture();
                                   return 0;
                               });
}

int DBCCFactory_refreshTextureAtlasTexture(lua_State* L) {
    const char* fn = "lua_dragonbones_DBCCFactory_refreshTextureAtlasTexture";
    return method<DBCCFactory>(L, kFactory, fn, "db.DBCCFactory:refreshTextureAtlasTexture", 1, 1,
                               [&](DBCCFactory* self, int, BindError& err) {
                                   std::string name;
                                   if (!arg(L, 2, &name)) {
                                       return err.invalid(fn);
                                   }
                                   // Only the one named atlas is refreshed, not all of them.
                                   self->refreshTextureAtlasTexture(name);
                                   return 0;
                               });
}

int DBCCFactory_loadDragonBonesData(lua_State* L) {
    const char* fn = "lua_dragonbones_DBCCFactory_loadDragonBonesData";
    return method<DBCCFactory>(L, kFactory, fn, "db.DBCCFactory:loadDragonBonesData", 1, 2,
                               [&](DBCCFactory* self, int argc, BindError& err) {
                                   std::string file;
                                   std::string name;
                                   bool ok = arg(L, 2, &file);
                                   ok = (argc < 2 || arg(L, 3, &name)) && ok;
                                   if (!ok) {
                                       return err.invalid(fn);
                                   }
                                   // Loaded skeleton data is recorded against this factory, like
                                   // data from getDragonBonesData.
                                   pushFactoryData<DragonBonesData>(L, kDragonBonesData, self->loadDragonBonesData(file, name),
                                                                    self);
                                   return 1;
                               });
}

int DBCCFactory_destroyInstance(lua_State* L) {
    return staticFunction(L, "db.DBCCFactory:destroyInstance", 0, 0, [&](int, BindError&) {
        // Acts on the process-wide instance that getInstance hands out.
        DBCCFactory::destroyInstance();
        return 0;
    });
}

int DBCCFactory_getInstance(lua_State* L) {
    return staticFunction(L, "db.DBCCFactory:getInstance", 0, 0, [&](int, BindError&) {
        // The shared instance is pushed with push, not with pushOwnedByScript as the constructor
        // does for a factory made with new.
        push<DBCCFactory>(L, kFactory, DBCCFactory::getInstance());
        return 1;
    });
}

// ---- db.DBCCArmatureNode ----

// A node takes the armature over: only one the script owns and no node
// shows yet.
bool readFreeArmature(lua_State* L, int index, DBCCArmature** armature) {
    // The tests run left to right, so scriptOwns and getArmatureNode see the pointer only after
    // argLive has read a live armature. An armature that a node already shows fails the last test,
    // and so does one the script holds but does not own.
    return kiln::bind::argLive(L, index, armature, kCCArmature) && scriptOwns(L, *armature) &&
           !(*armature)->getArmatureNode();
}

// Nil is the shared clock; a clock that is gone is refused.
bool readClock(lua_State* L, int index, WorldClock** clock) {
    // If arg yields a null clock, the call passes only when the slot is nil. So nil means the
    // shared clock, while a non-nil value that reads as null is refused.
    return arg(L, index, clock, kWorldClock) && (*clock || lua_isnil(L, index));
}

int DBCCArmatureNode_constructor(lua_State* L) {
    return constructor(L, "db.DBCCArmatureNode:DBCCArmatureNode", 0, 0, [&](int, BindError&) {
        // The node is made with new and given to pushNew, whose result is the count of values
        // returned to the script.
        auto* node = new DBCCArmatureNode();
        return kiln::bind::pushNew(L, node, kArmatureNode);
    });
}

template <class Body>
int nodeMethod(lua_State* L, const char* fn, const char* label, int minArgs, int maxArgs, Body body) {
    return method<DBCCArmatureNode>(L, kArmatureNode, fn, label, minArgs, maxArgs,
                                    [&](DBCCArmatureNode* self, int argc, BindError& err) {
                                        return body(self, argc, err, fn);
                                    });
}

template <void (DBCCArmatureNode::*Register)(int)>
int nodeRegisterHandler(lua_State* L, const char* fn, const char* label) {
    return nodeMethod(L, fn, label, 1, 1, [&](DBCCArmatureNode* self, int, BindError& err, const char*) {
        // toluafix_ref_function turns the function at index 2 into an integer reference; any other
        // value leaves handler at 0.
        int handler = lua_isfunction(L, 2) ? toluafix_ref_function(L, 2, 0) : 0;
        // Zero stands for no handler, so a non-function argument, or a reference that came back as
        // 0, is refused before the node sees it.
        if (handler == 0) {
            return err.invalid(fn);
        }
        (self->*Register)(handler);
        return 0;
    });
}

int DBCCArmatureNode_registerAnimationEventHandler(lua_State* L) {
    return nodeRegisterHandler<&DBCCArmatureNode::registerAnimationEventHandler>(
        L, "lua_dragonbones_DBCCArmatureNode_registerAnimationEventHandler",
        "db.DBCCArmatureNode:registerAnimationEventHandler");
}

int DBCCArmatureNode_getCCEventDispatcher(lua_State* L) {
    return nodeMethod(L, "lua_dragonbones_DBCCArmatureNode_getCCEventDispatcher",
                      "db.DBCCArmatureNode:getCCEventDispatcher", 0, 0,
                      [&](DBCCArmatureNode* self, int, BindError&, const char*) {
                          // The node's scene-side event dispatcher is pushed as a plain object
                          // under its own type key.
                          kiln::bind::pushObject<kiln::EventDispatcher>(L, kCCEventDispatcher,
                                                                        self->getCCEventDispatcher());
                          return 1;
                      });
}

int DBCCArmatureNode_registerFrameEventHandler(lua_State* L) {
    return nodeRegisterHandler<&DBCCArmatureNode::registerFrameEventHandler>(
        L, "lua_dragonbones_DBCCArmatureNode_registerFrameEventHandler",
        "db.DBCCArmatureNode:registerFrameEventHandler");
}

int DBCCArmatureNode_getAnimation(lua_State* L) {
    return nodeMethod(L, "lua_dragonbones_DBCCArmatureNode_getAnimation", "db.DBCCArmatureNode:getAnimation", 0, 0,
                      [&](DBCCArmatureNode* self, int, BindError&, const char*) {
                          // The animation is pushed under kAnimation with the same push helper
                          // used for the other dragonBones types.
                          push<Animation>(L, kAnimation, self->getAnimation());
                          return 1;
                      });
}

int DBCCArmatureNode_getArmature(lua_State* L) {
    return nodeMethod(L, "lua_dragonbones_DBCCArmatureNode_getArmature", "db.DBCCArmatureNode:getArmature", 0, 0,
                      [&](DBCCArmatureNode* self, int, BindError&, const char*) {
                          // The getter returns an Armature, but it is pushed under the kCCArmature
                          // key, so scripts see it as the DBCC armature class.
                          push<Armature>(L, kCCArmature, self->getArmature());
                          return 1;
                      });
}

int DBCCArmatureNode_getCCSlot(lua_State* L) {
    return nodeMethod(L, "lua_dragonbones_DBCCArmatureNode_getCCSlot", "db.DBCCArmatureNode:getCCSlot", 1, 1,
                      [&](DBCCArmatureNode* self, int, BindError& err, const char* fn) {
                          std::string name;
                          if (!arg(L, 2, &name)) {
                              return err.invalid(fn);
                          }
                          // The slot found by name is pushed under kCCSlot.
                          push<DBCCSlot>(L, kCCSlot, self->getCCSlot(name));
                          return 1;
                      });
}

int DBCCArmatureNode_getInnerBoundingBox(lua_State* L) {
    return nodeMethod(L, "lua_dragonbones_DBCCArmatureNode_getInnerBoundingBox",
                      "db.DBCCArmatureNode:getInnerBoundingBox", 0, 0,
                      [&](DBCCArmatureNode* self, int, BindError&, const char*) {
                          // rect_to_luaval pushes the bounding box as a single value, which is why
                          // the call returns 1.
                          rect_to_luaval(L, self->getInnerBoundingBox());
                          return 1;
                      });
}

int DBCCArmatureNode_unregisterFrameEventHandler(lua_State* L) {
    return nodeMethod(L, "lua_dragonbones_DBCCArmatureNode_unregisterFrameEventHandler",
                      "db.DBCCArmatureNode:unregisterFrameEventHandler", 0, 0,
                      [&](DBCCArmatureNode* self, int, BindError&, const char*) {
                          // Takes no arguments; the node drops whatever frame handler it holds.
                          self->unregisterFrameEventHandler();
                          return 0;
                      });
}

int DBCCArmatureNode_initWithDBCCArmature(lua_State* L) {
    return nodeMethod(L, "lua_dragonbones_DBCCArmatureNode_initWithDBCCArmature",
                      "db.DBCCArmatureNode:initWithDBCCArmature", 2, 2,
                      [&](DBCCArmatureNode* self, int, BindError& err, const char* fn) {
                          DBCCArmature* armature = nullptr;
                          WorldClock* clock = nullptr;
                          // Both checks must pass: the armature must be free and owned by the
                          // script, and the clock must be live or nil.
                          bool ok = readFreeArmature(L, 2, &armature);
                          // readClock is evaluated before the &&, so the clock is checked even
                          // when the armature was refused.
                          ok = readClock(L, 3, &clock) && ok;
                          if (!ok) {
                              return err.invalid(fn);
                          }
                          // Ownership stays with the script until this returns true.
                          bool done = self->initWithDBCCArmature(armature, clock);
                          if (done) {
                              // Ownership moves to the node only on success. On failure the script
                              // still owns the armature, so it can be passed to another node or
                              // collected.
                              takeFromScript(L, armature);
                          }
                          // The init result goes back to the script as a boolean.
                          kiln::bind::push(L, done);
                          return 1;
                      });
}

int DBCCArmatureNode_getCCDisplay(lua_State* L) {
    return nodeMethod(L, "lua_dragonbones_DBCCArmatureNode_getCCDisplay", "db.DBCCArmatureNode:getCCDisplay", 0, 0,
                      [&](DBCCArmatureNode* self, int, BindError&, const char*) {
                          kiln::bind::pushObject<kiln::Node>(L, kNode, self->getCCDisplay());
                          return 1;
                      });
}

int DBCCArmatureNode_advanceTime(lua_State* L) {
    return nodeMethod(L, "lua_dragonbones_DBCCArmatureNode_advanceTime", "db.DBCCArmatureNode:advanceTime", 1, 1,
                      [&](DBCCArmatureNode* self, int, BindError& err, const char* fn) {
                          float seconds = 0;
                          // A non-number argument fails the call before the node advances.
                          if (!arg(L, 2, &seconds)) {
                              return err.invalid(fn);
                          }
                          // The node advances by the number of seconds the script passed.
                          self->advanceTime(seconds);
                          return 0;
                      });
}

int DBCCArmatureNode_unregisterAnimationEventHandler(lua_State* L) {
    return nodeMethod(L, "lua_dragonbones_DBCCArmatureNode_unregisterAnimationEventHandler",
                      "db.DBCCArmatureNode:unregisterAnimationEventHandler", 0, 0,
                      [&](DBCCArmatureNode* self, int, BindError&, const char*) {
                          // Takes no arguments; the node drops its animation handler.
                          self->unregisterAnimationEventHandler();
                          return 0;
                      });
}

int DBCCArmatureNode_create(lua_State* L) {
    const char* fn = "lua_dragonbones_DBCCArmatureNode_create";
    // The armature is read from index 2. The bounds 1, 1 allow only that one argument after
    // whatever the call passes at index 1.
    return staticFunction(L, "db.DBCCArmatureNode:create", 1, 1, [&](int, BindError& err) {
        DBCCArmature* armature = nullptr;
        // Applies the same three tests as initWithDBCCArmature, but there is no clock to read
        // here.
        if (!readFreeArmature(L, 2, &armature)) {
            return err.invalid(fn);
        }
        DBCCArmatureNode* node = DBCCArmatureNode::create(armature);
        // If create gave no node, the armature stays with the script.
        if (node) {
            takeFromScript(L, armature);
        }
        // pushObject is reached whether or not a node was made.
        kiln::bind::pushObject<DBCCArmatureNode>(L, kArmatureNode, node);
        return 1;
    });
}

int DBCCArmatureNode_createWithWorldClock(lua_State* L) {
    const char* fn = "lua_dragonbones_DBCCArmatureNode_createWithWorldClock";
    return staticFunction(L, "db.DBCCArmatureNode:createWithWorldClock", 2, 2, [&](int, BindError& err) {
        DBCCArmature* armature = nullptr;
        WorldClock* clock = nullptr;
        bool ok = readFreeArmature(L, 2, &armature);
        // As in initWithDBCCArmature, the clock is read even when the armature was refused.
        ok = readClock(L, 3, &clock) && ok;
        if (!ok) {
            return err.invalid(fn);
        }
        // A null clock here is the one readClock accepts for nil.
        DBCCArmatureNode* node = DBCCArmatureNode::createWithWorldClock(armature, clock);
        if (node) {
            takeFromScript(L, armature);
        }
        kiln::bind::pushObject<DBCCArmatureNode>(L, kArmatureNode, node);
        return 1;
    });
}

int collectFactory(lua_State* L) {
    // collectedObject yields the factory from the userdata being collected. Both factory classes
    // register this collector, so a DBCCFactory is deleted through a BaseFactory pointer.
    delete collectedObject<BaseFactory>(L);
    return 0;
}

} // namespace
} // namespace dragonBones::luabind

using namespace dragonBones;
using namespace dragonBones::luabind;

int lua_register_dragonbones_BaseFactory(lua_State* L) {
    // The table is static and ends with a null entry, as luaL_Reg arrays require.
    static const luaL_Reg functions[] = {
        {"buildArmature", BaseFactory_buildArmature},
        {"removeDragonBonesData", BaseFactory_removeDragonBonesData},
        {"addTextureAtlas", BaseFactory_addTextureAtlas},
        {"addDragonBonesData", BaseFactory_addDragonBonesData},
        {"dispose", BaseFactory_dispose},
        {"getTextureAtlas", BaseFactory_getTextureAtlas},
        {"getTextureDisplay", BaseFactory_getTextureDisplay},
        {"removeTextureAtlas", BaseFactory_removeTextureAtlas},
        {"getDragonBonesData", BaseFactory_getDragonBonesData},
        {nullptr, nullptr},
    };
    // The empty base string gives BaseFactory no script base class. The typeid name ties the C++
    // type to this class, and collectFactory is its collector.
    registerClass(L, "BaseFactory", kBaseFactory, "", functions, typeid(BaseFactory).name(), collectFactory);
    return 1;
}

int lua_register_dragonbones_DBCCFactory(lua_State* L) {
    // new is listed with the methods, so scripts construct a factory with db.DBCCFactory.new as
    // well as reaching the shared instance.
    static const luaL_Reg functions[] = {
        {"new", DBCCFactory_constructor},
        {"buildArmatureNode", DBCCFactory_buildArmatureNode},
        {"hasDragonBones", DBCCFactory_hasDragonBones},
        {"loadTextureAtlas", DBCCFactory_loadTextureAtlas},
        {"refreshAllTextureAtlasTexture", DBCCFactory_refreshAllTextureAtlasTexture},
        {"refreshTextureAtlasTexture", DBCCFactory_refreshTextureAtlasTexture},
        {"loadDragonBonesData", DBCCFactory_loadDragonBonesData},
        {"destroyInstance", DBCCFactory_destroyInstance},
        {"getInstance", DBCCFactory_getInstance},
        {nullptr, nullptr},
    };
    // Naming kBaseFactory as the base lets scripts call every BaseFactory method on a DBCCFactory.
    registerClass(L, "DBCCFactory", kFactory, kBaseFactory, functions, typeid(DBCCFactory).name(), collectFactory);
    return 1;
}

int lua_register_dragonbones_DBCCArmatureNode(lua_State* L) {
    // create and createWithWorldClock sit in the same table as the instance methods.
    static const luaL_Reg functions[] = {
        {"new", DBCCArmatureNode_constructor},
        {"registerAnimationEventHandler", DBCCArmatureNode_registerAnimationEventHandler},
        {"getCCEventDispatcher", DBCCArmatureNode_getCCEventDispatcher},
        {"registerFrameEventHandler", DBCCArmatureNode_registerFrameEventHandler},
        {"getAnimation", DBCCArmatureNode_getAnimation},
        {"getArmature", DBCCArmatureNode_getArmature},
        {"getCCSlot", DBCCArmatureNode_getCCSlot},
        {"getInnerBoundingBox", DBCCArmatureNode_getInnerBoundingBox},
        {"unregisterFrameEventHandler", DBCCArmatureNode_unregisterFrameEventHandler},
        {"initWithDBCCArmature", DBCCArmatureNode_initWithDBCCArmature},
        {"getCCDisplay", DBCCArmatureNode_getCCDisplay},
        {"advanceTime", DBCCArmatureNode_advanceTime},
        {"unregisterAnimationEventHandler", DBCCArmatureNode_unregisterAnimationEventHandler},
        {"create", DBCCArmatureNode_create},
        {"createWithWorldClock", DBCCArmatureNode_createWithWorldClock},
        {nullptr, nullptr},
    };
    // No collector is passed for armature nodes, unlike the two factory classes.
    registerClass(L, "DBCCArmatureNode", kArmatureNode, kNode, functions, typeid(DBCCArmatureNode).name());
    return 1;
}

// The data types have no functions of their own: scripts hold them to hand
// them back to a factory or an armature.
void registerDataTypes(lua_State* L) {
    // Only the terminator, so each data class gets a type key and a typeid name but no methods.
    static const luaL_Reg none[] = {{nullptr, nullptr}};
    registerClass(L, "AnimationData", kAnimationData, "", none, typeid(AnimationData).name());
    registerClass(L, "ArmatureData", kArmatureData, "", none, typeid(ArmatureData).name());
    registerClass(L, "SlotData", kSlotData, "", none, typeid(SlotData).name());
    registerClass(L, "DragonBonesData", kDragonBonesData, "", none, typeid(DragonBonesData).name());
    registerClass(L, "ITextureAtlas", kTextureAtlas, "", none, typeid(ITextureAtlas).name());
    registerClass(L, "IEventDispatcher", kEventDispatcher, "", none, typeid(IEventDispatcher).name());
}

int register_all_dragonbones(lua_State* L) {
    // A null state registers nothing and returns 0.
    if (!L) {
        return 0;
    }
    // install runs before any class is registered.
    install();
    tolua_open(L);
    // The globals table is pushed so that tolua_module creates the db table inside it. The lua_pop
    // at the end removes it again and leaves the stack as it was.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    tolua_module(L, "db", 0);
    tolua_beginmodule(L, "db");
    lua_register_dragonbones_Slot(L);
    // BaseFactory is registered here, before DBCCFactory, which names it as its base.
    lua_register_dragonbones_BaseFactory(L);
    lua_register_dragonbones_IAnimatable(L);
    lua_register_dragonbones_AnimationState(L);
    lua_register_dragonbones_DBCCFactory(L);
    lua_register_dragonbones_Animation(L);
    lua_register_dragonbones_DBCCSlot(L);
    lua_register_dragonbones_Armature(L);
    lua_register_dragonbones_DBCCArmature(L);
    lua_register_dragonbones_DBCCArmatureNode(L);
    lua_register_dragonbones_WorldClock(L);
    lua_register_dragonbones_Bone(L);
    // The data types are registered last, inside the same db module as the classes above.
    registerDataTypes(L);
    // Closes the db module opened by tolua_beginmodule.
    tolua_endmodule(L);
    lua_pop(L, 1);
    // Returns 1 after every class has been registered.
    return 1;
}
