#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileUtils.h"

namespace kiln::test {

// A fresh folder under /tmp with a resource root and a writable folder that
// the file utilities use while it lives; removed with everything in it.
class GameTestFolder {
public:
    GameTestFolder() {
        char pattern[] = "/tmp/kiln-game-XXXXXX";
        root = mkdtemp(pattern) ? pattern : "";
        resources = root + "/res/";
        writable = root + "/writable/";
        std::filesystem::create_directories(resources);
        std::filesystem::create_directories(writable);
        FileUtils::destroyInstance();
        FileUtils* fileUtils = FileUtils::getInstance();
        fileUtils->setSearchPaths({resources});
        fileUtils->setWritablePath(writable.c_str());
    }
    ~GameTestFolder() {
        FileUtils::destroyInstance();
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }

    static void write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    static bool exists(const std::string& path) { return std::filesystem::exists(path); }

    std::string root;
    std::string resources;
    std::string writable;
};

} // namespace kiln::test
