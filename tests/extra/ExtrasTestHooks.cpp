/*
 * Gives Lua test scripts a kiln_test table of helpers that reach into the extras: URLs on a plain
 * and a TLS HTTP server, the requests those servers received, scripted answers for reachability,
 * device services and the platform store, and PNG writing and frame pixel reading. The
 * ExtrasTestHooks constructor starts both servers with a certificate authority written into the
 * temporary folder, makes HTTP requests trust that authority, points store verification at the TLS
 * server and redirects the writable path; the destructor undoes each of these. The helpers are
 * plain C functions, so they reach the servers and the native log through file-level statics that
 * the constructor sets and the destructor clears.
 */
#include "extra/ExtrasTestHooks.h"

#include <chrono>
#include <map>
#include <string>
#include <vector>
#include <thread>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "extra/network/HTTPRequest.h"
#include "extra/network/Reachability.h"
#include "extra/platform/NativeHost.h"
#include "extra/store/PaymentQueue.h"
#include "extra/store/Store.h"
#include "extra/store/StorePlatform.h"
#include "extra/support/ExtrasCertificateAuthority.h"
#include "extra/support/ExtrasHttpServer.h"
#include "extra/support/TestRoutes.h"
#include "director/Director.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "support/GLTestContext.h"

namespace kiln::test {
namespace {

ExtrasTestHooks* s_hooks = nullptr;
// The URL and request helpers dereference these, so scripts may call them only while a hooks
// object exists.
ExtrasHttpServer* s_plain = nullptr;
ExtrasHttpServer* s_secure = nullptr;

// Builds the plain server's URL for the path given; httpsUrl does the same on the TLS server.
int httpUrl(lua_State* L) {
    lua_pushstring(L, s_plain->url(luaL_checkstring(L, 1)).c_str());
    return 1;
}

int httpsUrl(lua_State* L) {
    lua_pushstring(L, s_secure->url(luaL_checkstring(L, 1)).c_str());
    return 1;
}

// Appends one table per recorded request to the array just below it on the stack, numbering from
// *index; the counter is shared so TLS requests continue the plain ones' numbering. The body is
// pushed with its length, so zero bytes in it survive.
void pushRecords(lua_State* L, ExtrasHttpServer* server, int* index) {
    for (const HttpRequestRecord& r : server->requests()) {
        lua_newtable(L);
        lua_pushstring(L, r.method.c_str());
        lua_setfield(L, -2, "method");
        lua_pushstring(L, r.target.c_str());
        lua_setfield(L, -2, "target");
        lua_pushlstring(L, r.body.data(), r.body.size());
        lua_setfield(L, -2, "body");
        lua_pushstring(L, r.header("Content-Type").c_str());
        lua_setfield(L, -2, "contentType");
        lua_rawseti(L, -2, (*index)++);
    }
}

// One array from 1: plain requests first, then TLS ones.
int serverRequests(lua_State* L) {
    lua_newtable(L);
    int index = 1;
    pushRecords(L, s_plain, &index);
    pushRecords(L, s_secure, &index);
    return 1;
}

// Blocks the whole thread for the given milliseconds; no frame runs meanwhile.
int sleepMs(lua_State* L) {
    std::this_thread::sleep_for(std::chrono::milliseconds(luaL_checkinteger(L, 1)));
    return 0;
}

// Seconds on the steady clock, whose epoch is unspecified, so only the difference between two
// calls means anything.
int now(lua_State* L) {
    using namespace std::chrono;
    lua_pushnumber(L, duration<double>(steady_clock::now().time_since_epoch()).count());
    return 1;
}

extra::Reachability::Status statusOf(lua_State* L, int index) {
    // Any value other than 1 or 2, a missing field included (lua_tointeger gives 0 for nil), reads
    // as not reachable.
    switch (lua_tointeger(L, index)) {
    case 1:
        return extra::Reachability::Status::ReachableViaWiFi;
    case 2:
        return extra::Reachability::Status::ReachableViaWWAN;
    default:
        return extra::Reachability::Status::NotReachable;
    }
}

// {wifi = 0|1|2, internet = 0|1|2, hosts = {name = 0|1|2}}: the answers of
// the reachability layer (0 not reachable, 1 Wi-Fi, 2 WWAN).
int setReachability(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_getfield(L, 1, "wifi");
    auto wifi = statusOf(L, -1);
    lua_getfield(L, 1, "internet");
    auto internet = statusOf(L, -1);
    std::map<std::string, extra::Reachability::Status> hosts;
    lua_getfield(L, 1, "hosts");
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            hosts[lua_tostring(L, -2)] = statusOf(L, -1);
            lua_pop(L, 1);
        }
    }
    // Pops the hosts, internet and wifi values fetched above, leaving the argument table as it
    // was.
    lua_pop(L, 3);
    // The lambdas capture copies, so the answers stay fixed until the next call replaces the
    // hooks; a host not in the table reads as not reachable.
    extra::Reachability::Hooks hooks;
    hooks.localWiFi = [wifi] { return wifi; };
    hooks.internet = [internet] { return internet; };
    hooks.host = [hosts](const std::string& name) {
        auto it = hosts.find(name);
        return it == hosts.end() ? extra::Reachability::Status::NotReachable : it->second;
    };
    extra::Reachability::setHooks(hooks);
    return 0;
}

