// Fuzz target: the studio node files and their timelines, read by name: text
// that opens with '<' is an editor XML document (.csd), loaded as the
// simulator loads it and also converted to a binary node file that is then
// loaded; text that opens with '{' is a JSON node file; anything else is a
// binary node file (.csb).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "core/AutoreleasePool.h"
#include "editor-support/studio-files/node/CSLoader.h"
#include "editor-support/studio-files/node/FlatBuffersSerialize.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"

namespace {

void load(const std::string& name) {
    kiln::CSLoader::createNode(name);
    kiln::CSLoader::createTimeline(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kiln::fuzz::setUp();
    {
        kiln::AutoreleasePool pool("fuzz node");
        const char first = kiln::fuzz::firstSignificant(data, size);
        if (first == '<') {
            const std::string name = kiln::fuzz::writeInput("fuzz-node.csd", data, size);
            kiln::CSLoader::getInstance()->createNodeWithFlatBuffersForSimulator(name);
            const std::string text(reinterpret_cast<const char*>(data), size);
            auto builder = kilnstudio::FlatBuffersSerialize::getInstance()->createFlatBuffersWithXMLContent(text, false);
            if (builder) {
                load(kiln::fuzz::writeInput("fuzz-converted.csb", builder->GetBufferPointer(), builder->GetSize()));
            }
        } else if (first == '{') {
            load(kiln::fuzz::writeInput("fuzz-node.json", data, size));
        } else {
            load(kiln::fuzz::writeInput("fuzz-node.csb", data, size));
        }
    }
    kilnstudio::timeline::ActionTimelineCache::destroyInstance();
    kilnstudio::FlatBuffersSerialize::destroyInstance();
    kiln::CSLoader::destroyInstance();
    kiln::fuzz::resetCaches();
    return 0;
}
