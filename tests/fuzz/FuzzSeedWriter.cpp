// Writes the seed corpora of the fuzz targets: small valid inputs of every
// kind each target reads, and the inputs of the faults mended so far. Run by
// hand (fuzz_seed_writer tests/fuzz/corpus); the files are kept in the tree.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "FuzzFileSeeds.h"
#include "ImageFixtures.h"
#include "scripting/lua-bindings/manual/host/LuaChunkFormat.h"

using namespace imagefixtures;

namespace {

// Corpus root from the command line. Every seed lands in a folder under it named after its fuzz
// target, so main must set it before any of the seed functions run.
std::filesystem::path s_root;

// Creates the target's folder if needed and writes the bytes as they are, replacing any file of
// the same name. A failure to open or write is not reported.
void write(const std::string& target, const std::string& name, const std::string& bytes) {
    const std::filesystem::path folder = s_root / target;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Byte-vector form used by the image fixtures; it copies the bytes into a string and passes them
// to the string overload.
void write(const std::string& target, const std::string& name, const Bytes& bytes) {
    write(target, name, std::string(bytes.begin(), bytes.end()));
}

// The four bytes of v, lowest first: int32(0x01020304) gives the bytes 04 03 02 01. The hand-built
// chunks are joins of these words.
std::string int32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// Compiles each script in one shared Lua state and dumps it twice, with and without debug
// information, so "loops" gives both "loops" and "loops-stripped". It then builds two chunks by
// hand behind the dumper's header.
void chunkSeeds() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const struct {
        const char* name;
        const char* source;
    } scripts[] = {
        {"constants", "return 'text', 1.5, true, nil"},
        {"loops", "local t = {} for i = 1, 5 do t[i] = i * 2 end return #t"},
        {"closures", "local n = 0 local function inc(k) n = n + k return n end return inc(2), inc(3)"},
        {"tables", "local t = {a = 1, b = {c = 'd'}, 1, 2, 3} setmetatable(t, {__index = t.b}) return t.c"},
        {"varargs", "local function f(...) return select('#', ...), ... end return f(1, nil, 3)"},
    };
    for (const auto& script : scripts) {
        for (bool strip : {false, true}) {
            // A script that does not compile is reported on standard error, and its pair of seeds
            // is skipped; the other scripts still run.
            if (luaL_loadstring(L, script.source) != 0) {
                std::fprintf(stderr, "cannot compile %s\n", script.name);
                continue;
            }
            std::string chunk;
            kiln::LuaChunkFormat::dumpToString(L, strip, &chunk);
            // Pops the compiled function that luaL_loadstring pushed, so the stack is back where
            // it started for the next script.
            lua_pop(L, 1);
            write("chunk", std::string(script.name) + (strip ? "-stripped" : ""), chunk);
        }
    }
    lua_close(L);
    // The mended faults: an empty local name, a NEWTABLE of 2^62 slots.
    unsigned char header[kiln::LuaChunkFormat::kHeaderSize];
    // The hand-built chunks begin with the same header the dumper writes, so a reader that checks
    // the header goes on into the bytes after it.
    kiln::LuaChunkFormat::header(header);
    const std::string head(reinterpret_cast<char*>(header), sizeof(header));
    // fn and tail are runs of 32-bit words, plus four raw bytes, shared by the two hand-built
    // seeds below.
    const std::string fn = int32(0) + int32(0) + int32(0) + std::string("\0\0\2\4", 4);
    const std::string tail = int32(0) + int32(0) + int32(0);
    // After head and fn, every argument is one little-endian word from int32, so each seed is a
    // plain concatenation of header, fn and a fixed word sequence.
    write("chunk", "fault-empty-local-name",
          head + fn + int32(1) + int32(30u | (1u << 23)) + int32(0) + int32(0) + int32(0) + int32(1) + int32(0) +
              int32(0) + int32(1) + int32(0));
    write("chunk", "fault-huge-table",
          head + fn + int32(2) + int32(10u | (0x1FFu << 23)) + int32(30u | (1u << 23)) + int32(0) + int32(0) + tail);
}

// Writes one small file of each image kind the image target reads, plus gzip and ccz wrappings of
// the PNG, then two files whose stated sizes do not match their data.
void imageSeeds() {
    // Four RGBA pixels of a 2 by 2 image, shared by the TIFF and WebP seeds and by the widened
    // TIFF below.
    const Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255};
    PngParams png;
    png.width = 2;
    png.height = 2;
    png.colorType = 6;  // RGBA
    // PNG rows each begin with a filter byte, so two rows of two RGBA pixels take 2 × (1 + 8) = 18
    // bytes.
    png.rows = {0, 255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 0, 255, 0, 255, 255, 255, 255};
    const Bytes pngFile = encodePng(png);
    write("image", "rgba.png", pngFile);
    // Bytes(64, 90) is 64 bytes of value 90, one grey byte per pixel of the 8 by 8 image; the RGB
    // seed below has 4 × 4 × 3 = 48 bytes.
    write("image", "grey.jpg", encodeJpeg(8, 8, 1, Bytes(64, 90)));
    write("image", "rgb.jpg", encodeJpeg(4, 4, 3, Bytes(48, 200)));
    write("image", "rgba.tiff", encodeTiff(2, 2, rgba));
    write("image", "rgba.webp", encodeWebpLossless(2, 2, rgba));
    write("image", "raw32.tga", makeTga(2, 32, 2, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8}));
    write("image", "rle24.tga", makeTga(10, 24, 4, 1, 0x20, {0x83, 1, 2, 3}));
    write("image", "grey.tga", makeTga(3, 8, 2, 2, 0, {0, 64, 128, 255}));
    // The same PNG wrapped twice, so both unwrapping paths lead into an image known to be valid.
    write("image", "png.gz", gzipWrap(pngFile));
    write("image", "png.ccz", cczWrap(pngFile));
    write("image", "rgba8888.pvr", makePvrV3(0x0808080861626772ULL, 2, 2, 1, 0, Bytes(16, 0x7F)));
    write("image", "pvrtc4.pvr", makePvrV3(2, 8, 8, 1, 0, pvrtcOpaqueBlock(0x7C00, 0x03E0, 0, false)));
    write("image", "v2.pvr", makePvrV2(0x12, 2, 2, Bytes(16, 0x40)));
    write("image", "etc1.pkm", makePkm(4, 4, Bytes(8, 0x11)));
    write("image", "dxt1.dds", makeDds("DXT1", 8, 8, 2, Bytes(40, 0x55)));
    write("image", "dxt5.dds", makeDds("DXT5", 4, 4, 1, Bytes(16, 0xAA)));
    write("image", "atc.ktx", makeKtx(0x8C92, 4, 4, {Bytes(8, 0x33)}));
    // The mended faults: a TIFF wider than its data, a TGA past the side limit.
    Bytes wide = encodeTiff(2, 2, rgba);
    // In a little-endian TIFF, bytes 4 to 7 hold the first directory's offset. Only bytes 4 and 5
    // are read here, so the code relies on that offset fitting in 16 bits.
    const size_t ifd = wide[4] | (wide[5] << 8);
    // Directory entries are 12 bytes each and follow a 2-byte entry count. The loop scans toward
    // the end of the file rather than stopping at that count.
    for (size_t e = ifd + 2; e + 12 <= wide.size(); e += 12) {
        // Tag 256 is the image width. Its value sits in the entry's last four bytes, from e + 8,
        // and only the low two are rewritten. If no entry matches, the file is written unchanged.
        if ((wide[e] | (wide[e + 1] << 8)) == 256) {
            wide[e + 8] = 0xE8;  // width 1000
            wide[e + 9] = 0x03;
            break;
        }
    }
    write("image", "fault-wide.tiff", wide);
    // A TGA that claims sides of 32767 by 32767 but carries only five bytes of pixel data.
    write("image", "fault-32767-square.tga", makeTga(10, 32, 32767, 32767, 0, {0xFF, 1, 2, 3, 4}));
}

