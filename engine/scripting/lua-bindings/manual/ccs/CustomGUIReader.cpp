#include "scripting/lua-bindings/manual/ccs/CustomGUIReader.h"

#include <new>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

#include "core/ObjectFactory.h"
#include "editor-support/studio-files/gui/GUIReader.h"
#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"

namespace kilnstudio {

namespace {

// Every reader made, for the life of the program: the object factory keeps a
// plain pointer to the first reader of each class name, and outlives a widget
// reader that scripts may destroy, so no reader can ever be freed safely.
// (The list itself is never destroyed either: the readers outlive the
// program's static objects.)
std::vector<CustomGUIReader*>& everyReader() {
    static auto* readers = new std::vector<CustomGUIReader*>();
    return *readers;
}

} // namespace

CustomGUIReader* CustomGUIReader::create(const std::string& className, int createFunc, int setPropsFunc) {
    auto* reader = new (std::nothrow) CustomGUIReader();
    if (reader && reader->init(className, createFunc, setPropsFunc)) {
        everyReader().push_back(reader);
        return reader;
    }
    delete reader;
    return nullptr;
}

bool CustomGUIReader::init(const std::string& className, int createFunc, int setPropsFunc) {
    _className = className;
    _createFunc = createFunc;
    _setPropsFunc = setPropsFunc;
    kiln::ObjectFactory::getInstance()->registerType(
        kiln::ObjectFactory::TInfo(className, [this]() { return createInstance(); }));
    GUIReader::getInstance()->registerParseCallback(className, this,
                                                    KILN_PARSE_SELECTOR(CustomGUIReader::setCustomProps));
    return true;
}

CustomGUIReader::~CustomGUIReader() {
    kiln::LuaEngine* engine = kiln::LuaEngine::peekInstance();
    if (!engine) {
        return;
    }
    for (int id : {_createFunc, _setPropsFunc}) {
        if (id != 0) {
            engine->removeScriptHandler(id);
        }
    }
}

kiln::Ref* CustomGUIReader::createInstance() {
    kiln::LuaEngine* engine = kiln::LuaEngine::peekInstance();
    if (_createFunc == 0 || !engine || !engine->getLuaStack()) {
        return nullptr;
    }
    // The stack is left as found: the load may run inside a binding call
    // whose arguments are still below.
    lua_State* L = engine->getLuaStack()->getLuaState();
    const int top = lua_gettop(L);
    kiln::Ref* result = nullptr;
    engine->getLuaStack()->executeFunction(_createFunc, 0, 1, [&result](lua_State* L, int) {
        // Only an engine object's box carries a pointer the factory can use.
        if (lua_isuserdata(L, -1) && luaval_is_usertype(L, -1, "cc.Ref", 0)) {
            result = kiln::luaconv::toNative<kiln::Ref>(tolua_tousertype(L, -1, nullptr));
        }
        lua_pop(L, 1);
    });
    lua_settop(L, top);
    return result;
}

void CustomGUIReader::setCustomProps(const std::string& classType, kiln::Ref* widget,
                                     const rapidjson::Value& customOptions) {
    kiln::LuaEngine* engine = kiln::LuaEngine::peekInstance();
    if (_setPropsFunc == 0 || !engine || !engine->getLuaStack()) {
        return;
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    customOptions.Accept(writer);

    kiln::LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();
    const int top = lua_gettop(L);
    stack->enter([&] {
        lua_pushlstring(L, classType.data(), classType.size());
        object_to_luaval<kiln::Ref>(L, "cc.Ref", widget);
        lua_pushlstring(L, buffer.GetString(), buffer.GetSize());
        return stack->executeFunction(_setPropsFunc, 3, 0, nullptr);
    });
    lua_settop(L, top);
}

} // namespace kilnstudio
