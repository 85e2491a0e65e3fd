#include "scripting/lua-bindings/manual/host/LuaChunkFormat.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"

namespace kiln {
namespace LuaChunkFormat {

namespace {

// Loading is a protected call inside Lua, so a boundary: a finalizer the
// collector runs as it starts ends there when it raises, and what its calls
// kept goes with it (kiln::bind::acrossBoundary).
int loadBufferProtected(lua_State* L, const char* bytes, size_t size, const char* chunkName) {
    return kiln::bind::acrossBoundary([&] { return luaL_loadbuffer(L, bytes, size, chunkName); });
}

int loadStandardInput(lua_State* L) {
    return kiln::bind::acrossBoundary([&] { return luaL_loadfile(L, nullptr); });
}

constexpr unsigned char kSignature[4] = {0x1B, 'L', 'u', 'a'};
constexpr int kMaxDepth = 200;

enum ConstantType : unsigned char { kNil = 0, kBoolean = 1, kNumber = 3, kString = 4 };

struct ChunkError {
    const char* reason;
};

// Reads a chunk whose size fields are `sizeWidth` bytes wide.
class Reader {
public:
    Reader(const unsigned char* data, size_t size, int sizeWidth)
        : _data(data), _size(size), _sizeWidth(sizeWidth) {}

    const unsigned char* take(size_t n) {
        if (n > _size - _pos) {
            throw ChunkError{"unexpected end"};
        }
        const unsigned char* p = _data + _pos;
        _pos += n;
        return p;
    }
    unsigned char byte() { return *take(1); }
    int32_t intValue() {
        const unsigned char* p = take(4);
        uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
        auto i = static_cast<int32_t>(v);
        if (i < 0) {
            throw ChunkError{"bad integer"};
        }
        return i;
    }
    uint64_t sizeValue() {
        const unsigned char* p = take(static_cast<size_t>(_sizeWidth));
        uint64_t v = 0;
        for (int i = _sizeWidth - 1; i >= 0; --i) {
            v = (v << 8) | p[i];
        }
        return v;
    }
    bool atEnd() const { return _pos == _size; }

private:
    const unsigned char* _data;
    size_t _size;
    size_t _pos = 0;
    int _sizeWidth;
};

// Collects the output as a list of blocks so that a dump can hand each field
// to the writer as its own block.
class Emitter {
public:
    explicit Emitter(int sizeWidth) : _sizeWidth(sizeWidth) {}

