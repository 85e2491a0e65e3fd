// Fuzz target: the builder's scene files (.ccbi), read through the default
// loaders. Files a document names (sub-files, sprite sheets) are looked up in
// the fuzz folder, which holds nothing but the last input.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "core/AutoreleasePool.h"
#include "core/Data.h"
#include "editor-support/builder/CCBReader.h"
#include "editor-support/builder/NodeLoaderLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kiln::fuzz::setUp();
    {
        kiln::AutoreleasePool pool("fuzz ccbi");
        auto bytes = std::make_shared<kiln::Data>();
        if (size > 0) {
            bytes->copy(data, static_cast<ssize_t>(size));
        }
        auto* reader = new kilnbuilder::CCBReader(kilnbuilder::NodeLoaderLibrary::newDefaultNodeLoaderLibrary());
        reader->readNodeGraphFromData(bytes, nullptr, kiln::Size(480, 320));
        reader->release();
    }
    kiln::fuzz::resetCaches();
    return 0;
}
