// Fuzz target: the skeletal armature runtime's XML files, read by name
// through a factory as skeleton data and as a texture atlas (the one that
// does not fit the root element is refused); every armature of the data is
// then built once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/AutoreleasePool.h"
#include "editor-support/dragonbones/core/SkeletonData.h"
#include "editor-support/dragonbones/renderer/DBCCFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kiln::fuzz::setUp();
    {
        kiln::AutoreleasePool pool("fuzz dragonbones");
        dragonBones::DBCCFactory factory;
        const std::string name = kiln::fuzz::writeInput("fuzz-skeleton.xml", data, size);
        factory.loadTextureAtlas(name, "fuzz");
        if (dragonBones::DragonBonesData* skeleton = factory.loadDragonBonesData(name, "fuzz")) {
            std::vector<std::string> names;
            for (const auto* armature : skeleton->armatureDataList) {
                names.push_back(armature->name);
            }
            for (const std::string& armature : names) {
                std::unique_ptr<dragonBones::DBCCArmature>(factory.buildArmature(armature, "fuzz"));
            }
        }
        factory.dispose(true);
    }
    kiln::fuzz::resetCaches();
    return 0;
}