// XML plists covering every value type, entity and character escapes with an empty key, a
// sprite-sheet layout, and a sheet whose frame sizes do not fit an int.
void plistSeeds() {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    const std::string end = "</plist>\n";
    write("plist", "dict.plist",
          head + "<dict><key>name</key><string>kiln</string><key>level</key><integer>3</integer>"
                 "<key>on</key><true/><key>off</key><false/><key>ratio</key><real>0.5</real>"
                 "<key>list</key><array><integer>1</integer><string>two</string><dict/></array></dict>" +
              end);
    write("plist", "array.plist",
          head + "<array><array><array><string>deep</string></array></array><data>aGVsbG8=</data>"
                 "<date>2020-01-01T00:00:00Z</date></array>" +
              end);
    write("plist", "escapes.plist",
          head + "<dict><key>a&amp;b</key><string>&lt;&#65;&#x42;&gt;</string><key></key><string/></dict>" + end);
    write("plist", "frames.plist",
          head + "<dict><key>frames</key><dict><key>a.png</key><dict><key>frame</key><string>{{0,0},{4,4}}</string>"
                 "<key>offset</key><string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key>"
                 "<string>{4,4}</string></dict></dict><key>metadata</key><dict><key>format</key><integer>2"
                 "</integer><key>textureFileName</key><string>sheet.png</string></dict></dict>" +
              end);
    // 2147483648 is one past the largest 32-bit int, and -9223372036854775808 is the smallest
    // 64-bit integer.
    write("plist", "fault-int-min-width.plist",
          head + "<dict><key>frames</key><dict><key>a.png</key><dict><key>x</key><real>0</real><key>y</key>"
                 "<real>0</real><key>width</key><real>4</real><key>height</key><real>4</real>"
                 "<key>originalWidth</key><integer>2147483648</integer><key>originalHeight</key>"
                 "<integer>-9223372036854775808</integer></dict></dict></dict>" +
              end);
}