    void block(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        _bytes.insert(_bytes.end(), b, b + n);
        _blockEnds.push_back(_bytes.size());
    }
    void byte(unsigned char v) { block(&v, 1); }
    void intValue(int32_t v) {
        unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        block(b, 4);
    }
    void sizeValue(uint64_t v) {
        unsigned char b[8];
        for (int i = 0; i < _sizeWidth; ++i) {
            b[i] = static_cast<unsigned char>(v >> (8 * i));
        }
        block(b, static_cast<size_t>(_sizeWidth));
    }
    const std::vector<unsigned char>& bytes() const { return _bytes; }
    const std::vector<size_t>& blockEnds() const { return _blockEnds; }

private:
    int _sizeWidth;
    std::vector<unsigned char> _bytes;
    std::vector<size_t> _blockEnds;
};

// The VM reads a string of size 0 as a null string: only the source name
// may be one (no name); constants and debug names must not.
void copyString(Reader& in, Emitter& out, bool drop, bool mayBeEmpty = true) {
    uint64_t s = in.sizeValue();
    if (s == 0 && !mayBeEmpty) {
        throw ChunkError{"bad string"};
    }
    const unsigned char* p = s ? in.take(static_cast<size_t>(s)) : nullptr;
    if (drop || s == 0) {
        out.sizeValue(0);
        return;
    }
    out.sizeValue(s);
    out.block(p, static_cast<size_t>(s));
}

// The table sizes a NEWTABLE instruction asks for (its B and C operands, in
// the VM's "floating point byte" form) reach far beyond any real table; the
// VM would allocate them before the script runs a step.
constexpr unsigned kOpNewTable = 10;
constexpr uint64_t kMaxTableSize = 1u << 24;

uint64_t floatingByte(unsigned x) {
    if (x < 8) {
        return x;
    }
    const unsigned shift = (x >> 3) - 1;
    return shift > 40 ? UINT64_MAX : static_cast<uint64_t>((x & 7) + 8) << shift;
}

void checkTableSizes(const unsigned char* code, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const unsigned char* p = code + 4 * static_cast<size_t>(i);
        const uint32_t op = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
        if ((op & 0x3F) != kOpNewTable) {
            continue;
        }
        const unsigned b = (op >> 23) & 0x1FF;
        const unsigned c = (op >> 14) & 0x1FF;
        if (floatingByte(b) > kMaxTableSize || floatingByte(c) > kMaxTableSize) {
            throw ChunkError{"table too large"};
        }
    }
}

// Counts are checked against the bytes left before anything is copied, so a
// forged count cannot make the converter allocate or walk past the input.
void copyFunction(Reader& in, Emitter& out, int depth, bool dropSource, bool strip) {
    if (depth > kMaxDepth) {
        throw ChunkError{"code too deep"};
    }
    copyString(in, out, dropSource);
    out.intValue(in.intValue());  // line defined
    out.intValue(in.intValue());  // last line defined
    for (int i = 0; i < 4; ++i) { // upvalues, parameters, vararg flags, stack size
        out.byte(in.byte());
    }
    int32_t n = in.intValue();
    out.intValue(n);
    const unsigned char* code = in.take(static_cast<size_t>(n) * 4);
    checkTableSizes(code, n);
    out.block(code, static_cast<size_t>(n) * 4);

    n = in.intValue();
    out.intValue(n);
    for (int32_t i = 0; i < n; ++i) {
        unsigned char t = in.byte();
        out.byte(t);
        switch (t) {
        case kNil:
            break;
        case kBoolean:
            out.byte(in.byte());
            break;
        case kNumber:
            out.block(in.take(8), 8);
            break;
        case kString:
            copyString(in, out, false, false);
            break;
        default:
            throw ChunkError{"bad constant"};
        }
    }

    n = in.intValue();
    out.intValue(n);
    for (int32_t i = 0; i < n; ++i) {
        // Nested functions inherit their parent's source; the portable layout never carries it.
        copyFunction(in, out, depth + 1, true, strip);
    }

    // Debug information: line numbers, locals, upvalue names.
    n = in.intValue();
    const unsigned char* lines = in.take(static_cast<size_t>(n) * 4);
    for (int32_t i = 0; i < n; ++i) {
        if (lines[4 * i + 3] & 0x80) {
            throw ChunkError{"bad integer"};
        }
    }
    if (strip) {
        out.intValue(0);
    } else {
        out.intValue(n);
        out.block(lines, static_cast<size_t>(n) * 4);
    }

    n = in.intValue();
    Emitter discard(8);
    Emitter& locals = strip ? discard : out;
    locals.intValue(n);
    for (int32_t i = 0; i < n; ++i) {
        copyString(in, locals, false, false);
        locals.intValue(in.intValue());
        locals.intValue(in.intValue());
    }
    if (strip) {
        out.intValue(0);
    }

    n = in.intValue();
    Emitter& upvalues = strip ? discard : out;
    upvalues.intValue(n);
    for (int32_t i = 0; i < n; ++i) {
        copyString(in, upvalues, false, false);
    }
    if (strip) {
        out.intValue(0);
    }
}

// The VM's own header, read from a real dump so that the native layout is never guessed.
const std::vector<unsigned char>& nativeHeader(lua_State* L) {
    static std::vector<unsigned char> header;
    if (header.empty()) {
        luaL_loadstring(L, "");
        std::vector<unsigned char> bytes;
        lua_dump(
            L,
            [](lua_State*, const void* p, size_t sz, void* ud) -> int {
                auto* v = static_cast<std::vector<unsigned char>*>(ud);
                v->insert(v->end(), static_cast<const unsigned char*>(p),
                          static_cast<const unsigned char*>(p) + sz);
                return 0;
            },
            &bytes);
        lua_pop(L, 1);
        header.assign(bytes.begin(), bytes.begin() + kHeaderSize);
    }
    return header;
}

std::string messageName(const char* chunkName) {
    if (!chunkName) {
        return "?";
    }
    if (chunkName[0] == '@' || chunkName[0] == '=') {
        return chunkName + 1;
    }
    if (chunkName[0] == 0x1B) {
        return "binary string";
    }
    return chunkName;
}

// Pushes bytes made in C++ (guarded: they are alive meanwhile). Answers
// `status`, or LUA_ERRMEM when the push itself failed (its error object is
// then on top instead).
int pushBytes(lua_State* L, const char* bytes, size_t size, int status) {
    kiln::bind::BindError ignored;
    return kiln::bind::pushGuardedBy(L, ignored, [&](lua_State* s) { lua_pushlstring(s, bytes, size); }) ? status
                                                                                                         : LUA_ERRMEM;
}

int pushMessage(lua_State* L, const std::string& message, int status) {
    return pushBytes(L, message.data(), message.size(), status);
}

// Pushes the precompiled chunk `bytes` (portable layout) in the VM's own
// layout and answers 0; or pushes why it is refused, "<name>: <reason> in
// precompiled chunk", and answers LUA_ERRSYNTAX (LUA_ERRMEM with the push's
// own error when a push failed). Nothing it makes outlives it, so the caller
// may raise at once.
int pushNative(lua_State* L, const char* bytes, size_t size, const char* chunkName) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    unsigned char portable[kHeaderSize];
    header(portable);
    const std::vector<unsigned char>& nativeH = nativeHeader(L);
    std::string reason;
    Emitter out(nativeH[8]);
    if (size < kHeaderSize) {
        // The VM reads the whole header before it looks at any of it.
        reason = "unexpected end";
    } else if (std::memcmp(data, portable, kHeaderSize) != 0) {
        reason = "bad header";
    } else {
        out.block(nativeH.data(), kHeaderSize);
        try {
            Reader in(data + kHeaderSize, size - kHeaderSize, 4);
            copyFunction(in, out, 1, false, false);
        } catch (const ChunkError& e) {
            reason = e.reason;
        }
    }
    if (!reason.empty()) {
        return pushMessage(L, messageName(chunkName) + ": " + reason + " in precompiled chunk", LUA_ERRSYNTAX);
    }
    const std::vector<unsigned char>& native = out.bytes();
    return pushBytes(L, reinterpret_cast<const char*>(native.data()), native.size(), 0);
}

// string.dump, loadstring, load, loadfile and dofile raise their own errors
// through the binding frame; texts made in C++ reach Lua by guarded pushes.
int stringDump(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    bool strip = lua_toboolean(L, 2) != 0;
    lua_settop(L, 1);
    return kiln::bind::run(L, "dump", [&](kiln::bind::BindError& err) -> int {
        std::string out;
        if (!dumpToString(L, strip, &out)) {
            return err.message("unable to dump given function");
        }
        return kiln::bind::resultBy<true>(L, err, [&](lua_State* s) { lua_pushlstring(s, out.data(), out.size()); });
    });
}

int loadResult(lua_State* L, int status) {
    if (status == 0) {
        return 1;
    }
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int loadString(lua_State* L) {
    size_t len = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    const char* name = luaL_optstring(L, 2, s);
    return loadResult(L, load(L, s, len, name));
}

// load(reader [, name]) as the base library's: lua_load calls the reader
// inside its own protected parse, so a reader that raises, answers anything
// but a string (nil or "" end the chunk) or yields ends the load with nil and
// the message. Text is parsed piece by piece as it comes. A precompiled
// chunk (its first piece starts with the signature) is read whole first and
// handed over converted to the VM's layout, or refused as the VM refuses
// one. The piece being read lives in stack slot 3, as in the base library.
struct ChunkReader {
    const char* name;
    bool first = true;
    bool ended = false;
    int refused = 0;  // a refused precompiled chunk's status, its message in slot 3
};

// The reader's next piece on top; false (nothing pushed) at the end.
bool nextPiece(lua_State* L) {
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    if (!lua_isstring(L, -1)) {
        luaL_error(L, "reader function must return a string");
    }
    return true;
}

bool emptyPiece(lua_State* L) {
    size_t length = 0;
    lua_tolstring(L, -1, &length);
    return length == 0;
}

// With a precompiled chunk's first piece on top: replaces it with the whole
// chunk in the VM's layout and answers 0, or replaces it with why it is
// refused and answers that status.
int readPrecompiled(lua_State* L, const char* name) {
    luaL_Buffer chunk;
    luaL_buffinit(L, &chunk);
    luaL_addvalue(&chunk);
    while (nextPiece(L)) {
        if (emptyPiece(L)) {
            lua_pop(L, 1);
            break;
        }
        luaL_addvalue(&chunk);
    }
    luaL_pushresult(&chunk);
    size_t size = 0;
    const char* bytes = lua_tolstring(L, -1, &size);
    const int status = pushNative(L, bytes, size, name);
    lua_remove(L, -2);
    return status;
}

// What the reader hands the VM for a refused precompiled chunk: the signature
// alone, which the VM refuses as cut short, a syntax error that reaches no
// error handler; load then answers the chunk's own refusal instead. Raised
// from the reader, the refusal would pass through the handler of an xpcall
// around the load (or the host's traceback) as a reader's own errors do.
const char kRefusedChunk[] = {static_cast<char>(kSignature[0])};

const char* readPiece(lua_State* L, void* data, size_t* size) {
    auto* reader = static_cast<ChunkReader*>(data);
    *size = 0;
    luaL_checkstack(L, 2, "too many nested functions");
    if (reader->ended || !nextPiece(L)) {
        return nullptr;
    }
    if (reader->first) {
        reader->first = false;
        const char* piece = lua_tostring(L, -1);
        if (!emptyPiece(L) && static_cast<unsigned char>(piece[0]) == kSignature[0]) {
            reader->refused = readPrecompiled(L, reader->name);
            reader->ended = true;
            if (reader->refused != 0) {
                lua_replace(L, 3);
                *size = sizeof(kRefusedChunk);
                return kRefusedChunk;
            }
        }
    }
    lua_replace(L, 3);
    return lua_tolstring(L, 3, size);
}

int loadFunction(lua_State* L) {
    ChunkReader reader;
    reader.name = luaL_optstring(L, 2, "=(load)");
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 3);
    int status = kiln::bind::acrossBoundary([&] { return lua_load(L, readPiece, &reader, reader.name); });
    if (reader.refused != 0) {
        // The VM's own refusal of the stand-in gives way to the chunk's.
        lua_pop(L, 1);
        lua_pushvalue(L, 3);
        status = reader.refused;
    }
    return loadResult(L, status);
}

// Loads the file at `path` as luaL_loadfile does (its messages too: "cannot
// open <path>: <reason>", "cannot read ..."), through load() so that a
// precompiled chunk is converted.
int loadFileInto(lua_State* L, const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        const int error = errno;
        lua_pushfstring(L, "cannot open %s: %s", path, std::strerror(error));
        return LUA_ERRFILE;
    }
    int readError = 0;
    int status = 0;
    {
        std::string data;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) {
            data.append(buf, n);
        }
        readError = std::ferror(f) ? errno : 0;
        std::fclose(f);
        if (readError == 0) {
            // A leading "#" line (a shell header) is skipped as the stock
            // loader does, its line end kept so that line numbers hold; a
            // precompiled chunk after it starts at the file's first signature
            // byte.
            size_t start = 0;
            if (!data.empty() && data[0] == '#') {
                start = data.find('\n');
                start = (start == std::string::npos) ? data.size() : start;
                if (start + 1 < data.size() && static_cast<unsigned char>(data[start + 1]) == kSignature[0]) {
                    start = data.find(static_cast<char>(kSignature[0]));
                }
            }
            // Loading is protected inside Lua; nothing here raises.
            std::string chunkName = std::string("@") + path;
            status = load(L, data.data() + start, data.size() - start, chunkName.c_str());
        }
    }
    if (readError != 0) {
        lua_pushfstring(L, "cannot read %s: %s", path, std::strerror(readError));
        return LUA_ERRFILE;
    }
    return status;
}

