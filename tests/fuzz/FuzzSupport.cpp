/*
 * Shared setup for the fuzz targets. setUp runs its body once per process: it makes a temp folder
 * that FileUtils searches, writes the two seed images into it, and on request builds a director
 * environment that lives until exit. writeInput is called before each read and resetCaches after
 * it; both purge FileUtils' cached lookups, so a file rewritten under the same name is read
 * afresh.
 */
#include "FuzzSupport.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/Log.h"
#include "director/Director.h"
#include "platform/FileUtils.h"
#include "renderer/TextureCache.h"
#include "scene/SpriteFrameCache.h"
#include "support/DirectorTestEnv.h"
#include "support/SpriteFixtures.h"

namespace kiln::fuzz {

namespace {

std::string s_folder;
test::DirectorTestEnv* s_env = nullptr;

} // namespace

void setUp(bool withDirector) {
    // The static lambda runs only once, so only the first call's withDirector counts and later
    // calls do nothing.
    static const bool done = [withDirector] {
        setLogForwarder([](const char*, void*) {}, nullptr);
        char pattern[] = "/tmp/kiln-fuzz-XXXXXX";
        // mkdtemp replaces the six X's in place, which is why the pattern is a writable array and
        // not a literal.
        const char* made = ::mkdtemp(pattern);
        if (made == nullptr) {
            std::fprintf(stderr, "fuzz: cannot make a temp folder\n");
            std::abort();
        }
        s_folder = made;
        // Removes the folder at exit. The error_code form keeps a failed removal from throwing.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(s_folder, ignored);
        });
        FileUtils::getInstance()->addSearchPath(s_folder, true);
        // The images the seeds name: four 16-pixel tiles in a row, a font page.
        test::writePng(s_folder + "/tiles.png", 64, 16);
        test::writePng(s_folder + "/font.png", 64, 64);
        // Lives for the whole process: the readers' nodes need the director
        // and the GL context of the tests.
        if (withDirector) {
            s_env = new test::DirectorTestEnv(true);
        }
        return true;
    }();
    (void)done;
}

const std::string& folder() { return s_folder; }

std::string writeInput(const std::string& name, const uint8_t* data, size_t size) {
    const std::filesystem::path path = std::filesystem::path(s_folder) / name;
    // Creates parent folders so that input names containing subfolders also work.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    FileUtils::getInstance()->purgeCachedEntries();
    return name;
}

void resetCaches() {
    FileUtils::getInstance()->purgeCachedEntries();
    // Without a director, only file lookups are purged; sprite frames and textures are left alone.
    if (s_env == nullptr) {
        return;
    }
    SpriteFrameCache::getInstance()->removeSpriteFrames();
    Director::getInstance()->getTextureCache()->removeAllTextures();
}

// Skips only spaces, tabs, CR and LF, so "\n  {" gives '{'. An empty or all-blank input, or one
// whose first other byte is zero, gives 0.
char firstSignificant(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            return c;
        }
    }
    return 0;
}

} // namespace kiln::fuzz
