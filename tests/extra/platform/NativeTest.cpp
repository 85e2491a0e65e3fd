#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "extra/platform/Native.h"
#include "extra/platform/NativeHost.h"

namespace kiln::extra {
namespace {

// The built-in opener runs the system's "xdg-open" with the URL as its one
// argument. A stand-in opener on PATH records what it got, so the test sees
// that no shell read the URL.
TEST(NativeTest, OpenURLHandsTheUrlToTheOpenerAsOneArgument) {
    char pattern[] = "/tmp/kiln-opener-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    std::string dir = pattern;
    std::string record = dir + "/args";
    std::string script = dir + "/xdg-open";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << record << "'\n";
    }
    chmod(script.c_str(), 0755);
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir + ":" + oldPath).c_str(), 1);
    NativeHost::resetHooks();

    const std::string url = "https://example.test/?q=1;touch${IFS}" + dir + "/pwned&x=$(id)`id`|cat";
    EXPECT_TRUE(Native::openURL(url.c_str()));
    std::string got;
    for (int i = 0; i < 200 && got.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record);
        std::getline(in, got);
    }
    EXPECT_EQ("1|" + url, got);
    EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));

    // Texts that are no URL never reach the opener.
    for (const char* bad : {"-h", "no scheme", "://x", "1http://x", "http://a\nb", "http://a b", ""}) {
        EXPECT_FALSE(Native::openURL(bad)) << bad;
    }
    EXPECT_FALSE(Native::openURL(nullptr));
    setenv("PATH", oldPath.c_str(), 1);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace kiln::extra