int loadFile(lua_State* L) {
    if (lua_isnoneornil(L, 1)) {
        return loadResult(L, loadStandardInput(L));
    }
    return loadResult(L, loadFileInto(L, luaL_checkstring(L, 1)));
}

int doFile(lua_State* L) {
    int top = lua_gettop(L);
    int status = lua_isnoneornil(L, 1) ? loadStandardInput(L)
                                       : loadFileInto(L, luaL_checkstring(L, 1));
    if (status != 0) {
        // The load error's object is on top.
        return kiln::bind::run(L, "dofile", [](kiln::bind::BindError& err) { return err.rethrow(); });
    }
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - top;
}

} // namespace

void header(unsigned char out[kHeaderSize]) {
    const unsigned char h[kHeaderSize] = {0x1B, 'L', 'u', 'a', 0x51, 0x00, 0x01, 0x04, 0x04, 0x04, 0x08, 0x00};
    std::memcpy(out, h, kHeaderSize);
}

int dump(lua_State* L, Writer writer, void* userData, bool strip) {
    std::vector<unsigned char> native;
    int status = lua_dump(
        L,
        [](lua_State*, const void* p, size_t sz, void* ud) -> int {
            auto* v = static_cast<std::vector<unsigned char>*>(ud);
            v->insert(v->end(), static_cast<const unsigned char*>(p),
                      static_cast<const unsigned char*>(p) + sz);
            return 0;
        },
        &native);
    if (status != 0 || native.size() < kHeaderSize) {
        return status != 0 ? status : 1;
    }
    Emitter out(4);
    unsigned char h[kHeaderSize];
    header(h);
    out.block(h, kHeaderSize);
    try {
        Reader in(native.data() + kHeaderSize, native.size() - kHeaderSize, native[8]);
        copyFunction(in, out, 1, true, strip);
    } catch (const ChunkError&) {
        return 1;
    }
    size_t begin = 0;
    for (size_t end : out.blockEnds()) {
        int answer = writer(L, out.bytes().data() + begin, end - begin, userData);
        if (answer != 0) {
            return answer;
        }
        begin = end;
    }
    return 0;
}

