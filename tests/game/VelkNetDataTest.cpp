/*
 * Tests the VelkNetDataSend frame writer and the VelkNetDataReceive reader, both directly and
 * through their Lua bindings. The helpers build the expected wire bytes by hand: varint numbers,
 * tagged fields, zigzag-coded signed codes and gzip-compressed payloads. Send tests compare whole
 * frames byte for byte and check the four-byte big-endian length prefix. Receive tests feed in
 * hand-built responses, including malformed and truncated ones, and check every getter together
 * with isComplete. The Lua fixture installs the Lua engine and registers the bindings before each
 * test, then checks the stack is balanced and tears the engine down afterwards.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/AutoreleasePool.h"
#include "core/ScriptEngineManager.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "support/LuaTestState.h"
#include "tarn/gameNet/VelkNetDataBindings.h"
#include "tarn/gameNet/VelkNetDataReceive.h"
#include "tarn/gameNet/VelkNetDataSend.h"

namespace kiln {
namespace {

// Each int is cut to one char, so values from 128 to 255 become raw bytes and 0 stays inside the
// string.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) {
        out += static_cast<char>(v);
    }
    return out;
}

// Seven bits are written per byte, lowest first, with the high bit set while more remain. For 300:
// 300 & 0x7F is 0x2C and 300 >> 7 is 2, giving 0xAC and then 0x02. Zero still gives one byte
// because of the do-while.
std::string varint(uint64_t value) {
    std::string out;
    do {
        uint8_t byte = value & 0x7F;
        value >>= 7;
        out += static_cast<char>(value ? byte | 0x80 : byte);
    } while (value);
    return out;
}

// The tag byte is followed by the varint length and then the raw bytes, so values may contain zero
// bytes.
std::string lengthField(int tag, const std::string& value) {
    return static_cast<char>(tag) + varint(value.size()) + value;
}

std::string varintField(int tag, uint64_t value) {
    return static_cast<char>(tag) + varint(value);
}

// Maps small magnitudes of either sign to small numbers. For -7: 0xFFFFFFF9 << 1 is 0xFFFFFFF2,
// and XOR with 0xFFFFFFFF (the arithmetic shift of a negative value) gives 13. A value of 3 gives
// 6.
uint64_t zigzag(int32_t value) {
    return static_cast<uint32_t>((static_cast<uint32_t>(value) << 1) ^ static_cast<uint32_t>(value >> 31));
}

// A KaResponse written field by field, as a server would send it.
std::string response(const std::string& callback, int32_t code, const std::string& payload, bool compressed,
                     const std::string* message = nullptr) {
    // Callback, code, payload and flag are always written. The message field is appended only when
    // one is given, so responses without it test the reader's default.
    std::string out = lengthField(0x0A, callback) + varintField(0x10, zigzag(code)) + lengthField(0x1A, payload) +
                      varintField(0x20, compressed ? 1 : 0);
    if (message) {
        out += lengthField(0x2A, *message);
    }
    return out;
}

std::string gzip(const std::string& text) {
    z_stream stream{};
    // Window bits of 31 (15 plus 16) make zlib write a gzip wrapper rather than a raw zlib stream.
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The buffer is sized for one Z_FINISH call on small inputs. If it were too small, deflate
    // would not return Z_STREAM_END and the expectation would fail.
    std::string out(text.size() + 128, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // The string is cut to the bytes deflate actually produced.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Each frame starts with a four-byte body length, so the empty case has 0x0A (10) body bytes and
// the "values" case 0x12 (18). The number is written as a 64-bit sign-extended varint without
// zigzag, so 300 becomes 0xAC 0x02 and -1 takes ten bytes.
TEST(VelkNetDataSendTest, FramesAreByteExact) {
    struct Case {
        const char* name;
        VelkNetDataSend send;
        std::string frame;
    } cases[] = {
        {"all empty", VelkNetDataSend("", "", "", "", 0),
         bytes({0, 0, 0, 0x0A, 0x0A, 0, 0x12, 0, 0x1A, 0, 0x22, 0, 0x28, 0})},
        {"values", VelkNetDataSend("ab", "c", "xyz", "t", 300),
         bytes({0, 0, 0, 0x12, 0x0A, 2, 'a', 'b', 0x12, 1, 'c', 0x1A, 3, 'x', 'y', 'z', 0x22, 1, 't', 0x28, 0xAC,
                0x02})},
        {"negative number takes ten bytes", VelkNetDataSend("", "", "", "", -1),
         bytes({0, 0, 0, 0x13, 0x0A, 0, 0x12, 0, 0x1A, 0, 0x22, 0, 0x28, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                0xFF, 0xFF, 0x01})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.send.convert2chars(), c.frame) << c.name;
    }
    // -1 against 1: nine more bytes.
    EXPECT_EQ(VelkNetDataSend("", "", "", "", -1).convert2chars().size(),
              VelkNetDataSend("", "", "", "", 1).convert2chars().size() + 9);
}

TEST(VelkNetDataSendTest, LengthPrefixIsBigEndianForLongBodies) {
    // A 70000-byte body needs a length prefix above 65535, so all of its upper bytes are
    // exercised.
    std::string body(70000, 'b');
    std::string frame = VelkNetDataSend("s", "m", body, "", 1).convert2chars();
    uint32_t length = (static_cast<uint8_t>(frame[0]) << 24) | (static_cast<uint8_t>(frame[1]) << 16) |
                      (static_cast<uint8_t>(frame[2]) << 8) | static_cast<uint8_t>(frame[3]);
    EXPECT_EQ(length, frame.size() - 4);
    EXPECT_EQ(frame.substr(4, 6), bytes({0x0A, 1, 's', 0x12, 1, 'm'}));
    // The body field's length takes three varint bytes, because 70000 lies between 2^14 and 2^21.
    EXPECT_EQ(frame.substr(10, 4), std::string("\x1A") + varint(70000));
}

TEST(VelkNetDataReceiveTest, ReadsResponses) {
    std::string msg = "hello";
    std::string binary("a\0b\0c", 5);
    std::string text = "{\"gold\":12,\"name\":\"tarn\"}";
    // In the truncated case, the first 14 bytes are 10 for the "callback" field, 2 for the code
    // and 2 for the payload tag and length, so the cut falls just before the payload bytes.
    // Callback and code are still reported while data stays empty and the response is not
    // complete. A compressed flag on data that does not inflate gives empty data but still a
    // complete response. For repeated fields the last value wins, and unknown fields are skipped.
    struct Case {
        const char* name;
        std::string wire;
        const char* callback;
        int code;
        std::string data;
        bool compressed;
        const char* message;
        bool complete;
    } cases[] = {
        {"plain with message", response("onLogin", -7, "abc", false, &msg), "onLogin", -7, "abc", false, "hello", true},
        {"zero bytes survive", response("cb", 3, binary, false), "cb", 3, binary, false, "", true},
        {"gzip payload inflates", response("cb", 0, gzip(text), true), "cb", 0, text, true, "", true},
        {"flag on plain text empties", response("cb", 0, "plain", true), "cb", 0, "", true, "", true},
        {"bad gzip empties", response("cb", 0, bytes({0x1F, 0x8B, 8, 0, 1, 2, 3}), true), "cb", 0, "", true, "",
         true},
        {"fields out of order, unknown and repeated",
         varintField(0x20, 0) + lengthField(0x0A, "old") + varintField(0x48, 5) + lengthField(0x1A, "p") +
             varintField(0x10, zigzag(42)) + lengthField(0x0A, "new") + lengthField(0x62, "skip"),
         "new", 42, "p", false, "", true},
        {"missing required field", lengthField(0x0A, "cb") + varintField(0x10, zigzag(9)), "cb", 9, "", false, "",
         false},
        {"truncated inside a field", response("callback", 5, "payload", false).substr(0, 14), "callback", 5, "",
         false, "", false},
        {"garbage", bytes({0xFF, 0xFF, 0xFF, 0xFF}), "", 0, "", false, "", false},
        {"empty", "", "", 0, "", false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The length is passed separately, so zero bytes inside the wire data are read rather than
        // ending it.
        VelkNetDataReceive receive(c.wire.data(), static_cast<int>(c.wire.size()));
        EXPECT_EQ(receive.getCallBack(), c.callback);
        EXPECT_EQ(receive.getCode(), c.code);
        EXPECT_EQ(receive.getData(), c.data);
        EXPECT_EQ(receive.getIsCompress(), c.compressed);
        EXPECT_EQ(receive.getMsg(), c.message);
        EXPECT_EQ(receive.isComplete(), c.complete);
    }
}

class VelkNetDataLuaTest : public ::testing::Test {
protected:
    // The Lua engine must be installed as the script engine before its state is taken and the
    // bindings are registered into it.
    void SetUp() override {
        engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        register_all_VelkNetData(L);
    }
    void TearDown() override {
        // Every test must leave the Lua stack empty. The autorelease pool is cleared before the
        // engine is destroyed.
        EXPECT_EQ(lua_gettop(L), 0);
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
    }
    std::string global(const char* name) {
        lua_getglobal(L, name);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        // lua_tolstring also turns numbers into text, which is why the code compares as "2". Any
        // other non-string value is shown as its type name in angle brackets.
        std::string value = text ? std::string(text, length) : "<" + std::string(luaL_typename(L, -1)) + ">";
        lua_pop(L, 1);
        return value;
    }
    // The Lua error of `code`, or "" when it runs.
    std::string errorOf(const std::string& code) {
        std::string message;
        // A load error and a runtime error both leave their message on the stack top, and it is
        // popped so TearDown's stack check still holds.
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            message = lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        return message;
    }

    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

TEST_F(VelkNetDataLuaTest, ScriptsBuildFramesAndReadResponses) {
    // The compressed payload holds a zero byte, to show that the binding hands the script the
    // whole inflated string.
    std::string wire = response("onShop", 2, gzip(std::string("x\0y", 3)), true);
    lua_pushlstring(L, wire.data(), wire.size());
    lua_setglobal(L, "wire");
    test::runLua(L, R"(
        local send = VelkNetDataSend:new("ab", "c", "xyz", "t", 300)
        frame = send:convert2chars()
        local r = VelkNetDataReceive:new(wire, #wire)
        callback, code, data, compressed, msg = r:getCallBack(), r:getCode(), r:getData(), r:getIsCompress(), r:getMsg()
        codeType, compressedType = type(code), type(compressed)
        local short = VelkNetDataReceive:new(wire, 1000)
        shortCallback = short:getCallBack()
        local none = VelkNetDataReceive:new(wire, -4)
        noneCallback = none:getCallBack())");
    EXPECT_EQ(global("frame"), VelkNetDataSend("ab", "c", "xyz", "t", 300).convert2chars());
    EXPECT_EQ(global("callback"), "onShop");
    EXPECT_EQ(global("code"), "2");
    EXPECT_EQ(global("codeType"), "number");
    EXPECT_EQ(global("compressedType"), "boolean");
    EXPECT_EQ(global("data"), std::string("x\0y", 3)) << "the whole payload reaches the script";
    EXPECT_EQ(global("msg"), "");
    EXPECT_EQ(global("shortCallback"), "onShop") << "a length beyond the string reads what is there";
    // A negative length reads nothing, so the callback comes back empty.
    EXPECT_EQ(global("noneCallback"), "");
}

TEST_F(VelkNetDataLuaTest, WrongArgumentsRaiseScriptErrors) {
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"VelkNetDataSend:new('a', 'b', 'c', 'd')",
         "VelkNetDataSend:VelkNetDataSend has wrong number of arguments: 4, was expecting 5 \n"},
        {"VelkNetDataSend:new('a', 'b', 'c', 'd', {})",
         "invalid arguments in function 'lua_VelkNetData_VelkNetDataSend_constructor'"},
        {"VelkNetDataSend:new('a', 'b', 'c', 'd', 1):convert2chars(1)",
         "VelkNetDataSend:convert2chars has wrong number of arguments: 1, was expecting 0 \n"},
        {"VelkNetDataReceive:new('abc')",
         "VelkNetDataReceive:VelkNetDataReceive has wrong number of arguments: 1, was expecting 2 \n"},
        {"VelkNetDataReceive:new({}, 3)",
         "invalid arguments in function 'lua_VelkNetData_VelkNetDataReceive_constructor'"},
        {"VelkNetDataReceive:new('', 0):getData(1)",
         "VelkNetDataReceive:getData has wrong number of arguments: 1, was expecting 0 \n"},
        {"VelkNetDataReceive:new('', 0):getCode(1, 2)",
         "VelkNetDataReceive:getCode has wrong number of arguments: 2, was expecting 0 \n"},
        {"VelkNetDataReceive.getMsg(VelkNetDataSend:new('', '', '', '', 0))",
         "invalid 'cobj' in function 'VelkNetDataReceive:getMsg'"},
    };
    for (const Case& c : cases) {
        std::string message = errorOf(c.code);
        // Only a substring of the error is required, because the full message may carry a location
        // prefix added by Lua.
        EXPECT_NE(message.find(c.error), std::string::npos) << c.code << " raised: " << message;
    }
}

} // namespace
} // namespace kiln
