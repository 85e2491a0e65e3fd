/*
 * Tests the platform bridge between scripts and a store channel SDK double. Scripts call
 * PlatformManager static methods through LuaObjcBridge, and SDK events fired from the test reach
 * script callbacks as JSON text. Recorder closures append "tag json" to received, which
 * takeReceived copies and clears. retainedFunctions counts the script functions the bridge holds
 * in the registry, which shows when a callback is released. One finalizer case runs only in a
 * child process, started by a separate test.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "core/ScriptEngineManager.h"
#include "platform/ClassMethodRegistry.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "support/ChildTestRun.h"
#include "support/LogCapture.h"
#include "support/LuaTestState.h"
#include "tarn/common/GameSettings.h"
#include "tarn/platform/PlatformManager.h"
#include "tarn/platform/SDKPlatform.h"
#include "tarn/platform/StoreChannelSdk.h"

namespace kiln {
namespace {

// Scripts drive the bridge through the class-method bridge, exactly as the
// game does; every JSON text a callback receives is appended to `received`.
class StoreChannelBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset first, so the calls and payments the double records start empty for each test.
        StoreChannelSdk::reset();
        GameSettings::getInstance()->reset();
        PlatformManager::registerClass();
        engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        test::runLua(L, R"(
            received = {}
            function recorder(tag)
                return function(json) received[#received + 1] = tag .. ' ' .. json end
            end
            function call(method, args)
                local ok, result = LuaObjcBridge.callStaticMethod('PlatformManager', method, args)
                assert(ok, 'bridge call failed: ' .. tostring(result))
            end)");
    }
    void TearDown() override {
        EXPECT_EQ(lua_gettop(L), 0);
        PlatformManager::destroy();
        ScriptEngineManager::destroyInstance();
        ClassMethodRegistry::destroyInstance();
        // Reset again at the end, so no recorded calls stay behind for later tests in the same
        // process.
        StoreChannelSdk::reset();
    }

    // The received texts, parsed: "tag" and the JSON object's members.
    struct Received {
        std::string tag;
        rapidjson::Document json;
    };
    // Copies each recorded text in order and then empties received, so each check sees only what
    // arrived since the last take.
    std::vector<std::string> takeReceived() {
        std::vector<std::string> texts;
        lua_getglobal(L, "received");
        for (int i = 1; i <= static_cast<int>(lua_objlen(L, -1)); ++i) {
            lua_rawgeti(L, -1, i);
            texts.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        test::runLua(L, "received = {}");
        return texts;
    }
    // Splits "tag {json}" and answers the member's text.
    static std::string member(const std::string& received, const char* expectedTag, const char* key) {
        size_t space = received.find(' ');
        EXPECT_EQ(received.substr(0, space), expectedTag);
        rapidjson::Document doc;
        doc.Parse(received.c_str() + space + 1);
        EXPECT_FALSE(doc.HasParseError()) << received;
        if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember(key) || !doc[key].IsString()) {
            return "<missing>";
        }
        return doc[key].GetString();
    }
    // Counts the entries of the registry table lua_bridge_function_id_retain, or answers 0 when
    // there is no such table.
    int retainedFunctions() {
        lua_pushstring(L, "lua_bridge_function_id_retain");
        lua_rawget(L, LUA_REGISTRYINDEX);
        int count = 0;
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            // lua_next needs the key left on the stack, so only the value is popped on each turn.
            while (lua_next(L, -2) != 0) {
                ++count;
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
        return count;
    }

    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

TEST_F(StoreChannelBridgeTest, LoginSequenceReachesTheScripts) {
    StoreChannelSdk* sdk = StoreChannelSdk::share();
    test::runLua(L, "call('platformInit', {callback = recorder('init')})");
    // Init makes the SDK run setup and then start, with the app id and key taken from game
    // settings.
    EXPECT_EQ(sdk->calls(), (std::vector<std::string>{"setup", "start"}));
    EXPECT_EQ(sdk->appId(), GameSettings::getInstance()->getStoreAppId());
    EXPECT_TRUE(sdk->appKeyEquals(GameSettings::getInstance()->getStoreAppKey()));
    // The init callback is held until the ready event.
    EXPECT_EQ(retainedFunctions(), 1);

    sdk->fireReady();
    std::vector<std::string> texts = takeReceived();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(member(texts[0], "init", "tag"), "success");
    EXPECT_NE(texts[0].find('\n'), std::string::npos) << "the JSON text is pretty-printed";
    EXPECT_EQ(retainedFunctions(), 0) << "the init callback is released after its one use";
    // A second ready event finds the callback already released, so nothing is recorded.
    sdk->fireReady();
    EXPECT_TRUE(takeReceived().empty());

    test::runLua(L, "call('platformLogin', {callback = recorder('login')})");
    sdk->fireLoginSuccess("token-abc");
    texts = takeReceived();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(member(texts[0], "login", "result"), "success");
    EXPECT_EQ(member(texts[0], "login", "id"), "token-abc");
    // The SDK is told that the login completed, exactly once.
    EXPECT_EQ(sdk->loginCompletions(), std::vector<bool>{true});

    // Logged in: closing the user centre tells the scripts nothing.
    sdk->fireCenterClosed();
    sdk->fireCenterShown();
    EXPECT_TRUE(takeReceived().empty());

    // A second login logs the SDK out first and releases the old callback.
    test::runLua(L, "call('platformLogin', {callback = recorder('again')})");
    EXPECT_EQ(retainedFunctions(), 1);
    EXPECT_EQ(sdk->calls(), (std::vector<std::string>{"setup", "start", "login", "logout", "login"}));
    // The second login has not succeeded yet, so closing the centre now answers its callback with
    // fail.
    sdk->fireCenterClosed();
    texts = takeReceived();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(member(texts[0], "again", "result"), "fail");

    test::LogCapture capture;
    // A log-off event reaches no script and writes exactly one log line. No log line may carry the
    // login token.
    sdk->fireLogOff();
    EXPECT_TRUE(takeReceived().empty());
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].find("注销回调"), 0u);
    for (const std::string& line : capture.lines()) {
        EXPECT_EQ(line.find("token-abc"), std::string::npos);
    }
}

// Each result code gives one answer on the pay callback and two log lines, a title and a reason. 0
// maps to success, 999 to tokenover, and every other code to fail. No reason is checked for 1010
// and 1011, and the unknown code 42 has an empty title.
TEST_F(StoreChannelBridgeTest, PaymentCodesMapToResults) {
    StoreChannelSdk* sdk = StoreChannelSdk::share();
    test::runLua(L, R"(
        call('platformInit', {callback = recorder('init')})
        call('platformSetRoleData', {roleId = 'r77', roleName = 'Ann', roleLv = 3, zoneId = '12', zoneName = 'East'})
        call('platformPay', {price = 600, order = 'B-1', name = 'Gems', callback = recorder('pay')}))");
    struct Case {
        int code;
        const char* result;
        const char* reason;
    } cases[] = {
        {0, "success", "发放道具吧"},       {999, "tokenover", "非法访问，可能用户已经下线"},
        {1001, "fail", "该用户禁止访问"},   {1002, "fail", "该用户不存在"},
        {1003, "fail", "必选参数丢失"},     {1004, "fail", "ZQ币余额不足"},
        {1005, "fail", "该游戏数据不存在"}, {1006, "fail", "开发者数据不存在"},
        {1007, "fail", "该区数据不存在"},   {1008, "fail", "系统错误"},
        {1009, "fail", "购买失败"},         {1010, "fail", nullptr},
        {1011, "fail", nullptr},            {42, "fail", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        test::LogCapture capture;
        // The single pay call answers all fourteen codes, so the pay callback is kept after each
        // result.
        sdk->firePayResult(c.code);
        std::vector<std::string> texts = takeReceived();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(member(texts[0], "pay", "result"), c.result);
        ASSERT_EQ(capture.lines().size(), 2u);
        // Titles are compared as prefixes of the log line, so text after the title does not
        // matter.
        std::string title = c.code == 0 ? "购买成功回调" : (c.code == 42 ? "" : "购买失败回调");
        EXPECT_EQ(capture.lines()[0].substr(0, title.size()), title);
        if (c.reason) {
            EXPECT_EQ(capture.lines()[1].substr(0, std::string(c.reason).size()), c.reason);
        }
    }
}

// Shows that a pay before init is dropped, that prices go from hundredths to whole units, and that
// role data is carried into each payment.
TEST_F(StoreChannelBridgeTest, PaymentCarriesTheScriptsAmountAndRoleData) {
    StoreChannelSdk* sdk = StoreChannelSdk::share();
    test::runLua(L, R"(
        -- Before init nothing reaches the SDK.
        call('platformPay', {price = 100, order = 'early', name = 'x', callback = recorder('pay')})
        call('platformInit', {callback = recorder('init')})
        call('platformSetRoleData', {roleId = 'r77', roleName = 'Ann', roleLv = 3, zoneId = '12', zoneName = 'East'})
        call('platformPay', {price = 600, order = 'B-1', name = 'Gems', callback = recorder('pay')})
        call('platformPay', {price = 99, order = 'B-2', name = 'Coin', callback = recorder('pay')})
        call('platformSetRoleData', {roleId = 5, zoneId = 3})
        call('platformPay', {price = 100, order = 'B-3', name = 'Dust', callback = recorder('pay')}))");
    // The script's hundredths reach the SDK as the whole units it takes; 99
    // hundredths are no whole unit and never reach it.
    const auto& payments = sdk->payments();
    // Only B-1 and B-3 reach the SDK: early came before init, and B-2's 99 is no whole unit.
    ASSERT_EQ(payments.size(), 2u);
    struct Case {
        int units;
        const char* order;
        const char* name;
        const char* roleId;
        int zoneId;
    } cases[] = {{6, "B-1", "Gems", "r77", 12}, {1, "B-3", "Dust", "5", 3}};
    for (size_t i = 0; i < payments.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(payments[i].price, cases[i].units);
        EXPECT_EQ(payments[i].billNo, cases[i].order);
        EXPECT_EQ(payments[i].billTitle, cases[i].name);
        EXPECT_EQ(payments[i].roleId, cases[i].roleId);
        EXPECT_EQ(payments[i].zoneId, cases[i].zoneId);
    }
    // The second role data had no name: the earlier one is gone.
    SDKPlatform* platform = PlatformManager::getSDKPlatform();
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(platform->dataFor("zoneName"), nullptr);
    EXPECT_EQ(platform->dataFor("roleName"), nullptr);
    // Each new pay callback released the one before, and the pay before init
    // kept nothing: the init callback (unused) and one pay callback are left.
    EXPECT_EQ(retainedFunctions(), 2);

    // platformSetData stores a key on the SDK platform, and logout reaches the SDK as its last
    // call.
    test::runLua(L, "call('platformSetData', {key = 'channel', value = 'east'}) call('platformLogout')");
    ASSERT_NE(platform->dataFor("channel"), nullptr);
    EXPECT_EQ(platform->dataFor("channel")->text(), "east");
    EXPECT_EQ(sdk->calls().back(), "logout");
}

// A price that is not a multiple of 100 is refused before the SDK: the pay callback gets fail at
// once, and one log line names the price in hundredths. Multiples of 100, including 0 and -200,
// pass as price over 100; for example, 2500 becomes 25. Their answer waits for the SDK.
TEST_F(StoreChannelBridgeTest, PricesThatAreNoWholeUnitAreRefusedWithThePayFailure) {
    StoreChannelSdk* sdk = StoreChannelSdk::share();
    test::runLua(L, "call('platformInit', {callback = recorder('init')})");
    struct Case {
        int hundredths;
        bool paid;
        int units;  // what the SDK is told
    } cases[] = {{599, false, 0}, {99, false, 0}, {1, false, 0}, {-50, false, 0}, {1250, false, 0},
                 {0, true, 0},    {100, true, 1}, {2500, true, 25}, {-200, true, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hundredths);
        // The count before each row, so the row's effect shows as a difference.
        const size_t paid = sdk->payments().size();
        test::LogCapture capture;
        test::runLua(L, "call('platformPay', {price = " + std::to_string(c.hundredths) +
                            ", order = 'o', name = 'n', callback = recorder('pay')})");
        std::vector<std::string> texts = takeReceived();
        if (!c.paid) {
            EXPECT_EQ(sdk->payments().size(), paid) << "a refused price reaches no SDK";
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(member(texts[0], "pay", "result"), "fail");
            ASSERT_EQ(capture.lines().size(), 1u);
            EXPECT_NE(capture.lines()[0].find(std::to_string(c.hundredths) + " hundredths"), std::string::npos)
                << capture.lines()[0];
        } else {
            ASSERT_EQ(sdk->payments().size(), paid + 1);
            EXPECT_EQ(sdk->payments().back().price, c.units);
            EXPECT_TRUE(texts.empty()) << "the SDK answers later";
        }
    }
}

// Before init, the URL handlers answer NO, NO, YES. After init, the first two pass the URL to the
// SDK and all three answer YES, while the third never reaches the SDK. After destroy, the SDK has
// no delegate and URLs are refused again.
TEST_F(StoreChannelBridgeTest, OpenedUrlsAndMissingCallbacks) {
    StoreChannelSdk* sdk = StoreChannelSdk::share();
    // Before init: the first two URL messages answer NO, the third YES.
    EXPECT_FALSE(PlatformManager::handleOpenURL("tarn://pay?ok"));
    EXPECT_FALSE(PlatformManager::openURLWithSourceApplication("tarn://pay?ok", "com.store"));
    EXPECT_TRUE(PlatformManager::openURLWithOptions("tarn://pay?ok"));
    EXPECT_TRUE(sdk->calls().empty());

    // Init with no callback, so the events below find nothing stored.
    test::runLua(L, "call('platformInit', {})");
    EXPECT_TRUE(PlatformManager::handleOpenURL("tarn://a"));
    EXPECT_TRUE(PlatformManager::openURLWithSourceApplication("tarn://b", "com.store"));
    EXPECT_TRUE(PlatformManager::openURLWithOptions("tarn://c"));
    EXPECT_EQ(sdk->calls(), (std::vector<std::string>{"setup", "start", "url:tarn://a", "url:tarn://b"}));

    // No callback stored for any outcome: nothing is called, the stack stays clean.
    sdk->fireReady();
    sdk->fireLoginSuccess("t");
    sdk->firePayResult(0);
    sdk->setLoginState(0);
    sdk->fireCenterClosed();
    EXPECT_TRUE(takeReceived().empty());
    EXPECT_EQ(lua_gettop(L), 0);

    // A callback whose function was released calls nothing either.
    PlatformManager::callbackToLua(4242, PlatformValue::dictionary(), false);
    EXPECT_EQ(lua_gettop(L), 0);

    PlatformManager::destroy();
    EXPECT_EQ(PlatformManager::getSDKPlatform(), nullptr);
    EXPECT_EQ(sdk->delegate(), nullptr);
    EXPECT_FALSE(PlatformManager::handleOpenURL("tarn://late"));
}

// Finalizers raise only while the SDK answers: not in the script calls that
// make them, so that they are still due when the answer comes.
bool s_armed = false;
// Exposed to Lua so the finalizers raise only while s_armed is set.
int armed(lua_State* L) {
    lua_pushboolean(L, s_armed ? 1 : 0);
    return 1;
}

// The SDK answers from its own events, outside any script call: the lookup
// of the script's callback, the text's push and the callback's release
// allocate in the state, and the collector may run a script finalizer that
// raises there. It is logged as a script error; the game goes on (without
// protection Lua ends the process, so the case runs in a child).
TEST_F(StoreChannelBridgeTest, FinalizerErrorsDuringSdkAnswersChild) {
    // Skipped unless the environment variable marks the child run, so a normal run never executes
    // this case in the test process.
    if (!std::getenv("KILN_SDK_FINALIZER_ERRORS_CHILD")) {
        GTEST_SKIP() << "run by StoreChannelFinalizerErrorsTest in a child process";
    }
    StoreChannelSdk* sdk = StoreChannelSdk::share();
    test::LogCapture log;
    lua_register(L, "armed", armed);
    // A pause of 0 and a step multiplier of 200 keep the collector running often, so finalizers
    // are likely to run during the SDK's answers.
    test::runLua(L, "answers = 0 collectgarbage('setpause', 0) collectgarbage('setstepmul', 200)");
    // Each run leaves fifty proxies whose __gc raises when armed, giving the next SDK answer
    // garbage to collect.
    const char* const raising = "for i = 1, 50 do "
                                "  local p = newproxy(true) getmetatable(p).__gc = function() if armed() then error('a finalizer raised') end end "
                                "end";
    for (int round = 0; round < 100; ++round) {
        // An init callback is released after its one use, from the SDK's event.
        // Script calls: a finalizer's error inside one is that call's error.
        engine->executeString("call('platformInit', {callback = function() answers = answers + 1 end})");
        engine->executeString("call('platformLogin', {callback = function() answers = answers + 1 end})");
        for (int i = 0; i < 5; ++i) {
            engine->executeString(raising);
            // Armed only around the SDK event, so the errors being tested are the ones raised
            // during the answer, not during script calls.
            s_armed = true;
            sdk->fireReady();
            s_armed = false;
            engine->executeString(raising);
            s_armed = true;
            sdk->fireLoginSuccess("token");
            s_armed = false;
        }
        // Destroying the manager each round drops the held callbacks, so each round's init and
        // login start fresh.
        PlatformManager::destroy();
    }
    EXPECT_EQ(lua_gettop(L), 0);
    // At least one raised finalizer must have been logged, and callbacks must still have run
    // afterwards.
    EXPECT_TRUE(log.contains("a finalizer raised")) << "no finalizer's error was logged";
    EXPECT_EQ(engine->executeString("return answers > 0 and 1 or 0"), 1) << "the callbacks ran";
}

TEST(StoreChannelFinalizerErrorsTest, ErrorsDuringSdkAnswersAreLoggedAndTheGameGoesOn) {
    // Reruns the child case in a separate process with the given limit, and passes only if the
    // child reports that it passed.
    test::ChildTestEnd end = test::runTestInChild("StoreChannelBridgeTest.FinalizerErrorsDuringSdkAnswersChild",
                                                  "KILN_SDK_FINALIZER_ERRORS_CHILD", 120);
    EXPECT_EQ(end, test::ChildTestEnd::Passed) << "see the child's output above";
}

// Quotes, backslashes and non-ASCII text must survive toJson so that rapidjson parses them back
// unchanged.
TEST(StoreChannelJsonTest, TextsAreJsonObjects) {
    PlatformValue dictionary = PlatformValue::dictionary();
    dictionary.set("result", PlatformValue::string("success"));
    dictionary.set("id", PlatformValue::string("quote\" and \\ and 中文"));
    rapidjson::Document doc;
    std::string text = PlatformManager::toJson(dictionary);
    doc.Parse(text.c_str());
    ASSERT_FALSE(doc.HasParseError()) << text;
    EXPECT_STREQ(doc["result"].GetString(), "success");
    EXPECT_STREQ(doc["id"].GetString(), "quote\" and \\ and 中文");
}

} // namespace
} // namespace kiln
