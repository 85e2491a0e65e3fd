#include "scripting/lua-bindings/manual/network/LuaSocketDns.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"

namespace kiln::luasocket {

namespace {

using kiln::bind::BindError;

// LuaSocket's code for a failure the resolver gave no reason for.
constexpr int kUnknownError = -3;
// Past this the resolver's answer is not a host's.
constexpr size_t kMostRecordBytes = 1 << 20;

// What a lookup found, copied out of the resolver's record.
struct Host {
    bool named = false;
    std::string name;
    std::vector<std::string> aliases;
    std::vector<std::string> addresses;
};

// Looks `address` up as LuaSocket does: a dotted IPv4 address by address,
// anything else by name, IPv4 only. Answers 0 with `host` filled, or the
// failure's code as LuaSocket takes it: the resolver's error, else errno's.
int lookUp(const char* address, Host& host) {
    in_addr numeric{};
    const bool byAddress = inet_aton(address, &numeric) != 0;
    std::vector<char> buffer(1024);
    hostent record{};
    hostent* found = nullptr;
    int resolverError = 0;
    int status = 0;
    for (;;) {
        status = byAddress ? gethostbyaddr_r(&numeric, sizeof(numeric), AF_INET, &record, buffer.data(),
                                             buffer.size(), &found, &resolverError)
                           : gethostbyname_r(address, &record, buffer.data(), buffer.size(), &found, &resolverError);
        if (status != ERANGE || resolverError != NETDB_INTERNAL || buffer.size() >= kMostRecordBytes) {
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    if (!found) {
        return resolverError != 0 ? resolverError : (status != 0 ? status : kUnknownError);
    }
    host.named = found->h_name != nullptr;
    if (host.named) {
        host.name = found->h_name;
    }
    for (char** alias = found->h_aliases; alias && *alias; ++alias) {
        host.aliases.emplace_back(*alias);
    }
    for (char** entry = found->h_addr_list; entry && *entry; ++entry) {
        char text[INET_ADDRSTRLEN];
        if (inet_ntop(AF_INET, *entry, text, sizeof(text))) {
            host.addresses.emplace_back(text);
        }
    }
    return 0;
}

// LuaSocket's text for a failed lookup's code.
const char* failureText(int code) {
    switch (code) {
    case -2:
        return "closed";
    case -1:
        return "timeout";
    case HOST_NOT_FOUND:
        return "host not found";
    default:
        return code < 0 ? "unknown error" : hstrerror(code);
    }
}

void pushTexts(lua_State* L, const std::vector<std::string>& texts) {
    lua_newtable(L);
    for (size_t i = 0; i < texts.size(); ++i) {
        lua_pushlstring(L, texts[i].data(), texts[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

void pushName(lua_State* L, const Host& host) {
    if (host.named) {
        lua_pushlstring(L, host.name.data(), host.name.size());
    } else {
        lua_pushnil(L);
    }
}

// LuaSocket's table of a lookup: {name = ..., alias = {...}, ip = {...}}.
void pushResolved(lua_State* L, const Host& host) {
    lua_newtable(L);
    lua_pushliteral(L, "name");
    pushName(L, host);
    lua_rawset(L, -3);
    lua_pushliteral(L, "alias");
    pushTexts(L, host.aliases);
    lua_rawset(L, -3);
    lua_pushliteral(L, "ip");
    pushTexts(L, host.addresses);
    lua_rawset(L, -3);
}

// toip (the first address) or tohostname (the name), then the table; nil
// and the failure's text when the lookup fails.
int resolve(lua_State* L, BindError& err, bool wantName) {
    if (!lua_isstring(L, 1)) {
        char detail[64];
        std::snprintf(detail, sizeof(detail), "string expected, got %s", luaL_typename(L, 1));
        return err.argument(1, detail);
    }
    Host host;
    int code = lookUp(lua_tostring(L, 1), host);
    if (code == 0 && !wantName && host.addresses.empty()) {
        code = HOST_NOT_FOUND;
    }
    if (code != 0) {
        lua_pushnil(L);
        const char* text = failureText(code);
        return kiln::bind::pushGuardedBy(L, err, [text](lua_State* s) { lua_pushstring(s, text); }) ? 2 : -1;
    }
    const bool pushed = kiln::bind::pushGuardedBy(L, err, [&](lua_State* s) {
        if (wantName) {
            pushName(s, host);
        } else {
            lua_pushlstring(s, host.addresses.front().data(), host.addresses.front().size());
        }
    }) && kiln::bind::pushGuardedBy(L, err, [&](lua_State* s) { pushResolved(s, host); });
    return pushed ? 2 : -1;
}

template <bool kWantName>
int lookUpEntry(lua_State* L) {
    return kiln::bind::framed(L, [&](BindError& err) { return resolve(L, err, kWantName); });
}

} // namespace

void settleDns(lua_State* L, int core) {
    lua_getfield(L, core, "dns");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, lookUpEntry<false>);
        lua_setfield(L, -2, "toip");
        lua_pushcfunction(L, lookUpEntry<true>);
        lua_setfield(L, -2, "tohostname");
    }
    lua_pop(L, 1);
}

} // namespace kiln::luasocket
