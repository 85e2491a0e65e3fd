/*
 * Sets up a fresh temporary tree with game, writable, outside and elsewhere folders. It points a
 * new FileUtils instance at the game root and writable folder, and moves the working folder into
 * elsewhere. The destructor undoes these steps in reverse: it moves the working folder back, drops
 * the FileUtils instance and removes the tree.
 */
#include "support/GameFolders.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "platform/FileUtils.h"

namespace kiln::test {

GameFolders::GameFolders() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kiln-game-folders-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) {
        _base = buffer.data();
    }
    root = _base + "/game/";
    writable = _base + "/writable/";
    outside = _base + "/outside/";
    elsewhere = _base + "/elsewhere/";
    for (const std::string& folder : {root, writable, outside, elsewhere}) {
        std::filesystem::create_directories(folder);
    }
    char cwd[PATH_MAX];
    _previousWorkingFolder = getcwd(cwd, sizeof(cwd)) ? cwd : "/";
    // Destroying the singleton first means the settings below go to a new instance, not one an
    // earlier test configured.
    FileUtils::destroyInstance();
    FileUtils* files = FileUtils::getInstance();
    files->setResourceRoot(root);
    files->addSearchPath(root, true);
    files->setWritablePath(writable.c_str());
    // Relative paths then resolve against elsewhere, not the game root. elsewhere is emptied if
    // the move fails.
    if (chdir(elsewhere.c_str()) != 0) {
        elsewhere.clear();
    }
}

GameFolders::~GameFolders() {
    if (chdir(_previousWorkingFolder.c_str()) != 0) {
        // Aborts rather than continue in a folder that is about to be removed.
        std::abort();
    }
    FileUtils::destroyInstance();
    if (!_base.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(_base, ignored);
    }
}

void GameFolders::write(const std::string& path, const std::string& text) {
    // Creates missing parent folders so that a nested path can be written in one call.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

} // namespace kiln::test
