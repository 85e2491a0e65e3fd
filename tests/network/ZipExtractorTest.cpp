/*
 * Checks ZipExtractor::extractAll against archives built with writeZip: where entries land, which
 * entry names are refused, the cap on total output, and how damaged archives are handled. In these
 * cases a call returns true with an empty error text, or false with a non-empty one.
 */
#include <string>
#include <vector>

#include "NetworkTestSupport.h"
#include "network/ZipExtractor.h"

namespace kiln::test {
namespace {

using extension::ZipExtractor;

TEST(ZipExtractorTest, EntriesLandInsideTheFolderWithTheirFolders) {
    NetworkTempDir tmp;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        bool ok;
        std::vector<std::string> written;
    };
    // A refused entry fails the whole call but does not undo earlier entries, so ok.txt stays
    // written; a folder entry such as "empty/" makes a folder even when no file goes in it.
    const Case cases[] = {
        {"no folder entries", {{"a/b/c.txt", "c"}, {"top.txt", "t"}}, true, {"a/b/c.txt", "top.txt"}},
        {"folder entries", {{"d/", ""}, {"d/e.txt", "e"}, {"empty/", ""}}, true, {"d/e.txt", "empty"}},
        {"parent entry", {{"ok.txt", "ok"}, {"../out.txt", "x"}}, false, {"ok.txt"}},
        {"nested parent entry", {{"a/../../out.txt", "x"}}, false, {}},
        {"absolute entry", {{"/tmp/out.txt", "x"}}, false, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own caseN/inside/ folder, so the ../out.txt and ../../out.txt checks
        // below look only at that case's own parent folders.
        std::string folder = tmp.path + "/case" + std::to_string(n++) + "/inside/";
        std::filesystem::create_directories(folder);
        std::string zip = tmp.path + "/case.zip";
        ASSERT_TRUE(writeZip(zip, c.entries));
        std::string error;
        EXPECT_EQ(ZipExtractor::extractAll(zip, folder, &error), c.ok) << error;
        EXPECT_EQ(error.empty(), c.ok);
        for (const std::string& path : c.written) {
            EXPECT_TRUE(fileExists(folder + path)) << path;
        }
        EXPECT_FALSE(fileExists(folder + "../out.txt"));
        EXPECT_FALSE(fileExists(folder + "../../out.txt"));
    }
    // /tmp/out.txt may exist for other reasons, so only a file holding this test's "x" counts
    // against the absolute entry.
    EXPECT_FALSE(fileExists("/tmp/out.txt") && readWholeFile("/tmp/out.txt") == "x");
}

TEST(ZipExtractorTest, OutputIsCapped) {
    NetworkTempDir tmp;
    std::string zip = tmp.path + "/big.zip";
    ASSERT_TRUE(writeZip(zip, {{"a.bin", std::string(100000, 'a')}, {"b.bin", std::string(100000, 'b')}}));
    std::string error;
    // The two entries hold 200000 bytes together: a cap of 200000 passes, one of 150000 fails.
    EXPECT_TRUE(ZipExtractor::extractAll(zip, tmp.path + "/", &error, 200000));
    EXPECT_FALSE(ZipExtractor::extractAll(zip, tmp.path + "/", &error, 150000));
    EXPECT_NE(error, "");
}

TEST(ZipExtractorTest, TruncatedAndFlippedArchivesFailCleanly) {
    NetworkTempDir tmp;
    std::string zip = tmp.path + "/good.zip";
    ASSERT_TRUE(writeZip(zip, {{"dir/", ""}, {"dir/one.txt", "first entry"}, {"two.txt", std::string(300, 'z')}}));
    std::string good = readWholeFile(zip);
    std::string folder = tmp.path + "/out/";
    std::filesystem::create_directories(folder);
    std::string broken = tmp.path + "/broken.zip";
    // Every prefix of the archive is tried, from empty up to one byte short; any prefix missing 22
    // or more bytes must fail.
    for (size_t size = 0; size < good.size(); ++size) {
        writeWholeFile(broken, good.substr(0, size));
        std::string error;
        bool ok = ZipExtractor::extractAll(broken, folder, &error);
        // Only the last bytes of the 22-byte end record can go unnoticed.
        if (size + 22 <= good.size()) {
            EXPECT_FALSE(ok) << size;
        }
    }
    // Each byte in turn is XORed with 0xa5; the result is not checked, only that extraction
    // returns and writes nothing outside the folder.
    for (size_t at = 0; at < good.size(); ++at) {
        std::string flipped = good;
        flipped[at] = static_cast<char>(flipped[at] ^ 0xa5);
        writeWholeFile(broken, flipped);
        std::string error;
        ZipExtractor::extractAll(broken, folder, &error);
    }
    // Whatever was written stayed inside the folder.
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path)) {
        std::string name = entry.path().filename().string();
        // An entry written one level above out/ would show up here as an extra name.
        EXPECT_TRUE(name == "out" || name == "good.zip" || name == "broken.zip") << name;
    }
}

} // namespace
} // namespace kiln::test
