// Fuzz target: the studio UI files, read by name as the game reads them: text
// that opens with '{' as a JSON file, anything else as an old binary file.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "core/AutoreleasePool.h"
#include "editor-support/studio-files/gui/ActionManagerEx.h"
#include "editor-support/studio-files/gui/GUIReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kiln::fuzz::setUp();
    {
        kiln::AutoreleasePool pool("fuzz ui");
        kilnstudio::GUIReader* reader = kilnstudio::GUIReader::getInstance();
        if (kiln::fuzz::firstSignificant(data, size) == '{') {
            reader->widgetFromJsonFile(kiln::fuzz::writeInput("fuzz-ui.json", data, size).c_str());
        } else {
            reader->widgetFromBinaryFile(kiln::fuzz::writeInput("fuzz-ui.csb", data, size).c_str());
        }
    }
    kilnstudio::GUIReader::destroyInstance();
    kilnstudio::ActionManagerEx::destroyInstance();
    kiln::fuzz::resetCaches();
    return 0;
}
