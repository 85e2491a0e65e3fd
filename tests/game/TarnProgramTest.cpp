#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include "GameTestFolder.h"

namespace kiln {
namespace {

// The client program of the same build folder (app/tarn beside tests/), or
// "" when it has not been built.
std::string tarnProgram() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) {
        return "";
    }
    self[n] = '\0';
    std::filesystem::path program = std::filesystem::path(self).parent_path().parent_path() / "app" / "tarn";
    return std::filesystem::exists(program) ? program.string() : "";
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs tarn headless for two fixed-step frames; answers its exit status.
int runTarn(const std::string& program, const std::string& resources, const std::string& writable,
            const std::string& extra = "") {
    std::string command = "'" + program + "' --frames 2 --fixed-dt 0.016 --resource-root '" + resources +
                          "' --writable-path '" + writable + "' " + extra + " > /dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TarnProgramTest, RunsTheGameWhenTheResourceRootHoldsOne) {
    std::string program = tarnProgram();
    if (program.empty()) {
        GTEST_SKIP() << "tarn is not built in this folder";
    }
    test::GameTestFolder folder;
    test::GameTestFolder::write(folder.resources + "src/main.lua", R"(
        local out = io.open(')" + folder.writable + R"(ran.txt', 'w')
        out:write(type(AesHelper), ' ', type(VelkNetDataSend), ' ', type(createDownloadDir))
        out:close())");
    test::GameTestFolder::write(folder.resources + "src/other.lua", R"(
        io.open(')" + folder.writable + R"(ran.txt', 'w'):write('other'))");

    EXPECT_EQ(runTarn(program, folder.resources, folder.writable), 0);
    EXPECT_EQ(readFile(folder.writable + "ran.txt"), "table table function");

    EXPECT_EQ(runTarn(program, folder.resources, folder.writable, "--entry src/other.lua"), 0);
    EXPECT_EQ(readFile(folder.writable + "ran.txt"), "other");
}

TEST(TarnProgramTest, ShowsTheBuiltinSceneWithoutAGame) {
    std::string program = tarnProgram();
    if (program.empty()) {
        GTEST_SKIP() << "tarn is not built in this folder";
    }
    test::GameTestFolder folder;
    std::string shot = folder.root + "/shot.png";
    EXPECT_EQ(runTarn(program, folder.resources, folder.writable, "--screenshot '" + shot + "'"), 0);
    EXPECT_TRUE(test::GameTestFolder::exists(shot));
    EXPECT_FALSE(test::GameTestFolder::exists(folder.writable + "ran.txt"));
}

} // namespace
} // namespace kiln
