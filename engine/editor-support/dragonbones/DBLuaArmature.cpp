// The "db" classes of the armature tree: Slot, DBCCSlot, Armature,
// DBCCArmature and Bone.
#include <string>
#include <typeinfo>

#include "editor-support/dragonbones/DBLuaSupport.h"
#include "editor-support/dragonbones/animation/Animation.h"
#include "editor-support/dragonbones/core/Bone.h"
#include "editor-support/dragonbones/core/SkeletonData.h"
#include "editor-support/dragonbones/core/Slot.h"
#include "editor-support/dragonbones/events/IEventDispatcher.h"
#include "editor-support/dragonbones/renderer/DBCCArmature.h"
#include "editor-support/dragonbones/renderer/DBCCArmatureNode.h"
#include "editor-support/dragonbones/renderer/DBCCSlot.h"
#include "scene/EventDispatcher.h"
#include "scene/Node.h"

namespace dragonBones::luabind {
namespace {

using kiln::bind::arg;
using kiln::bind::BindError;

// True when `root` is `target` or shows it somewhere below its slots.
bool showsArmature(const Armature* root, const Armature* target) {
    // The identity test comes first, so an armature counts as showing itself; isFreeArmature
    // relies on this to reject putting an armature into its own slot.
    if (root == target) {
        return true;
    }
    // Every slot's full display list is searched, not just the entry being shown, so a hidden
    // child armature still counts. Example: A has a slot listing B, and B has a slot listing C;
    // showsArmature(A, C) fails the identity test, finds B, recurses into B, finds C and returns
    // true.
    for (Slot* slot : root->getSlots()) {
        for (const Slot::DisplayEntry& entry : slot->getDisplayList()) {
            // Only armature-typed entries with a non-null pointer are followed; other display
            // types are never cast.
            if (entry.second == DisplayType::ARMATURE && entry.first &&
                showsArmature(static_cast<const Armature*>(entry.first), target)) {
                return true;
            }
        }
    }
    // Reached when no slot at this level or below holds `target`.
    return false;
}

// An armature a script may hand to a new owner: its own (Lua owns it), and
// not one that shows `into` (it would show itself).
bool isFreeArmature(lua_State* L, Armature* armature, const Armature* into) {
    // A null armature is never free. The nesting walk runs only when `into` is non-null, and only
    // after the ownership test passes. Example: for a slot in armature A, handing it B where B
    // shows A fails, because A would end up inside itself.
    return armature && scriptOwns(L, armature) && (!into || !showsArmature(armature, into));
}

// The native display node exists only on a DBCCSlot; any other Slot subclass yields null, which
// getDisplay then hands to pushObject.
kiln::Node* displayNode(Slot* slot) {
    auto* ccSlot = dynamic_cast<DBCCSlot*>(slot);
    return ccSlot ? ccSlot->getCCDisplay() : nullptr;
}

// ---- db.Slot ----

int Slot_getZOrder(lua_State* L) {
    // Each binding uses the same pattern. method<T> checks the receiver's type key and the
    // argument-count bounds (here 0 to 0) before running the lambda, which returns how many values
    // it pushed. Arguments after the receiver start at stack index 2.
    return method<Slot>(L, kSlot, "lua_dragonbones_Slot_getZOrder", "db.Slot:getZOrder", 0, 0,
                        [&](Slot* self, int, BindError&) {
                            kiln::bind::push(L, self->getZOrder());
                            return 1;
                        });
}

int Slot_setChildArmature(lua_State* L) {
    const char* fn = "lua_dragonbones_Slot_setChildArmature";
    // This takes one or two arguments; argc says whether the optional dispose flag was passed, and
    // the flag defaults to true when it is absent.
    return method<Slot>(L, kSlot, fn, "db.Slot:setChildArmature", 1, 2, [&](Slot* self, int argc, BindError& err) {
        Armature* armature = nullptr;
        bool disposeExisting = true;
        // A null result (no armature given) is allowed and reaches setChildArmature as null.
        bool ok = arg(L, 2, &armature, kArmature);
        if (argc > 1) {
            // The new read comes before `&& ok`, so the flag is still read even when the armature
            // argument already failed.
            ok = arg(L, 3, &disposeExisting) && ok;
        }
        // The slot owns what it shows: only an armature the script owns can
        // go there, and never one that would show itself.
        if (!ok || (armature && !isFreeArmature(L, armature, self->getArmature()))) {
            return err.invalid(fn);
        }
        // The slot takes the armature before the script gives up its claim; the claim is dropped
        // only for a non-null armature, because only those passed the scriptOwns check above.
        self->setChildArmature(armature, disposeExisting);
        if (armature) {
            takeFromScript(L, armature);
        }
        return 0;
    });
}

int Slot_getDisplay(lua_State* L) {
    return method<Slot>(L, kSlot, "lua_dragonbones_Slot_getDisplay", "db.Slot:getDisplay", 0, 0,
                        [&](Slot* self, int, BindError&) {
                            // For a slot that is not a DBCCSlot, displayNode gives null here
                            // rather than raising an error.
                            kiln::bind::pushObject<kiln::Node>(L, kNode, displayNode(self));
                            return 1;
                        });
}

int Slot_isShowDisplay(lua_State* L) {
    return method<Slot>(L, kSlot, "lua_dragonbones_Slot_isShowDisplay", "db.Slot:isShowDisplay", 0, 0,
                        [&](Slot* self, int, BindError&) {
                            kiln::bind::push(L, self->isShowDisplay());
                            return 1;
                        });
}

// The argument count (1 to 3) is still checked, but every well-formed call ends in the
// invalid-argument error, because the lambda has no other path.
int Slot_setDisplay(lua_State* L) {
    const char* fn = "lua_dragonbones_Slot_setDisplay";
    // A native display pointer cannot come from a script.
    return method<Slot>(L, kSlot, fn, "db.Slot:setDisplay", 1, 3,
                        [&](Slot*, int, BindError& err) { return err.invalid(fn); });
}

int Slot_getSlotData(lua_State* L) {
    return method<Slot>(L, kSlot, "lua_dragonbones_Slot_getSlotData", "db.Slot:getSlotData", 0, 0,
                        [&](Slot* self, int, BindError&) {
                            // The slot data is pushed under the kSlotData type key; no ownership
                            // is set up for it here.
                            push<SlotData>(L, kSlotData, self->getSlotData());
                            return 1;
                        });
}

int Slot_getChildArmature(lua_State* L) {
    return method<Slot>(L, kSlot, "lua_dragonbones_Slot_getChildArmature", "db.Slot:getChildArmature", 0, 0,
                        [&](Slot* self, int, BindError&) {
                            // This is pushed under the base kArmature key, whereas
                            // DBCCSlot:getCCChildArmature pushes its armature as kCCArmature.
                            push<Armature>(L, kArmature, self->getChildArmature());
                            return 1;
                        });
}

int Slot_setZOrder(lua_State* L) {
    const char* fn = "lua_dragonbones_Slot_setZOrder";
    return method<Slot>(L, kSlot, fn, "db.Slot:setZOrder", 1, 1, [&](Slot* self, int, BindError& err) {
        // This is a float, so fractional z-orders set from Lua pass through unrounded.
        float z = 0;
        if (!arg(L, 2, &z)) {
            return err.invalid(fn);
        }
        self->setZOrder(z);
        return 0;
    });
}

int Slot_getDisplayIndex(lua_State* L) {
    return method<Slot>(L, kSlot, "lua_dragonbones_Slot_getDisplayIndex", "db.Slot:getDisplayIndex", 0, 0,
                        [&](Slot* self, int, BindError&) {
                            kiln::bind::push(L, self->getDisplayIndex());
                            return 1;
                        });
}

// ---- db.DBCCSlot ----

int DBCCSlot_constructor(lua_State* L) {
    const char* fn = "lua_dragonbones_DBCCSlot_constructor";
    // Constructors use the same numbering as methods: the single SlotData argument is read from
    // index 2.
    return constructor(L, "db.DBCCSlot:DBCCSlot", 1, 1, [&](int, BindError& err) {
        SlotData* data = nullptr;
        if (!arg(L, 2, &data, kSlotData)) {
            return err.invalid(fn);
        }
        // The new slot starts out owned by the script, so until it is added to an armature or
        // bone, collecting its Lua value ends in collectSlot.
        auto* slot = new DBCCSlot(data);
        pushOwnedByScript<DBCCSlot>(L, slot, kCCSlot);
        return 1;
    });
}

int DBCCSlot_getGlobalPosition(lua_State* L) {
    return method<DBCCSlot>(L, kCCSlot, "lua_dragonbones_DBCCSlot_getGlobalPosition",
                            "db.DBCCSlot:getGlobalPosition", 0, 0, [&](DBCCSlot* self, int, BindError&) {
                                // vec2_to_luaval leaves exactly one value on the stack, which
                                // matches the returned count of 1.
                                vec2_to_luaval(L, self->getGlobalPosition());
                                return 1;
                            });
}

int DBCCSlot_getCCChildArmature(lua_State* L) {
    return method<DBCCSlot>(L, kCCSlot, "lua_dragonbones_DBCCSlot_getCCChildArmature",
                            "db.DBCCSlot:getCCChildArmature", 0, 0, [&](DBCCSlot* self, int, BindError&) {
                                // Unlike Slot:getChildArmature, the result carries the kCCArmature
                                // type key, so DBCCArmature methods are reachable on it.
                                push<Armature>(L, kCCArmature, self->getCCChildArmature());
                                return 1;
                            });
}

int DBCCSlot_getCCDisplay(lua_State* L) {
    return method<DBCCSlot>(L, kCCSlot, "lua_dragonbones_DBCCSlot_getCCDisplay", "db.DBCCSlot:getCCDisplay", 0, 0,
                            [&](DBCCSlot* self, int, BindError&) {
                                kiln::bind::pushObject<kiln::Node>(L, kNode, self->getCCDisplay());
                                return 1;
                            });
}

int DBCCSlot_setDisplayImage(lua_State* L) {
    const char* fn = "lua_dragonbones_DBCCSlot_setDisplayImage";
    // These bounds are 1 to 2: a node plus an optional dispose flag, which defaults to true.
    return method<DBCCSlot>(L, kCCSlot, fn, "db.DBCCSlot:setDisplayImage", 1, 2,
                            [&](DBCCSlot* self, int argc, BindError& err) {
                                kiln::Node* node = nullptr;
                                bool disposeExisting = true;
                                bool ok = arg(L, 2, &node, kNode);
                                if (argc > 1) {
                                    // Both arguments are always read before the combined check, in
                                    // the same way as Slot:setChildArmature.
                                    ok = arg(L, 3, &disposeExisting) && ok;
                                }
                                if (!ok) {
                                    return err.invalid(fn);
                                }
                                // No ownership change is made for the node here; it is passed
                                // straight to the slot.
                                self->setDisplayImage(node, disposeExisting);
                                return 0;
                            });
}

// ---- db.Armature ----

int Armature_getBone(lua_State* L) {
    const char* fn = "lua_dragonbones_Armature_getBone";
    return method<Armature>(L, kArmature, fn, "db.Armature:getBone", 1, 1, [&](Armature* self, int, BindError& err) {
        std::string name;
        if (!arg(L, 2, &name)) {
            return err.invalid(fn);
        }
        // Whatever getBone returns for the name is pushed as-is; nothing here checks that a bone
        // was found.
        push<Bone>(L, kBone, self->getBone(name));
        return 1;
    });
}

int Armature_getAnimation(lua_State* L) {
    return method<Armature>(L, kArmature, "lua_dragonbones_Armature_getAnimation", "db.Armature:getAnimation", 0, 0,
                            [&](Armature* self, int, BindError&) {
                                // The animation object is pushed under kAnimation with no
                                // ownership transfer.
                                push<Animation>(L, kAnimation, self->getAnimation());
                                return 1;
                            });
}

int Armature_addBone(lua_State* L) {
    const char* label = "db.Armature:addBone";
    // This dispatches on argc between the two native overloads: one argument attaches the bone at
    // the top level, and two attach it under a named parent bone.
    return method<Armature>(L, kArmature, "lua_dragonbones_Armature_addBone", label, 1, 2,
                            [&](Armature* self, int argc, BindError& err) {
                                Bone* bone = nullptr;
                                // If argc is 1 but the argument is not a bone, control falls
                                // through; the argc == 2 test then fails, so the count error below
                                // is raised.
                                if (argc == 1 && arg(L, 2, &bone, kBone)) {
                                    self->addBone(bone);
                                    // Ownership is settled after the bone is in the armature, so
                                    // the result reflects where the bone now lives.
                                    settleOwnership(L, bone);
                                    return 0;
                                }
                                std::string parent;
                                if (argc == 2 && arg(L, 2, &bone, kBone) && arg(L, 3, &parent)) {
                                    self->addBone(bone, parent);
                                    settleOwnership(L, bone);
                                    return 0;
                                }
                                // Both a wrong count and a wrong argument type end here, reported
                                // as a count error with a minimum of 1.
                                return err.count(label, argc, 1, kiln::bind::kCountInstance);
                            });
}

int Armature_removeSlot(lua_State* L) {
    const char* label = "db.Armature:removeSlot";
    // The argument decides the overload: a name removes and returns the slot, and a Slot object
    // removes it and returns nothing.
    return method<Armature>(L, kArmature, "lua_dragonbones_Armature_removeSlot", label, 1, 1,
                            [&](Armature* self, int argc, BindError& err) {
                                std::string name;
                                // lua_isstring is also true for numbers, so a numeric argument is
                                // taken as a slot name and never as an object.
                                if (lua_isstring(L, 2) && arg(L, 2, &name)) {
                                    Slot* slot = self->removeSlot(name);
                                    // On the stack before Lua may own (and collect) it.
                                    push<Slot>(L, kSlot, slot);
                                    // Once detached, the slot's owner is decided again here, after
                                    // it is safely on the stack.
                                    settleOwnership(L, slot);
                                    return 1;
                                }
                                Slot* slot = nullptr;
                                if (arg(L, 2, &slot, kSlot)) {
                                    self->removeSlot(slot);
                                    // In the object form nothing is pushed, because the caller
                                    // already holds the value.
                                    settleOwnership(L, slot);
                                    return 0;
                                }
                                return err.count(label, argc, 1, kiln::bind::kCountInstance);
                            });
}

int Armature_getSlot(lua_State* L) {
    const char* fn = "lua_dragonbones_Armature_getSlot";
    return method<Armature>(L, kArmature, fn, "db.Armature:getSlot", 1, 1, [&](Armature* self, int, BindError& err) {
        std::string name;
        if (!arg(L, 2, &name)) {
            return err.invalid(fn);
        }
        // Like getBone, the lookup result is pushed without checking that a slot was found.
        push<Slot>(L, kSlot, self->getSlot(name));
        return 1;
    });
}

int Armature_removeBone(lua_State* L) {
    const char* label = "db.Armature:removeBone";
    return method<Armature>(L, kArmature, "lua_dragonbones_Armature_removeBone", label, 1, 1,
                            [&](Armature* self, int argc, BindError& err) {
                                std::string name;
                                // This uses the same string-first dispatch as removeSlot, so a
                                // number is taken as a bone name here too.
                                if (lua_isstring(L, 2) && arg(L, 2, &name)) {
                                    Bone* bone = self->removeBone(name);
                                    push<Bone>(L, kBone, bone);
                                    // The removed bone is pushed before its ownership is settled,
                                    // mirroring removeSlot's order.
                                    settleOwnership(L, bone);
                                    return 1;
                                }
                                Bone* bone = nullptr;
                                // Here the caller already holds the bone, so nothing is pushed and
                                // the result count is 0.
                                if (arg(L, 2, &bone, kBone)) {
                                    self->removeBone(bone);
                                    settleOwnership(L, bone);
                                    return 0;
                                }
                                return err.count(label, argc, 1, kiln::bind::kCountInstance);
                            });
}

int Armature_isInheritAnimation(lua_State* L) {
    return method<Armature>(L, kArmature, "lua_dragonbones_Armature_isInheritAnimation",
                            "db.Armature:isInheritAnimation", 0, 0, [&](Armature* self, int, BindError&) {
                                kiln::bind::push(L, self->isInheritAnimation());
                                return 1;
                            });
}

int Armature_getDisplay(lua_State* L) {
    // An untyped display pointer has no script form: nothing is returned.
    return method<Armature>(L, kArmature, "lua_dragonbones_Armature_getDisplay", "db.Armature:getDisplay", 0, 0,
                            [&](Armature* self, int, BindError&) {
                                (void)self->getDisplay();
                                // The display is still fetched, but zero results are reported, so
                                // a Lua caller receives no values.
                                return 0;
                            });
}

int Armature_setInheritAnimation(lua_State* L) {
    const char* fn = "lua_dragonbones_Armature_setInheritAnimation";
    return method<Armature>(L, kArmature, fn, "db.Armature:setInheritAnimation", 1, 1,
                            [&](Armature* self, int, BindError& err) {
                                bool value = false;
                                // arg decides what counts as a boolean; on failure the flag is
                                // left unchanged and the invalid error is raised.
                                if (!arg(L, 2, &value)) {
                                    return err.invalid(fn);
                                }
                                self->setInheritAnimation(value);
                                return 0;
                            });
}

int Armature_getSlotByDisplay(lua_State* L) {
    const char* fn = "lua_dragonbones_Armature_getSlotByDisplay";
    // Only the count is checked; every call with one argument reports an invalid argument.
    // getBoneByDisplay below behaves the same way.
    return method<Armature>(L, kArmature, fn, "db.Armature:getSlotByDisplay", 1, 1,
                            [&](Armature*, int, BindError& err) { return err.invalid(fn); });
}

int Armature_getBoneByDisplay(lua_State* L) {
    const char* fn = "lua_dragonbones_Armature_getBoneByDisplay";
    return method<Armature>(L, kArmature, fn, "db.Armature:getBoneByDisplay", 1, 1,
                            [&](Armature*, int, BindError& err) { return err.invalid(fn); });
}

int Armature_getArmatureData(lua_State* L) {
    return method<Armature>(L, kArmature, "lua_dragonbones_Armature_getArmatureData", "db.Armature:getArmatureData",
                            0, 0, [&](Armature* self, int, BindError&) {
                                // The armature data is pushed under kArmatureData without
                                // ownership.
                                push<ArmatureData>(L, kArmatureData, self->getArmatureData());
                                return 1;
                            });
}

int Armature_invalidUpdate(lua_State* L) {
    const char* label = "db.Armature:invalidUpdate";
    return method<Armature>(L, kArmature, "lua_dragonbones_Armature_invalidUpdate", label, 0, 1,
                            [&](Armature* self, int argc, BindError& err) {
                                // With no argument the whole armature is invalidated; with a name,
                                // only that target.
                                if (argc == 0) {
                                    self->invalidUpdate();
                                    return 0;
                                }
                                std::string name;
                                if (arg(L, 2, &name)) {
                                    self->invalidUpdate(name);
                                    return 0;
                                }
                                // A non-string argument is reported as a count error with a
                                // minimum of 0.
                                return err.count(label, argc, 0, kiln::bind::kCountInstance);
                            });
}

int Armature_addSlot(lua_State* L) {
    const char* fn = "lua_dragonbones_Armature_addSlot";
    return method<Armature>(L, kArmature, fn, "db.Armature:addSlot", 2, 2, [&](Armature* self, int, BindError& err) {
        Slot* slot = nullptr;
        std::string bone;
        // The slot goes through argLive rather than arg; Bone:addChild, removeChild and contains,
        // and replaceSlot read objects the same way.
        bool ok = kiln::bind::argLive(L, 2, &slot, kSlot);
        ok = arg(L, 3, &bone) && ok;
        if (!ok) {
            return err.invalid(fn);
        }
        // The slot is attached under the named bone, and only afterwards are its owners resolved.
        self->addSlot(slot, bone);
        settleOwnership(L, slot);
        return 0;
    });
}

int Armature_getEventDispatcher(lua_State* L) {
    return method<Armature>(L, kArmature, "lua_dragonbones_Armature_getEventDispatcher",
                            "db.Armature:getEventDispatcher", 0, 0, [&](Armature* self, int, BindError&) {
                                // The dispatcher belongs to the armature; it is pushed under
                                // kEventDispatcher with no transfer.
                                push<IEventDispatcher>(L, kEventDispatcher, self->getEventDispatcher());
                                return 1;
                            });
}

int Armature_replaceSlot(lua_State* L) {
    const char* fn = "lua_dragonbones_Armature_replaceSlot";
    return method<Armature>(L, kArmature, fn, "db.Armature:replaceSlot", 3, 3,
                            [&](Armature* self, int, BindError& err) {
                                std::string bone;
                                std::string oldSlot;
                                Slot* slot = nullptr;
                                bool ok = arg(L, 2, &bone);
                                ok = arg(L, 3, &oldSlot) && ok;
                                ok = kiln::bind::argLive(L, 4, &slot, kSlot) && ok;
                                if (!ok) {
                                    return err.invalid(fn);
                                }
                                // The outgoing slot is found before replaceSlot runs, so it can
                                // still be reached from the bone. Example: bone "arm" holds slots
                                // "hand" and "sleeve"; replaceSlot("arm", "hand", s) records the
                                // "hand" slot here, and both s and that slot are settled
                                // afterwards.
                                Bone* parent = self->getBone(bone);
                                Slot* replaced = nullptr;
                                if (parent) {
                                    for (Slot* candidate : parent->getSlots()) {
                                        // The first match by name wins. Skipping `slot` itself
                                        // means that passing the slot already in place does not
                                        // also record it as the replaced one.
                                        if (candidate->name == oldSlot && candidate != slot) {
                                            replaced = candidate;
                                            break;
                                        }
                                    }
                                }
                                self->replaceSlot(bone, oldSlot, slot);
                                // The incoming slot's owners are settled after it joins the
                                // armature.
                                settleOwnership(L, slot);
                                // Detached, not destroyed: the script's now.
                                settleOwnership(L, replaced);
                                return 0;
                            });
}

int Armature_sortSlotsByZOrder(lua_State* L) {
    return method<Armature>(L, kArmature, "lua_dragonbones_Armature_sortSlotsByZOrder",
                            "db.Armature:sortSlotsByZOrder", 0, 0, [&](Armature* self, int, BindError&) {
                                self->sortSlotsByZOrder();
                                return 0;
                            });
}

int Armature_dispose(lua_State* L) {
    return method<Armature>(L, kArmature, "lua_dragonbones_Armature_dispose", "db.Armature:dispose", 0, 0,
                            [&](Armature* self, int, BindError&) {
                                // Only dispose is called here; the Lua value still refers to the
                                // same pointer, and collection goes through collectArmature.
                                self->dispose();
                                return 0;
                            });
}

// ---- db.DBCCArmature ----

int DBCCArmature_constructor(lua_State* L) {
    const char* fn = "lua_dragonbones_DBCCArmature_constructor";
    // Four arguments are read, at indices 2 to 5: data, animation, event dispatcher and display
    // node.
    return constructor(L, "db.DBCCArmature:DBCCArmature", 4, 4, [&](int, BindError& err) {
        ArmatureData* data = nullptr;
        Animation* animation = nullptr;
        IEventDispatcher* dispatcher = nullptr;
        kiln::Node* display = nullptr;
        // Each read runs before `&& ok`, so all four are attempted even after an early failure.
        bool ok = arg(L, 2, &data, kArmatureData);
        ok = arg(L, 3, &animation, kAnimation) && ok;
        ok = arg(L, 4, &dispatcher, kEventDispatcher) && ok;
        ok = arg(L, 5, &display, kNode) && ok;
        // The armature owns its animation: only a script's own, unused one.
        // It deletes its event dispatcher too, and every dispatcher a script
        // can hold already belongs to an armature: only nil is taken.
        if (!ok || !animation || !scriptOwns(L, animation) || animation->_armature || dispatcher) {
            return err.invalid(fn);
        }
        // The animation is claimed only after every check has passed, so a rejected call leaves
        // the script still owning it.
        takeFromScript(L, animation);
        if (display) {
            // Released by the armature when it is disposed.
            display->retain();
        }
        // The display may be null; only a non-null display is retained.
        auto* armature = new DBCCArmature(data, animation, dispatcher, display);
        // The armature is pushed as Armature under kCCArmature, the same static type that
        // collectArmature takes back from collectedObject<Armature>.
        pushOwnedByScript<Armature>(L, armature, kCCArmature);
        return 1;
    });
}

int DBCCArmature_getCCBoundingBox(lua_State* L) {
    return method<DBCCArmature>(L, kCCArmature, "lua_dragonbones_DBCCArmature_getCCBoundingBox",
                                "db.DBCCArmature:getCCBoundingBox", 0, 0, [&](DBCCArmature* self, int, BindError&) {
                                    // rect_to_luaval pushes one value for the bounding box,
                                    // matching the returned count.
                                    rect_to_luaval(L, self->getCCBoundingBox());
                                    return 1;
                                });
}

// This is shared by the two register-handler bindings. It takes the member function to call, so
// both accept exactly one Lua function and differ only in which handler slot they fill.
template <class T>
int registerHandler(lua_State* L, const char* type, const char* fn, const char* label,
                    void (T::*registerFn)(int)) {
    return method<T>(L, type, fn, label, 1, 1, [&](T* self, int, BindError& err) {
        // A value that is not a function gives 0 without any reference being made; a reference
        // call that returns 0 is rejected the same way.
        int handler = lua_isfunction(L, 2) ? toluafix_ref_function(L, 2, 0) : 0;
        if (handler == 0) {
            return err.invalid(fn);
        }
        (self->*registerFn)(handler);
        return 0;
    });
}

int DBCCArmature_registerAnimationEventHandler(lua_State* L) {
    // The animation-event handler is registered through the shared path with DBCCArmature's member
    // function.
    return registerHandler<DBCCArmature>(L, kCCArmature, "lua_dragonbones_DBCCArmature_registerAnimationEventHandler",
                                         "db.DBCCArmature:registerAnimationEventHandler",
                                         &DBCCArmature::registerAnimationEventHandler);
}

int DBCCArmature_getCCEventDispatcher(lua_State* L) {
    return method<DBCCArmature>(L, kCCArmature, "lua_dragonbones_DBCCArmature_getCCEventDispatcher",
                                "db.DBCCArmature:getCCEventDispatcher", 0, 0,
                                [&](DBCCArmature* self, int, BindError&) {
                                    // The engine-level event dispatcher is pushed under
                                    // kCCEventDispatcher, not the dragonBones kEventDispatcher
                                    // key.
                                    kiln::bind::pushObject<kiln::EventDispatcher>(L, kCCEventDispatcher,
                                                                                  self->getCCEventDispatcher());
                                    return 1;
                                });
}

int DBCCArmature_getArmatureNode(lua_State* L) {
    return method<DBCCArmature>(L, kCCArmature, "lua_dragonbones_DBCCArmature_getArmatureNode",
                                "db.DBCCArmature:getArmatureNode", 0, 0, [&](DBCCArmature* self, int, BindError&) {
                                    // The node is pushed under kArmatureNode with no ownership
                                    // change.
                                    kiln::bind::pushObject<DBCCArmatureNode>(L, kArmatureNode,
                                                                             self->getArmatureNode());
                                    return 1;
                                });
}

int DBCCArmature_registerFrameEventHandler(lua_State* L) {
    // This uses the same shared path as the animation handler, bound to the frame-event member.
    return registerHandler<DBCCArmature>(L, kCCArmature, "lua_dragonbones_DBCCArmature_registerFrameEventHandler",
                                         "db.DBCCArmature:registerFrameEventHandler",
                                         &DBCCArmature::registerFrameEventHandler);
}

int DBCCArmature_setArmatureNode(lua_State* L) {
    const char* fn = "lua_dragonbones_DBCCArmature_setArmatureNode";
    return method<DBCCArmature>(L, kCCArmature, fn, "db.DBCCArmature:setArmatureNode", 1, 1,
                                [&](DBCCArmature* self, int, BindError& err) {
                                    DBCCArmatureNode* node = nullptr;
                                    // The armature does not hold the node: only the node that
                                    // shows it may be named, or none.
                                    if (!arg(L, 2, &node, kArmatureNode) || (node && node->getArmature() != self)) {
                                        return err.invalid(fn);
                                    }
                                    self->setArmatureNode(node);
                                    return 0;
                                });
}

int DBCCArmature_getCCSlot(lua_State* L) {
    const char* fn = "lua_dragonbones_DBCCArmature_getCCSlot";
    return method<DBCCArmature>(L, kCCArmature, fn, "db.DBCCArmature:getCCSlot", 1, 1,
                                [&](DBCCArmature* self, int, BindError& err) {
                                    std::string name;
                                    if (!arg(L, 2, &name)) {
                                        return err.invalid(fn);
                                    }
                                    // The lookup result is pushed under kCCSlot without checking
                                    // that a slot was found.
                                    push<DBCCSlot>(L, kCCSlot, self->getCCSlot(name));
                                    return 1;
                                });
}

int DBCCArmature_unregisterFrameEventHandler(lua_State* L) {
    return method<DBCCArmature>(L, kCCArmature, "lua_dragonbones_DBCCArmature_unregisterFrameEventHandler",
                                "db.DBCCArmature:unregisterFrameEventHandler", 0, 0,
                                [&](DBCCArmature* self, int, BindError&) {
                                    // This takes no arguments; the handler to drop is the one set
                                    // by registerFrameEventHandler.
                                    self->unregisterFrameEventHandler();
                                    return 0;
                                });
}

int DBCCArmature_getCCDisplay(lua_State* L) {
    return method<DBCCArmature>(L, kCCArmature, "lua_dragonbones_DBCCArmature_getCCDisplay",
                                "db.DBCCArmature:getCCDisplay", 0, 0, [&](DBCCArmature* self, int, BindError&) {
                                    // This exposes the armature's display node under kNode.
                                    kiln::bind::pushObject<kiln::Node>(L, kNode, self->getCCDisplay());
                                    return 1;
                                });
}

int DBCCArmature_unregisterAnimationEventHandler(lua_State* L) {
    return method<DBCCArmature>(L, kCCArmature, "lua_dragonbones_DBCCArmature_unregisterAnimationEventHandler",
                                "db.DBCCArmature:unregisterAnimationEventHandler", 0, 0,
                                [&](DBCCArmature* self, int, BindError&) {
                                    // This is the counterpart of registerAnimationEventHandler and
                                    // also takes no arguments.
                                    self->unregisterAnimationEventHandler();
                                    return 0;
                                });
}

// ---- db.Bone ----

int Bone_constructor(lua_State* L) {
    // The constructor takes no arguments. The bone starts out owned by the script, and collectBone
    // deletes it if it is collected before being attached.
    return constructor(L, "db.Bone:Bone", 0, 0, [&](int, BindError&) {
        auto* bone = new Bone();
        pushOwnedByScript<Bone>(L, bone, kBone);
        return 1;
    });
}

int Bone_addChild(lua_State* L) {
    const char* fn = "lua_dragonbones_Bone_addChild";
    return method<Bone>(L, kBone, fn, "db.Bone:addChild", 1, 1, [&](Bone* self, int, BindError& err) {
        Object* object = nullptr;
        // The child is read under the kObject key, so any value registered with kObject as its
        // parent (Slot, Bone) is accepted.
        if (!kiln::bind::argLive(L, 2, &object, kObject)) {
            return err.invalid(fn);
        }
        self->addChild(object);
        // The child's owners are settled after it joins the bone.
        settleOwnership(L, object);
        return 0;
    });
}

int Bone_getSlot(lua_State* L) {
    return method<Bone>(L, kBone, "lua_dragonbones_Bone_getSlot", "db.Bone:getSlot", 0, 0,
                        [&](Bone* self, int, BindError&) {
                            push<Slot>(L, kSlot, self->getSlot());
                            return 1;
                        });
}

int Bone_contains(lua_State* L) {
    const char* fn = "lua_dragonbones_Bone_contains";
    return method<Bone>(L, kBone, fn, "db.Bone:contains", 1, 1, [&](Bone* self, int, BindError& err) {
        Object* object = nullptr;
        // This is only a query, so no ownership is settled afterwards.
        if (!kiln::bind::argLive(L, 2, &object, kObject)) {
            return err.invalid(fn);
        }
        kiln::bind::push(L, self->contains(object));
        return 1;
    });
}

int Bone_removeChild(lua_State* L) {
    const char* fn = "lua_dragonbones_Bone_removeChild";
    return method<Bone>(L, kBone, fn, "db.Bone:removeChild", 1, 1, [&](Bone* self, int, BindError& err) {
        Object* object = nullptr;
        if (!kiln::bind::argLive(L, 2, &object, kObject)) {
            return err.invalid(fn);
        }
        // After removal the child's owners are settled again, since the bone no longer holds it.
        self->removeChild(object);
        settleOwnership(L, object);
        return 0;
    });
}

int Bone_invalidUpdate(lua_State* L) {
    return method<Bone>(L, kBone, "lua_dragonbones_Bone_invalidUpdate", "db.Bone:invalidUpdate", 0, 0,
                        [&](Bone* self, int, BindError&) {
                            // This takes no arguments, unlike Armature:invalidUpdate, which
                            // optionally takes a name.
                            self->invalidUpdate();
                            return 0;
                        });
}

int Bone_setVisible(lua_State* L) {
    const char* fn = "lua_dragonbones_Bone_setVisible";
    return method<Bone>(L, kBone, fn, "db.Bone:setVisible", 1, 1, [&](Bone* self, int, BindError& err) {
        bool visible = false;
        // A failed boolean read raises the invalid error before setVisible is called.
        if (!arg(L, 2, &visible)) {
            return err.invalid(fn);
        }
        self->setVisible(visible);
        return 0;
    });
}

int collectSlot(lua_State* L) {
    // Whatever collectedObject returns is deleted through a Slot pointer; deleting a null pointer
    // does nothing in C++. DBCCSlot shares this collector.
    delete collectedObject<Slot>(L);
    return 0;
}

int collectBone(lua_State* L) {
    // Bones are deleted through a Bone pointer in the same way.
    delete collectedObject<Bone>(L);
    return 0;
}

int collectArmature(lua_State* L) {
    // Armatures go through Armature::destroy rather than delete, for both Armature and
    // DBCCArmature values.
    Armature::destroy(collectedObject<Armature>(L));
    return 0;
}

} // namespace
} // namespace dragonBones::luabind

