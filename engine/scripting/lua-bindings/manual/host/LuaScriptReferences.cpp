#include "scripting/lua-bindings/manual/host/LuaScriptReferences.h"

#include <unordered_map>
#include <vector>

#include "core/Ref.h"
#include "platform/Image.h"
#include "scene/RenderTexture.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"

namespace kiln::bind {

namespace {

struct Held {
    int retained = 0;    // script retains not yet released
    int handedOver = 0;  // references the autorelease pool carries for the script
};

// Scripts run on the main thread only.
std::unordered_map<const Ref*, Held>& held() {
    static std::unordered_map<const Ref*, Held> table;
    return table;
}

} // namespace

void scriptRetain(lua_State*, Ref* object) {
    object->retain();
    ++held()[object].retained;
}

void scriptRelease(lua_State* L, Ref* object) {
    auto it = held().find(object);
    if (it == held().end()) {
        deferAssert(L, "release: the script holds no reference to this object (retain it first)");
        return;
    }
    Held& h = it->second;
    if (h.retained > 0) {
        --h.retained;
        if (h.retained == 0 && h.handedOver == 0) {
            held().erase(it);
        }
        object->release();  // may destroy the object, which forgets it again
        return;
    }
    // A handed-over reference: the pool drops it when the frame ends.
    if (--h.handedOver == 0) {
        held().erase(it);
    }
}

Image* newImageForScript(lua_State*, RenderTexture* texture, bool flipImage) {
    Image* image = texture->newImage(flipImage);
    if (image != nullptr) {
        image->autorelease();
        ++held()[image].handedOver;
    }
    return image;
}

int scriptReferenceCount(const Ref* object) {
    auto it = held().find(object);
    return it == held().end() ? 0 : it->second.retained + it->second.handedOver;
}

void dropScriptRetains(Ref* object) {
    auto it = held().find(object);
    if (it == held().end()) {
        return;
    }
    const int retained = it->second.retained;
    it->second.retained = 0;
    if (it->second.handedOver == 0) {
        held().erase(it);
    }
    for (int i = 0; i < retained; ++i) {
        object->release();
    }
}

void dropAllScriptRetains() {
    // Listed first: the releases destroy objects, which erase their entries.
    // Each listed one lives until its own turn, held by its script retains.
    std::vector<Ref*> retained;
    for (const auto& [object, h] : held()) {
        if (h.retained > 0) {
            retained.push_back(const_cast<Ref*>(object));
        }
    }
    for (Ref* object : retained) {
        dropScriptRetains(object);
    }
}

void forgetScriptReferences(const Ref* object) { held().erase(object); }

void forgetAllScriptReferences() { held().clear(); }

} // namespace kiln::bind
