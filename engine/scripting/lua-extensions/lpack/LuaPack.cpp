/*
 * Adds string.pack and string.unpack, which turn numbers and strings into bytes and back, driven
 * by a format of letters that may each be followed by a decimal count. '<', '>' and '=' choose the
 * byte order for the letters after them, and spaces and commas are skipped. Every other accepted
 * letter names a value's layout, and unknown letters are errors. Each body records an error in a
 * BindError, and its wrapper raises that error only once the body has returned a negative count.
 */
#include "scripting/lua-extensions/lpack/LuaPack.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"

namespace {

using kiln::bind::BindError;

// Letters with their sizes (0: no fixed size or no value).
constexpr size_t kSizeLong = 8;

// A uint16_t of 1 has 1 as its first byte only when the low byte is stored first.
bool isLittleEndianMachine() {
    const uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

// Copies n bytes of a native value, reversed when the order asked for differs
// from the machine's.
void orderBytes(unsigned char* out, const void* value, size_t n, bool swap) {
    // With swap, byte i comes from byte n-1-i, so stored bytes 02 01 come out as 01 02. Pack uses
    // this from native to output, unpack from input to native.
    const auto* in = static_cast<const unsigned char*>(value);
    for (size_t i = 0; i < n; ++i) {
        out[i] = swap ? in[n - 1 - i] : in[i];
    }
}

// Integer conversions toward zero, clamped to the type's range (NaN gives 0).
int64_t toSigned(double x, int64_t lo, int64_t hi) {
    if (std::isnan(x)) {
        return 0;
    }
    // The bounds are converted to double, and INT64_MAX becomes 2^63, which no int64_t holds.
    // Testing with >= returns hi there instead of casting out of range. With int32 bounds, 3.9
    // gives 3, -3.9 gives -3 and 1e10 gives 2147483647.
    if (x <= static_cast<double>(lo)) {
        return lo;
    }
    if (x >= static_cast<double>(hi)) {
        return hi;
    }
    return static_cast<int64_t>(x);
}

uint64_t toUnsigned(double x, uint64_t hi) {
    // Negative values give 0, so packing -5 with 'I' writes 0. UINT64_MAX likewise becomes 2^64 as
    // a double and is caught by the >= test.
    if (std::isnan(x) || x <= 0) {
        return 0;
    }
    if (x >= static_cast<double>(hi)) {
        return hi;
    }
    return static_cast<uint64_t>(x);
}

// Reads the decimal count after a letter; 1 when there is none.
size_t readCount(const char* format, size_t length, size_t* i, bool* given) {
    // Digits accumulate, so "i12" gives 12. A count is read after every letter, including order
    // letters and separators, where it is then ignored.
    size_t count = 0;
    *given = false;
    while (*i < length && format[*i] >= '0' && format[*i] <= '9') {
        *given = true;
        size_t digit = static_cast<size_t>(format[*i] - '0');
        // Counts past any possible data size are as good as infinite.
        count = count > (std::numeric_limits<size_t>::max() - digit) / 10 ? std::numeric_limits<size_t>::max()
                                                                           : count * 10 + digit;
        ++*i;
    }
    // An explicit 0 is returned as 0, so "i0" packs nothing and consumes no argument. A saturated
    // count makes pack fail at the first missing argument and unpack stop at the end of the data.
    return *given ? count : 1;
}

// `position` is the format's argument: 1 for pack, 2 for unpack.
void badCode(BindError& err, int position, char letter) {
    char message[32];
    std::snprintf(message, sizeof(message), "bad code `%c'", letter);
    err.argument(position, message);
}

// An argument of the wrong type: Lua's own wording.
int expected(BindError& err, lua_State* L, int position, const char* what) {
    // Example: a missing third argument gives "number expected, got no value", and a nil one gives
    // "got nil".
    char message[64];
    std::snprintf(message, sizeof(message), "%s expected, got %s", what,
                  lua_isnone(L, position) ? "no value" : lua_typename(L, lua_type(L, position)));
    return err.argument(position, message);
}

// Values are taken from argument 2 onward, one per repetition of each value letter. In pack every
// letter's count repeats it, so "A3" packs three whole strings, unlike unpack where 'A' takes the
// count as a byte length.
int packBody(lua_State* L, BindError& err) {
    size_t formatLength = 0;
    // lua_isstring accepts numbers too, and lua_tolstring then turns them into their text.
    const char* format = lua_isstring(L, 1) ? lua_tolstring(L, 1, &formatLength) : nullptr;
    if (!format) {
        return expected(err, L, 1, "string");
    }
    luaL_Buffer out;
    luaL_buffinit(L, &out);
    const bool little = isLittleEndianMachine();
    bool swap = false;
    int arg = 2;
    size_t i = 0;
    while (i < formatLength) {
        char letter = format[i++];
        bool given = false;
        size_t count = readCount(format, formatLength, &i, &given);
        switch (letter) {
        // '<' asks for little-endian, so bytes are reversed only on a big-endian machine. '>' does
        // the opposite and '=' keeps native order. The choice holds for every later letter until
        // changed.
        case '<': swap = !little; continue;
        case '>': swap = little; continue;
        case '=': swap = false; continue;
        case ' ':
        case ',': continue;
        case 'z': case 'p': case 'P': case 'a': case 'A':
        case 'f': case 'd': case 'n': case 'c': case 'b':
        case 'h': case 'H': case 'i': case 'I': case 'l': case 'L':
            break;
        default:
            badCode(err, 1, letter);
            return -1;
        }
        for (size_t k = 0; k < count; ++k, ++arg) {
            unsigned char bytes[8];
            // 'z' appends a zero byte, 'p' and 'P' prefix a 1- or 2-byte length, 'a' prefixes an
            // 8-byte length in the current order, and 'A' adds the bytes alone. Example: ">P" with
            // "hi" gives 00 02 68 69.
            if (letter == 'z' || letter == 'p' || letter == 'P' || letter == 'a' || letter == 'A') {
                size_t n = 0;
                const char* text = lua_isstring(L, arg) ? lua_tolstring(L, arg, &n) : nullptr;
                if (!text) {
                    return expected(err, L, arg, "string");
                }
                if (letter == 'p' || letter == 'P') {
                    // The length field must hold the length, or the bytes read back wrong.
                    const size_t limit = letter == 'p' ? 0xFFu : 0xFFFFu;
                    if (n > limit) {
                        return err.argument(arg, letter == 'p' ? "string too long for `p'" : "string too long for `P'");
                    }
                    if (letter == 'p') {
                        luaL_addchar(&out, static_cast<char>(n));
                    } else {
                        uint16_t length16 = static_cast<uint16_t>(n);
                        orderBytes(bytes, &length16, 2, swap);
                        luaL_addlstring(&out, reinterpret_cast<char*>(bytes), 2);
                    }
                } else if (letter == 'a') {
                    uint64_t length64 = n;
                    orderBytes(bytes, &length64, kSizeLong, swap);
                    luaL_addlstring(&out, reinterpret_cast<char*>(bytes), kSizeLong);
                }
                luaL_addlstring(&out, text, n);
                if (letter == 'z') {
                    luaL_addchar(&out, '\0');
                }
                continue;
            }
            // lua_isnumber also accepts numeric strings such as "12".
            if (!lua_isnumber(L, arg)) {
                return expected(err, L, arg, "number");
            }
            const double x = lua_tonumber(L, arg);
            size_t size = 0;
            switch (letter) {
            case 'f': {
                // 'f' rounds to float precision, so 0.1 reads back as about 0.10000000149.
                float v = static_cast<float>(x);
                orderBytes(bytes, &v, size = 4, swap);
                break;
            }
            case 'd':
            case 'n': {
                double v = x;
                orderBytes(bytes, &v, size = 8, swap);
                break;
            }
            case 'c':
            case 'b': {
                // Keeps the low 8 bits of the clamped value: 300 gives 44 and -1 gives 255, so 'c'
                // and 'b' write the same byte.
                bytes[0] = static_cast<unsigned char>(static_cast<uint32_t>(
                    static_cast<int32_t>(toSigned(x, INT32_MIN, INT32_MAX))) & 0xFFu);
                size = 1;
                break;
            }
            case 'h':
            case 'H': {
                // Likewise keeps the low 16 bits: 70000 gives 4464 and -1 gives 0xFFFF.
                uint16_t v = static_cast<uint16_t>(static_cast<uint32_t>(
                    static_cast<int32_t>(toSigned(x, INT32_MIN, INT32_MAX))) & 0xFFFFu);
                orderBytes(bytes, &v, size = 2, swap);
                break;
            }
            case 'i': {
                int32_t v = static_cast<int32_t>(toSigned(x, INT32_MIN, INT32_MAX));
                orderBytes(bytes, &v, size = 4, swap);
                break;
            }
            case 'I': {
                uint32_t v = static_cast<uint32_t>(toUnsigned(x, UINT32_MAX));
                orderBytes(bytes, &v, size = 4, swap);
                break;
            }
            case 'l': {
                int64_t v = toSigned(x, INT64_MIN, INT64_MAX);
                orderBytes(bytes, &v, size = 8, swap);
                break;
            }
            default: {  // 'L'
                uint64_t v = toUnsigned(x, UINT64_MAX);
                orderBytes(bytes, &v, size = 8, swap);
                break;
            }
            }
            luaL_addlstring(&out, reinterpret_cast<char*>(bytes), size);
        }
    }
    // On success the packed string is the only result.
    luaL_pushresult(&out);
    return 1;
}

// Raising happens here, after packBody has returned, whenever its count is negative.
int pack(lua_State* L) {
    BindError err;
    int n = packBody(L, err);
    return n >= 0 ? n : kiln::bind::raise(L, err);
}

// Reads an unsigned length field of `size` bytes.
uint64_t readLength(const unsigned char* p, size_t size, bool swap) {
    // The field is first put into native order in a zeroed 8-byte buffer, then read at its own
    // width: 1 byte, 2 bytes, or otherwise 8.
    unsigned char bytes[8] = {};
    orderBytes(bytes, p, size, swap);
    if (size == 1) {
        return bytes[0];
    }
    if (size == 2) {
        uint16_t v;
        std::memcpy(&v, bytes, 2);
        return v;
    }
    uint64_t v;
    std::memcpy(&v, bytes, 8);
    return v;
}

// Takes the data, the format and an optional 1-based start. It returns the position after the last
// byte read, then the values in format order.
int unpackBody(lua_State* L, BindError& err) {
    size_t dataLength = 0;
    const char* data = lua_isstring(L, 1) ? lua_tolstring(L, 1, &dataLength) : nullptr;
    if (!data) {
        return expected(err, L, 1, "string");
    }
    size_t formatLength = 0;
    const char* format = lua_isstring(L, 2) ? lua_tolstring(L, 2, &formatLength) : nullptr;
    if (!format) {
        return expected(err, L, 2, "string");
    }
    size_t pos = 0;
    if (!lua_isnoneornil(L, 3)) {
        if (!lua_isnumber(L, 3)) {
            return expected(err, L, 3, "number");
        }
        // Start 1 gives offset 0 and start 2.7 gives offset 1. Starts that truncate below 0, such
        // as 0 or -3, and NaN are rejected. A start past the end clamps to the data's length,
        // leaving nothing to read.
        double init = std::trunc(lua_tonumber(L, 3) - 1);
        // There are no bytes before the first one.
        if (!(init >= 0)) {
            return err.argument(3, "initial position out of string");
        }
        pos = init >= static_cast<double>(dataLength) ? dataLength : static_cast<size_t>(init);
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const bool little = isLittleEndianMachine();
    bool swap = false;
    int results = 0;
    // Drops the start argument so values begin at index 3, where the final position is later
    // inserted.
    lua_settop(L, 2);
    size_t i = 0;
    bool stopped = false;
    while (i < formatLength && !stopped) {
        char letter = format[i++];
        bool given = false;
        size_t count = readCount(format, formatLength, &i, &given);
        switch (letter) {
        case '<': swap = !little; continue;
        case '>': swap = little; continue;
        case '=': swap = false; continue;
        case ' ':
        case ',': continue;
        case 'z': case 'p': case 'P': case 'a': case 'A':
        case 'f': case 'd': case 'n': case 'c': case 'b':
        case 'h': case 'H': case 'i': case 'I': case 'l': case 'L':
            break;
        default:
            badCode(err, 2, letter);
            return -1;
        }
        // For 'A' the count is a byte length, not a repeat: "A3" reads one three-byte string, and
        // plain "A" reads one byte.
        if (letter == 'A') {
            // One string of `count` bytes.
            if (count > dataLength - pos) {
                // This leaves the whole format loop, not only this letter, and raises no error.
                break;
            }
            if (!lua_checkstack(L, 2)) {
                return err.message("too many results to unpack");
            }
            lua_pushlstring(L, data + pos, count);
            pos += count;
            ++results;
            continue;
        }
        for (size_t k = 0; k < count; ++k) {
            // Two free slots are needed: one for this value and one for the position pushed at the
            // end.
            if (!lua_checkstack(L, 2)) {
                return err.message("too many results to unpack");
            }
            const size_t left = dataLength - pos;
            if (letter == 'z') {
                // Each shortage sets stopped, which ends the format. Values already read are still
                // returned, along with the position where reading stopped.
                if (pos >= dataLength) {
                    stopped = true;
                    break;
                }
                const void* zero = std::memchr(data + pos, '\0', left);
                size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - (data + pos)) : left;
                lua_pushlstring(L, data + pos, n);
                // Skips the terminating zero. A string running to the end has none, so pos is
                // clamped to the length.
                pos += n + 1;
                if (pos > dataLength) {
                    pos = dataLength;
                }
                ++results;
                continue;
            }
            if (letter == 'p' || letter == 'P' || letter == 'a') {
                const size_t field = letter == 'p' ? 1 : letter == 'P' ? 2 : kSizeLong;
                if (field > left) {
                    stopped = true;
                    break;
                }
                uint64_t n = readLength(bytes + pos, field, swap);
                // The length is compared as uint64_t before any cast, so a huge 'a' length cannot
                // wrap and is treated as a shortage.
                if (n > left - field) {
                    stopped = true;
                    break;
                }
                lua_pushlstring(L, data + pos + field, static_cast<size_t>(n));
                pos += field + static_cast<size_t>(n);
                ++results;
                continue;
            }
            size_t size = letter == 'f' || letter == 'i' || letter == 'I' ? 4
                          : letter == 'c' || letter == 'b'                ? 1
                          : letter == 'h' || letter == 'H'                ? 2
                                                                          : 8;
            if (size > left) {
                stopped = true;
                break;
            }
            unsigned char v[8];
            orderBytes(v, bytes + pos, size, swap);
            double value = 0;
            switch (letter) {
            case 'f': { float f; std::memcpy(&f, v, 4); value = f; break; }
            case 'd':
            case 'n': { double d; std::memcpy(&d, v, 8); value = d; break; }
            case 'c': value = static_cast<signed char>(v[0]); break;
            case 'b': value = v[0]; break;
            case 'h': { int16_t s; std::memcpy(&s, v, 2); value = s; break; }
            case 'H': { uint16_t s; std::memcpy(&s, v, 2); value = s; break; }
            case 'i': { int32_t s; std::memcpy(&s, v, 4); value = s; break; }
            case 'I': { uint32_t s; std::memcpy(&s, v, 4); value = s; break; }
            // 'l' and 'L' come back as doubles, exact only up to 2^53 in magnitude.
            case 'l': { int64_t s; std::memcpy(&s, v, 8); value = static_cast<double>(s); break; }
            default: { uint64_t s; std::memcpy(&s, v, 8); value = static_cast<double>(s); break; }
            }
            lua_pushnumber(L, value);
            pos += size;
            ++results;
        }
    }
    // Example: unpack("\0\1", ">h") returns 3 and then 1.
    lua_pushnumber(L, static_cast<double>(pos + 1));
    lua_insert(L, 3);
    return results + 1;
}

int unpack(lua_State* L) {
    BindError err;
    int n = unpackBody(L, err);
    return n >= 0 ? n : kiln::bind::raise(L, err);
}

} // namespace

// Sets pack and unpack on the global string table, replacing whatever was there. With no string
// table nothing is installed. It returns no values to Lua.
extern "C" int luaopen_pack(lua_State* L) {
    lua_getglobal(L, "string");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, pack);
        lua_setfield(L, -2, "pack");
        lua_pushcfunction(L, unpack);
        lua_setfield(L, -2, "unpack");
    }
    lua_pop(L, 1);
    return 0;
}