// Command scripts for the console target: queries, uploads with good, bad and cut-off base64, CRLF
// line ends, extra spaces, non-numeric arguments, and commands after "exit".
void consoleSeeds() {
    write("console", "help", "help\n");
    write("console", "queries", "version\nconfig\nfps\nprojection\nresolution\ndebugmsg\n");
    write("console", "upload", "upload seed.txt aGVsbG8=\nfileutils\n");
    write("console", "upload-bad-name", "upload ../x aGVsbG8=\nupload a:b aGVs\n");
    write("console", "upload-cut", "upload cut.txt aGVsbG");
    write("console", "crlf", "help\r\nversion\r\n\r\n");
    write("console", "words", "  touch  tap 1 2\ntouch tap x y\ndirector\ntexture\n");
    // The first line is 607 characters long (600 'a' and then "version"), and the second is 3000
    // 'b'.
    write("console", "fault-long-line", std::string(600, 'a') + "version\n" + std::string(3000, 'b') + "\n");
    write("console", "fault-long-swipe", "touch swipe 0 0 100000000 0\n");
    write("console", "exit", "version\nexit\nversion\n");
}

}  // namespace

// Requires exactly one argument, the corpus root. Otherwise it prints the usage and returns 1
// without writing anything.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_writer <corpus folder>\n");
        return 1;
    }
    s_root = argv[1];
    chunkSeeds();
    imageSeeds();
    plistSeeds();
    consoleSeeds();
    // Hands the shared file seeds a writer that forwards each one to the string overload of write,
    // under the same root.
    kiln::fuzz::fileSeeds([](const std::string& target, const std::string& name, const std::string& bytes) {
        write(target, name, bytes);
    });
    return 0;
}
