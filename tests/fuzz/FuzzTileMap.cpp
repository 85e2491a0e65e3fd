// Fuzz target: the tile-map reader, read by name into both kinds of map
// (maps whose tileset names "tiles.png" of the fuzz folder build layers).
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "core/AutoreleasePool.h"
#include "tilemaps/FastTMXTiledMap.h"
#include "tilemaps/TMXTiledMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kiln::fuzz::setUp();
    {
        kiln::AutoreleasePool pool("fuzz tmx");
        const std::string name = kiln::fuzz::writeInput("fuzz-map.tmx", data, size);
        kiln::TMXTiledMap::create(name);
        kiln::experimental::TMXTiledMap::create(name);
    }
    kiln::fuzz::resetCaches();
    return 0;
}