bool dumpToString(lua_State* L, bool strip, std::string* out) {
    out->clear();
    return dump(
               L,
               [](lua_State*, const void* p, size_t sz, void* ud) -> int {
                   static_cast<std::string*>(ud)->append(static_cast<const char*>(p), sz);
                   return 0;
               },
               out, strip) == 0;
}

int load(lua_State* L, const char* bytes, size_t size, const char* chunkName) {
    if (size == 0 || static_cast<unsigned char>(bytes[0]) != kSignature[0]) {
        return loadBufferProtected(L, bytes, size, chunkName);
    }
    const int status = pushNative(L, bytes, size, chunkName);
    if (status != 0) {
        return status;
    }
    // The converted chunk stays below what its load leaves until then. The
    // VM verifies the converted code itself ("bad code").
    size_t length = 0;
    const char* native = lua_tolstring(L, -1, &length);
    const int loaded = loadBufferProtected(L, native, length, chunkName);
    lua_remove(L, -2);
    return loaded;
}

void install(lua_State* L) {
    lua_getglobal(L, "string");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, stringDump);
        lua_setfield(L, -2, "dump");
    }
    lua_pop(L, 1);
    lua_pushcfunction(L, loadString);
    lua_setglobal(L, "loadstring");
    lua_pushcfunction(L, loadFunction);
    lua_setglobal(L, "load");
    lua_pushcfunction(L, loadFile);
    lua_setglobal(L, "loadfile");
    lua_pushcfunction(L, doFile);
    lua_setglobal(L, "dofile");
}

} // namespace LuaChunkFormat
} // namespace kiln