// What the native layer's hooks saw.
struct NativeLog {
    std::vector<std::string> opened;
    int vibrations = 0;
    std::vector<std::string> asked;
};
// Shared by every setNative call and emptied only by the destructor, so entries pile up across
// calls within one script.
NativeLog s_native;

// {device_id=, device_name=, input=text or false (no dialog)}: the device
// services' answers; opened URLs and vibrations are recorded.
int setNative(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_getfield(L, 1, "device_id");
    // lua_isstring also accepts numbers, which lua_tostring converts; anything else gives an empty
    // string, and an empty id or name leaves that hook unset.
    std::string id = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_getfield(L, 1, "device_name");
    std::string name = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_getfield(L, 1, "input");
    bool dialog = lua_isstring(L, -1);
    std::string input = dialog ? lua_tostring(L, -1) : "";
    lua_pop(L, 3);
    extra::NativeHost::Hooks hooks;
    // Every URL is recorded and reported as opened.
    hooks.openURL = [](const std::string& url) {
        s_native.opened.push_back(url);
        return true;
    };
    hooks.vibrate = [] { ++s_native.vibrations; };
    if (!id.empty()) {
        hooks.deviceIdentifier = [id] { return id; };
    }
    if (!name.empty()) {
        hooks.deviceName = [name] { return name; };
    }
    // Each request is recorded as "title|message|default"; without a dialog the hook returns false
    // and leaves *text untouched, with one it fills *text with the scripted input.
    hooks.inputText = [dialog, input](const std::string& title, const std::string& message,
                                      const std::string& defaultValue, std::string* text) {
        s_native.asked.push_back(title + "|" + message + "|" + defaultValue);
        if (dialog) {
            *text = input;
        }
        return dialog;
    };
    extra::NativeHost::setHooks(hooks);
    return 0;
}

