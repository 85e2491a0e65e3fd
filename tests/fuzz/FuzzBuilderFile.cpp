// Fuzz target: the builder's scene files (.ccbi), read by name through the
// default loaders. The input is "fuzz.ccbi" of the fuzz folder, so a document
// may name itself or the images there as sub-files and sprite frames.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/AutoreleasePool.h"
#include "editor-support/builder/CCBReader.h"
#include "editor-support/builder/NodeLoaderLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kiln::fuzz::setUp();
    {
        kiln::AutoreleasePool pool("fuzz ccbi");
        const std::string name = kiln::fuzz::writeInput("fuzz.ccbi", data, size);
        auto* reader = new kilnbuilder::CCBReader(kilnbuilder::NodeLoaderLibrary::newDefaultNodeLoaderLibrary());
        reader->readNodeGraphFromFile(name.c_str(), nullptr, kiln::Size(480, 320));
        reader->release();
    }
    kiln::fuzz::resetCaches();
    return 0;
}
