/*
 * Checks how HelperFunc::getFileData treats script files once the Lua engine's stack holds a key
 * and a sign. The test writes files into a fresh temporary folder: one signed and enciphered,
 * others plain, too short, falsely signed or empty. It reads each of them back with the key set,
 * and the signed one also before it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/ScriptEngineManager.h"
#include "extra/apptools/HelperFunc.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "scripting/lua-bindings/manual/host/xxtea.h"

namespace kiln {
namespace {

// Turns a null result into the text "<null>" so that a failed read can be compared with EXPECT_EQ
// like any content; the returned buffer is owned by the unique_ptr and freed as an array.
std::string read(const std::string& path) {
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> bytes(HelperFunc::getFileData(path.c_str(), "rb", &size));
    return bytes ? std::string(reinterpret_cast<char*>(bytes.get()), size) : std::string("<null>");
}

// Files carrying the script sign are deciphered with the script key; others
// come back as they are.
TEST(HelperFuncTest, FilesWithTheScriptSignAreDeciphered) {
    // The key and sign below are set on this engine's stack, so the engine is installed afresh as
    // the current script engine before any file is read.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    char pattern[] = "/tmp/kiln-helper-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string dir = pattern;
    const std::string key = "scriptkey";
    const std::string sign = "KSIGN";
    uint32_t length = 0;
    // 9 is the length of "return 42"; the cipher length comes back through length.
    std::unique_ptr<unsigned char[]> cipher(
        xxtea_encrypt(reinterpret_cast<const unsigned char*>("return 42"), 9,
                      reinterpret_cast<const unsigned char*>(key.data()), static_cast<uint32_t>(key.size()), &length));
    std::ofstream(dir + "/signed.luac", std::ios::binary)
        << sign << std::string(reinterpret_cast<char*>(cipher.get()), length);
    std::ofstream(dir + "/plain.lua", std::ios::binary) << "return 7";
    // "KSI" is three bytes, shorter than the five-byte sign.
    std::ofstream(dir + "/short.lua", std::ios::binary) << "KSI";
    // Carries the sign, but the rest does not decipher, so the read gives null.
    std::ofstream(dir + "/badcipher.luac", std::ios::binary) << sign << "not a cipher text";
    // The stream opens and closes at once, leaving a zero-byte file.
    std::ofstream(dir + "/empty.lua", std::ios::binary);

    // Without a key nothing is deciphered.
    EXPECT_EQ(sign + std::string(reinterpret_cast<char*>(cipher.get()), length), read(dir + "/signed.luac"));
    engine->getLuaStack()->setXXTEAKeyAndSign(key.c_str(), static_cast<int>(key.size()), sign.c_str(),
                                               static_cast<int>(sign.size()));
    EXPECT_EQ("return 42", read(dir + "/signed.luac"));
    EXPECT_EQ("return 7", read(dir + "/plain.lua"));
    EXPECT_EQ("KSI", read(dir + "/short.lua")) << "shorter than the sign";
    EXPECT_EQ("<null>", read(dir + "/badcipher.luac"));
    EXPECT_EQ("<null>", read(dir + "/empty.lua"));
    EXPECT_EQ("<null>", read(dir + "/missing.lua"));
    // A null path gives null even with a null size pointer.
    EXPECT_EQ(nullptr, HelperFunc::getFileData(nullptr, "rb", nullptr));
    // Clears the key and sign so that later tests read files unchanged.
    engine->getLuaStack()->cleanupXXTEAKeyAndSign();
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace kiln
