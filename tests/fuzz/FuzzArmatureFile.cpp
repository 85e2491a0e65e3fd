// Fuzz target: the studio armature files, read by name through the data
// manager: text that opens with '<' as XML, with '{' as JSON, anything else as
// the old binary format.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "core/AutoreleasePool.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kiln::fuzz::setUp();
    {
        kiln::AutoreleasePool pool("fuzz armature");
        const char first = kiln::fuzz::firstSignificant(data, size);
        const char* name = first == '<' ? "fuzz-armature.xml" : first == '{' ? "fuzz-armature.json" : "fuzz-armature.csb";
        kilnstudio::ArmatureDataManager::getInstance()->addArmatureFileInfo(
            kiln::fuzz::writeInput(name, data, size));
    }
    kilnstudio::ArmatureDataManager::destroyInstance();
    kiln::fuzz::resetCaches();
    return 0;
}
