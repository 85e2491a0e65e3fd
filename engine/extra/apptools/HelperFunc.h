#pragma once

struct lua_State;

namespace kiln {

// Whole-file reads for scripts, deciphered when the file carries the script sign.
class HelperFunc {
public:
    // A new buffer (delete[] it) with the file's bytes, deciphered with
    // the script key when the file begins with the script sign; `size` is set.
    // Null for an unreadable or empty file, without a Lua engine, or when
    // deciphering fails.
    static unsigned char* getFileData(const char* fileName, const char* mode, unsigned long* size);
    // The file's bytes as one Lua string replacing the binding's values; nil when none.
    static void getFileData(lua_State* L, const char* fileName);
};

} // namespace kiln
