/*
 * Routes script calls for the store channel to one SDKPlatform that is made on first use, and
 * carries SDK results back to the scripts. registerClass wires each bridge method through forward,
 * which turns missing arguments into an empty dictionary. platformInit creates the SDKPlatform,
 * and the other calls reach it only once it exists. Results return through callbackToLua, which
 * turns a PlatformValue into pretty-printed JSON and calls the script function held under a bridge
 * id.
 */
#include "tarn/platform/PlatformManager.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <memory>

extern "C" {
#include <lua.h>
}

#include "platform/ClassMethodRegistry.h"
#include "platform/PlatformValue.h"
#include "scripting/lua-bindings/manual/host/LuaBridge.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "tarn/platform/SDKPlatform.h"

namespace kiln {

namespace {

// Shared by every static method; it is empty until the first platformInit and empty again after
// destroy.
std::unique_ptr<SDKPlatform> m_sdkplatform;

void writeValue(rapidjson::PrettyWriter<rapidjson::StringBuffer>& writer, const PlatformValue& value) {
    switch (value.kind()) {
    case PlatformValue::Kind::NIL: writer.Null(); break;
    case PlatformValue::Kind::NUMBER:
        // Each number carries a type letter: 'B' writes a JSON boolean, 'i' an integer, and any
        // other letter a double.
        if (value.numberType() == 'B') {
            writer.Bool(value.boolValue());
        } else if (value.numberType() == 'i') {
            writer.Int(value.intValue());
        } else {
            writer.Double(value.doubleValue());
        }
        break;
    case PlatformValue::Kind::STRING:
        writer.String(value.text().c_str(), static_cast<rapidjson::SizeType>(value.text().size()));
        break;
    // Dictionaries and arrays recurse, so nesting of any depth is written in full; for example,
    // {"result": "fail"} becomes a one-key object.
    case PlatformValue::Kind::DICTIONARY:
        writer.StartObject();
        for (const auto& entry : value.entries()) {
            writer.Key(entry.first.c_str(), static_cast<rapidjson::SizeType>(entry.first.size()));
            writeValue(writer, entry.second);
        }
        writer.EndObject();
        break;
    case PlatformValue::Kind::ARRAY:
        writer.StartArray();
        for (const auto& item : value.items()) {
            writeValue(writer, item);
        }
        writer.EndArray();
        break;
    }
}

// Class methods of the bridge take the script's table, or none.
ClassMethodRegistry::Method forward(void (*method)(const PlatformValue&)) {
    return [method](const PlatformValue* args) {
        // The method's own effects are all that matter, because the bridge always gets a nil value
        // back.
        method(args ? *args : PlatformValue::dictionary());
        return PlatformValue();
    };
}

// A call that does nothing before platformInit still got its callback
// retained by the bridge; let it go so that it does not live forever.
void dropCallback(const PlatformValue& args) {
    const PlatformValue* callback = args.get("callback");
    // Only a positive numeric id is released; a text id or 0 is left alone.
    if (callback && callback->kind() == PlatformValue::Kind::NUMBER && callback->intValue() > 0) {
        PlatformManager::destroyLuaFunction(callback->intValue());
    }
}

} // namespace

void PlatformManager::registerClass() {
    ClassMethodRegistry* registry = ClassMethodRegistry::getInstance();
    registry->registerClass("PlatformManager");
    registry->addClassMethod("PlatformManager", "platformInit:", "", forward(&platformInit));
    registry->addClassMethod("PlatformManager", "platformLogin:", "", forward(&platformLogin));
    registry->addClassMethod("PlatformManager", "platformLogout:", "", forward(&platformLogout));
    // Registered both with and without the trailing colon, so logout can be called with or without
    // an argument table.
    registry->addClassMethod("PlatformManager", "platformLogout", "", forward(&platformLogout));
    registry->addClassMethod("PlatformManager", "platformPay:", "", forward(&platformPay));
    registry->addClassMethod("PlatformManager", "platformSetRoleData:", "", forward(&platformSetRoleData));
    registry->addClassMethod("PlatformManager", "platformSetData:", "", forward(&platformSetData));
}

void PlatformManager::platformInit(const PlatformValue& args) {
    // A second platformInit keeps the existing object and only repeats its initialisation.
    if (!m_sdkplatform) {
        m_sdkplatform = std::make_unique<SDKPlatform>();
    }
    m_sdkplatform->platformInit(args);
}

void PlatformManager::platformLogin(const PlatformValue& args) {
    if (m_sdkplatform) {
        m_sdkplatform->platformLogin(args);
    } else {
        // Before platformInit, login only releases its callback id. The logout, role-data and
        // set-data calls below are dropped without that step.
        dropCallback(args);
    }
}

void PlatformManager::platformLogout(const PlatformValue& args) {
    if (m_sdkplatform) {
        m_sdkplatform->platformLogout(args);
    }
}

void PlatformManager::platformPay(const PlatformValue& args) {
    if (m_sdkplatform) {
        m_sdkplatform->platformPay(args);
    } else {
        dropCallback(args);
    }
}

void PlatformManager::platformSetRoleData(const PlatformValue& args) {
    if (m_sdkplatform) {
        m_sdkplatform->platformSetRoleData(args);
    }
}

void PlatformManager::platformSetData(const PlatformValue& args) {
    if (m_sdkplatform) {
        m_sdkplatform->platformSetData(args);
    }
}

std::string PlatformManager::toJson(const PlatformValue& dictionary) {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writeValue(writer, dictionary);
    return std::string(buffer.GetString(), buffer.GetSize());
}

void PlatformManager::callbackToLua(int functionId, const PlatformValue& dictionary, bool release) {
    std::string json = toJson(dictionary);
    lua_State* L = LuaBridge::s_luaState;
    // The script call is skipped when there is no Lua state or the stack belongs to another state;
    // the release below still runs.
    LuaStack* stack = L ? LuaBridge::getStack() : nullptr;
    if (stack && stack->getLuaState() == L) {
        // One entry from the lookup to the call: the lookup and the string
        // push allocate, and a finalizer the collector runs there may raise.
        stack->enter([&] {
            int top = lua_gettop(L);
            // The call is made only when the lookup answers nonzero, and the JSON text is its one
            // argument.
            if (LuaBridge::pushLuaFunctionById(functionId) != 0) {
                stack->pushString(json.c_str(), static_cast<int>(json.size()));
                stack->executeFunction(1);
            }
            // Drops the id table the push leaves below the function.
            lua_settop(L, top);
            return 0;
        });
    }
    // The release runs whether or not the call ran, so a one-shot id is never left retained when
    // scripts are unavailable.
    if (release) {
        destroyLuaFunction(functionId);
    }
}

void PlatformManager::destroyLuaFunction(int functionId) {
    LuaBridge::releaseLuaFunctionById(functionId);
}

bool PlatformManager::handleOpenURL(const std::string& url) {
    return m_sdkplatform ? m_sdkplatform->handleOpenURL(url) : false;
}

// The source application is not used, so both URL entries reach the same SDK handler.
bool PlatformManager::openURLWithSourceApplication(const std::string& url, const std::string&) {
    return m_sdkplatform ? m_sdkplatform->handleOpenURL(url) : false;
}

bool PlatformManager::openURLWithOptions(const std::string&) {
    // The SDK does not take this form of the message.
    return true;
}

// Deleting the SDKPlatform also detaches it from the SDK through its destructor; the next
// platformInit makes a fresh one.
void PlatformManager::destroy() {
    m_sdkplatform.reset();
}

SDKPlatform* PlatformManager::getSDKPlatform() {
    return m_sdkplatform.get();
}

} // namespace kiln