using namespace dragonBones;
using namespace dragonBones::luabind;

int lua_register_dragonbones_Slot(lua_State* L) {
    // The luaL_Reg array ends with the {nullptr, nullptr} sentinel entry that registration stops
    // at.
    static const luaL_Reg functions[] = {
        {"getZOrder", Slot_getZOrder},
        {"setChildArmature", Slot_setChildArmature},
        {"getDisplay", Slot_getDisplay},
        {"isShowDisplay", Slot_isShowDisplay},
        {"setDisplay", Slot_setDisplay},
        {"getSlotData", Slot_getSlotData},
        {"getChildArmature", Slot_getChildArmature},
        {"setZOrder", Slot_setZOrder},
        {"getDisplayIndex", Slot_getDisplayIndex},
        {nullptr, nullptr},
    };
    // The arguments are the class name, its type key, kObject as the parent type key, the method
    // table, the C++ type name and the collector.
    registerClass(L, "Slot", kSlot, kObject, functions, typeid(Slot).name(), collectSlot);
    return 1;
}

int lua_register_dragonbones_DBCCSlot(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"new", DBCCSlot_constructor},
        {"getGlobalPosition", DBCCSlot_getGlobalPosition},
        {"getCCChildArmature", DBCCSlot_getCCChildArmature},
        {"getCCDisplay", DBCCSlot_getCCDisplay},
        {"setDisplayImage", DBCCSlot_setDisplayImage},
        {nullptr, nullptr},
    };
    // kSlot is given as the parent key, and the collector is collectSlot, the same one Slot uses.
    registerClass(L, "DBCCSlot", kCCSlot, kSlot, functions, typeid(DBCCSlot).name(), collectSlot);
    return 1;
}