// Leaves a new 1-based array of the strings on top of the stack.
void pushStrings(lua_State* L, const std::vector<std::string>& strings) {
    lua_newtable(L);
    for (size_t i = 0; i < strings.size(); ++i) {
        lua_pushstring(L, strings[i].c_str());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

int nativeLog(lua_State* L) {
    lua_newtable(L);
    pushStrings(L, s_native.opened);
    lua_setfield(L, -2, "opened");
    lua_pushinteger(L, s_native.vibrations);
    lua_setfield(L, -2, "vibrations");
    pushStrings(L, s_native.asked);
    lua_setfield(L, -2, "asked");
    return 1;
}

// The alert on screen as {title, message, buttons, shown}, or nil.
int alert(lua_State* L) {
    const extra::NativeHost::Alert* a = extra::NativeHost::sharedInstance()->currentAlert();
    if (!a) {
        lua_pushnil(L);
        return 1;
    }
    lua_newtable(L);
    lua_pushstring(L, a->title.c_str());
    lua_setfield(L, -2, "title");
    lua_pushstring(L, a->message.c_str());
    lua_setfield(L, -2, "message");
    pushStrings(L, a->buttons);
    lua_setfield(L, -2, "buttons");
    lua_pushboolean(L, a->shown);
    lua_setfield(L, -2, "shown");
    return 1;
}

// Presses the button of that 0-based platform index.
int click(lua_State* L) {
    lua_pushboolean(L, extra::NativeHost::sharedInstance()->clickButton(static_cast<int>(luaL_checkinteger(L, 1))));
    return 1;
}

int indicator(lua_State* L) {
    lua_pushboolean(L, extra::NativeHost::sharedInstance()->isActivityIndicatorShown());
    return 1;
}

// Reads a string field and pops it, leaving the stack as before; a missing or non-string value
// gives an empty string.
std::string fieldString(lua_State* L, int table, const char* key) {
    lua_getfield(L, table, key);
    std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return value;
}

// The platform store's side:
// {products = {{id, title, description, price, locale}, ...},
//  payments = {[productId] = {state = "purchased"|"failed", receipt = KIND, code =, text =}},
//  can_pay = bool, products_error = {code, text}}
// A purchased payment's receipt is "KIND|TRANSACTION|PRODUCT" with a zero
// byte after it (receipts are bytes); the clock stands at 1700000000.25.
int storeSetup(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    extra::PaymentQueue* queue = extra::PaymentQueue::defaultQueue();
    // A fixed clock gives transactions the same times on every run.
    queue->setClock([] { return 1700000000.25; });
    std::vector<extra::PlatformProduct> products;
    lua_getfield(L, 1, "products");
    if (lua_istable(L, -1)) {
        // Reads products by position (id, title, description, price, locale) up to the first entry
        // that is not a table; missing strings become empty and a missing price 0.
        for (int i = 1;; ++i) {
            lua_rawgeti(L, -1, i);
            if (!lua_istable(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            int t = lua_gettop(L);
            extra::PlatformProduct p;
            lua_rawgeti(L, t, 1);
            p.identifier = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
            lua_rawgeti(L, t, 2);
            p.localizedTitle = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
            lua_rawgeti(L, t, 3);
            p.localizedDescription = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
            lua_rawgeti(L, t, 4);
            p.price = static_cast<float>(lua_tonumber(L, -1));
            lua_rawgeti(L, t, 5);
            p.priceLocale = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
            // Drops the entry and its five fields in one step.
            lua_settop(L, t - 1);
            products.push_back(p);
        }
    }
    lua_pop(L, 1);
    // The catalog is replaced even when products is absent, with an empty list.
    queue->setCatalog(products);
    std::map<std::string, extra::PaymentQueue::PaymentOutcome> payments;
    std::map<std::string, std::string> receiptKinds;
    lua_getfield(L, 1, "payments");
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        // Keys are product ids. Any state but "purchased" counts as failed; a missing code and
        // text give 0 and empty.
        while (lua_next(L, -2)) {
            int t = lua_gettop(L);
            std::string product = lua_tostring(L, -2);
            extra::PaymentQueue::PaymentOutcome outcome;
            outcome.state = fieldString(L, t, "state") == "purchased" ? extra::PlatformTransactionState::Purchased
                                                                      : extra::PlatformTransactionState::Failed;
            lua_getfield(L, t, "code");
            outcome.errorCode = static_cast<int>(lua_tointeger(L, -1));
            lua_pop(L, 1);
            outcome.errorDescription = fieldString(L, t, "text");
            receiptKinds[product] = fieldString(L, t, "receipt");
            payments[product] = outcome;
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    // Answers each payment from the copied maps; an unlisted product gets a default outcome. A
    // receipt is built only for a non-empty kind: kind "A", transaction "T1" and product "coins"
    // give "A|T1|coins" followed by one zero byte.
    queue->setPaymentHandler([payments, receiptKinds](const std::string& product, int,
                                                      const std::string& transaction) {
        extra::PaymentQueue::PaymentOutcome outcome;
        auto it = payments.find(product);
        if (it != payments.end()) {
            outcome = it->second;
        }
        auto kind = receiptKinds.find(product);
        if (kind != receiptKinds.end() && !kind->second.empty()) {
            outcome.receipt = kind->second + "|" + transaction + "|" + product + std::string(1, '\0');
        }
        return outcome;
    });
    lua_getfield(L, 1, "can_pay");
    // An absent can_pay allows payments, since nil is tested first; only a present false-like
    // value forbids them.
    queue->setCanMakePayments(lua_isnil(L, -1) || lua_toboolean(L, -1));
    lua_pop(L, 1);
    lua_getfield(L, 1, "products_error");
    // Without products_error the error is reset to code 0 and empty text, so an earlier setup's
    // error does not carry over.
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, 1);
        lua_rawgeti(L, -2, 2);
        queue->setProductsRequestError(static_cast<int>(lua_tointeger(L, -2)), lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
        lua_pop(L, 2);
    } else {
        queue->setProductsRequestError(0, "");
    }
    lua_pop(L, 1);
    return 0;
}

// kiln_test.write_png(path, width, height, paint): paint(x, y) gives r, g, b, a (0..255).
int writePng(lua_State* L) {
    // paint is called once per pixel, row by row from y 0, and must return four integers, read at
    // -4..-1 as r, g, b, a; each is cast to a byte, so values past 0..255 wrap.
    const char* path = luaL_checkstring(L, 1);
    int width = static_cast<int>(luaL_checkinteger(L, 2));
    int height = static_cast<int>(luaL_checkinteger(L, 3));
    luaL_checktype(L, 4, LUA_TFUNCTION);
    std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            lua_pushvalue(L, 4);
            lua_pushinteger(L, x);
            lua_pushinteger(L, y);
            lua_call(L, 2, 4);
            for (int c = 0; c < 4; ++c) {
                pixels[static_cast<size_t>((y * width + x) * 4 + c)] =
                    static_cast<unsigned char>(lua_tointeger(L, c - 4));
            }
            lua_pop(L, 4);
        }
    }
    auto* image = new Image();
    // The result is true only if the image was both built and saved.
    bool ok = image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8, false) &&
              image->saveToFile(path, false);
    image->release();
    lua_pushboolean(L, ok);
    return 1;
}

// kiln_test.pixel(x, y): r, g, b, a of the frame (origin bottom-left).
int pixel(lua_State* L) {
    // Coordinates are frame pixels; with the constructor's 2D projection one point is one pixel.
    Pixel p = readPixel(static_cast<int>(luaL_checkinteger(L, 1)), static_cast<int>(luaL_checkinteger(L, 2)));
    lua_pushinteger(L, p.r);
    lua_pushinteger(L, p.g);
    lua_pushinteger(L, p.b);
    lua_pushinteger(L, p.a);
    return 4;
}

} // namespace

