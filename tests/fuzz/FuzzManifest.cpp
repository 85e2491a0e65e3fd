// Fuzz target: the asset-manager manifest reader, read by name in full and
// for its version part. A manifest that loads is compared with a fixed one
// both ways, lists what it would download, and is written back and read
// again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/AutoreleasePool.h"
#include "network/Downloader.h"
#include "network/Manifest.h"
#include "platform/FileUtils.h"

using kiln::extension::Manifest;

namespace {

const char kFixed[] = R"({"packageUrl": "http://127.0.0.1/p", "version": "1.0", "groupVersions": {"1": "a"},
    "assets": {"a.png": {"md5": "1"}, "b.zip": {"md5": "2", "compressed": true}}, "searchPaths": ["res"]})";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kiln::fuzz::setUp(false);
    {
        kiln::AutoreleasePool pool("fuzz manifest");
        static Manifest* fixed = [] {
            const std::string name = kiln::fuzz::writeInput(
                "fuzz-fixed.manifest", reinterpret_cast<const uint8_t*>(kFixed), sizeof(kFixed) - 1);
            return new Manifest(kiln::fuzz::folder() + "/" + name);
        }();
        const std::string path = kiln::fuzz::folder() + "/" + kiln::fuzz::writeInput("fuzz.manifest", data, size);
        auto* version = new Manifest();
        version->parseVersion(path);
        version->versionEquals(fixed);
        version->release();
        auto* manifest = new Manifest(path);
        if (manifest->isLoaded()) {
            manifest->versionEquals(fixed);
            manifest->genDiff(fixed);
            fixed->genDiff(manifest);
            kiln::extension::Downloader::DownloadUnits units;
            manifest->genResumeAssetsList(&units);
            const std::string saved = kiln::fuzz::folder() + "/fuzz-saved.manifest";
            if (manifest->saveToFile(saved)) {
                auto* again = new Manifest(saved);
                again->release();
            }
        }
        manifest->release();
    }
    kiln::fuzz::resetCaches();
    return 0;
}