int lua_register_dragonbones_Armature(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"getBone", Armature_getBone},
        {"getAnimation", Armature_getAnimation},
        {"addBone", Armature_addBone},
        {"removeSlot", Armature_removeSlot},
        {"getSlot", Armature_getSlot},
        {"removeBone", Armature_removeBone},
        {"isInheritAnimation", Armature_isInheritAnimation},
        {"getDisplay", Armature_getDisplay},
        {"setInheritAnimation", Armature_setInheritAnimation},
        {"getSlotByDisplay", Armature_getSlotByDisplay},
        {"getBoneByDisplay", Armature_getBoneByDisplay},
        {"getArmatureData", Armature_getArmatureData},
        {"invalidUpdate", Armature_invalidUpdate},
        {"addSlot", Armature_addSlot},
        {"getEventDispatcher", Armature_getEventDispatcher},
        {"replaceSlot", Armature_replaceSlot},
        {"sortSlotsByZOrder", Armature_sortSlotsByZOrder},
        {"dispose", Armature_dispose},
        {nullptr, nullptr},
    };
    // The parent key is kAnimatable, and collectArmature is the collector.
    registerClass(L, "Armature", kArmature, kAnimatable, functions, typeid(Armature).name(), collectArmature);
    return 1;
}

int lua_register_dragonbones_DBCCArmature(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"new", DBCCArmature_constructor},
        {"getCCBoundingBox", DBCCArmature_getCCBoundingBox},
        {"registerAnimationEventHandler", DBCCArmature_registerAnimationEventHandler},
        {"getCCEventDispatcher", DBCCArmature_getCCEventDispatcher},
        {"getArmatureNode", DBCCArmature_getArmatureNode},
        {"registerFrameEventHandler", DBCCArmature_registerFrameEventHandler},
        {"setArmatureNode", DBCCArmature_setArmatureNode},
        {"getCCSlot", DBCCArmature_getCCSlot},
        {"unregisterFrameEventHandler", DBCCArmature_unregisterFrameEventHandler},
        {"getCCDisplay", DBCCArmature_getCCDisplay},
        {"unregisterAnimationEventHandler", DBCCArmature_unregisterAnimationEventHandler},
        {nullptr, nullptr},
    };
    // This shares collectArmature with Armature, which matches the constructor pushing the object
    // as Armature.
    registerClass(L, "DBCCArmature", kCCArmature, kArmature, functions, typeid(DBCCArmature).name(),
                  collectArmature);
    return 1;
}

int lua_register_dragonbones_Bone(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"new", Bone_constructor},
        {"addChild", Bone_addChild},
        {"getSlot", Bone_getSlot},
        {"contains", Bone_contains},
        {"removeChild", Bone_removeChild},
        {"invalidUpdate", Bone_invalidUpdate},
        {"setVisible", Bone_setVisible},
        {nullptr, nullptr},
    };
    // Bone takes kObject as its parent key, which lets Bone:addChild accept bones as well as
    // slots.
    registerClass(L, "Bone", kBone, kObject, functions, typeid(Bone).name(), collectBone);
    return 1;
}