ExtrasTestHooks::ExtrasTestHooks(lua_State* L, const std::string& tmpDir) {
    s_hooks = this;
    // One point is one pixel, origin bottom-left, as drawing checks expect.
    Director::getInstance()->setProjection(Director::Projection::_2D);
    // The old writable path is kept for the destructor; the new one is the temporary folder with a
    // trailing slash.
    _oldWritable = FileUtils::getInstance()->getWritablePath();
    FileUtils::getInstance()->setWritablePath((tmpDir + "/").c_str());
    // The authority writes its certificate to test-ca.pem in the temporary folder; the TLS server
    // uses its server context and HTTP requests get its CA file, so requests to the secure server
    // verify.
    _authority = std::make_unique<ExtrasCertificateAuthority>(tmpDir + "/test-ca.pem");
    _plain = std::make_unique<ExtrasHttpServer>(testRoute);
    _secure = std::make_unique<ExtrasHttpServer>(testRoute, _authority->serverContext());
    s_plain = _plain.get();
    s_secure = _secure.get();
    extra::HTTPRequest::setCABundlePath(_authority->caFile());
    // The platform's verification endpoints: production answers as 127.0.0.1,
    // the sandbox as localhost (the same TLS server).
    extra::StorePlatform::setVerificationHosts("127.0.0.1:" + std::to_string(_secure->port()),
                                               "localhost:" + std::to_string(_secure->port()));

    // luaL_register adds these to the kiln_test table when one already exists and leaves that
    // table on the stack, hence the pop.
    static const luaL_Reg helpers[] = {
        {"http_url", httpUrl},       {"https_url", httpsUrl}, {"server_requests", serverRequests},
        {"sleep", sleepMs},          {"now", now},            {"set_reachability", setReachability},
        {"set_native", setNative},   {"native_log", nativeLog}, {"alert", alert},
        {"click", click},            {"indicator", indicator}, {"store_setup", storeSetup},
        {"write_png", writePng},     {"pixel", pixel},
        {nullptr, nullptr},
    };
    luaL_register(L, "kiln_test", helpers);
    lua_pop(L, 1);
}

// Store and payment queue go first, with verification pointed back at its default hosts; requests
// are stopped before the CA bundle is cleared and the servers stop, and the writable path is
// restored last.
ExtrasTestHooks::~ExtrasTestHooks() {
    extra::Store::purgeSharedStore();
    extra::PaymentQueue::purgeDefaultQueue();
    extra::StorePlatform::setVerificationHosts("buy.itunes.apple.com", "sandbox.itunes.apple.com");
    extra::HTTPRequest::stopAll();
    extra::HTTPRequest::setCABundlePath("");
    extra::Reachability::resetHooks();
    extra::NativeHost::resetHooks();
    extra::NativeHost::purgeSharedInstance();
    // Emptied so the next script's native_log starts empty.
    s_native = NativeLog();
    _secure->stop();
    _plain->stop();
    s_plain = s_secure = nullptr;
    FileUtils::getInstance()->setWritablePath(_oldWritable.c_str());
    s_hooks = nullptr;
}

} // namespace kiln::test
