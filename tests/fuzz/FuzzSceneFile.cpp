// Fuzz target: the studio scene files with their components and triggers,
// read by name: text that opens with '{' as a JSON file, anything else as an
// old binary file.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "core/AutoreleasePool.h"
#include "editor-support/studio-files/gui/ActionManagerEx.h"
#include "editor-support/studio-files/gui/GUIReader.h"
#include "editor-support/studio-files/scene/SceneReader.h"
#include "editor-support/studio-files/scene/TriggerMng.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kiln::fuzz::setUp();
    {
        kiln::AutoreleasePool pool("fuzz scene");
        const bool json = kiln::fuzz::firstSignificant(data, size) == '{';
        const std::string name = kiln::fuzz::writeInput(json ? "fuzz-scene.json" : "fuzz-scene.csb", data, size);
        kilnstudio::SceneReader::getInstance()->createNodeWithSceneFile(name);
    }
    kilnstudio::SceneReader::destroyInstance();
    kilnstudio::TriggerMng::destroyInstance();
    kilnstudio::GUIReader::destroyInstance();
    kilnstudio::ActionManagerEx::destroyInstance();
    kilnstudio::ArmatureDataManager::destroyInstance();
    kiln::fuzz::resetCaches();
    return 0;
}
