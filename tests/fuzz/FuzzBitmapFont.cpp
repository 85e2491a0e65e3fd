// Fuzz target: the bitmap-font reader (text and binary files), read by name
// through a label that lays out a line with it (the seeds' page is "font.png"
// of the fuzz folder).
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "core/AutoreleasePool.h"
#include "text/FontAtlasCache.h"
#include "text/FontFNT.h"
#include "text/Label.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kiln::fuzz::setUp();
    {
        kiln::AutoreleasePool pool("fuzz fnt");
        const std::string name = kiln::fuzz::writeInput("fuzz-font.fnt", data, size);
        if (kiln::Label* label = kiln::Label::createWithBMFont(name, "AB ab\n0!", kiln::TextHAlignment::CENTER, 40)) {
            label->getContentSize();
        }
    }
    kiln::FontAtlasCache::purgeCachedData();
    kiln::FontFNT::purgeCachedData();
    kiln::fuzz::resetCaches();
    return 0;
}
