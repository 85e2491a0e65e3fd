/*
 * Tests the FileUtils singleton against a temporary resource root and writable folder. It covers
 * lookup through search paths and resolution folders with its cache, how far names found inside
 * resource files may reach, the filename lookup dictionary, whole-file reads, property-list
 * reading and writing, and file and folder operations. Each test starts from destroyInstance
 * followed by getInstance, so search lists, caches and the lookup dictionary start fresh.
 * LogCapture becomes the log forwarder for its lifetime so a test can check what a call logs.
 * answerFromFolder runs a check in a forked child so the working folder can change without
 * touching the test process.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "core/Log.h"
#include "core/Value.h"
#include "platform/FileUtils.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;

// Collects log lines for the lifetime of the object.
struct LogCapture {
    std::vector<std::string> lines;
    // The constructor installs this object as the forwarder, and the destructor resets the
    // forwarder to none rather than to any earlier one, so two captures are not meant to overlap.
    LogCapture() { setLogForwarder(&LogCapture::forward, this); }
    ~LogCapture() { setLogForwarder(nullptr, nullptr); }
    static void forward(const char* line, void* self) { static_cast<LogCapture*>(self)->lines.push_back(line); }
    bool contains(const std::string& text) const {
        for (const auto& l : lines) {
            if (l.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

// Creates missing parent folders first, so tests can place files at any depth with one call.
void writeFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// A fresh FileUtils whose resource root and writable folder are temporary.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kiln-fileutils-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        _tmp = pattern;
        _root = _tmp / "bundle";
        fs::create_directories(_root);
        // Destroying first means getInstance builds a new object with default lists and an empty
        // cache.
        FileUtils::destroyInstance();
        _fu = FileUtils::getInstance();
        ASSERT_NE(nullptr, _fu);
        _fu->setResourceRoot(_root.string());
        // Passed as a C string. The folder does not exist yet; WritablePathIsARealFolder checks
        // that it is created.
        _fu->setWritablePath((_tmp / "writable").c_str());
    }
    void TearDown() override {
        FileUtils::destroyInstance();
        fs::remove_all(_tmp);
    }
    std::string inRoot(const std::string& rel) const { return (_root / rel).string(); }
    void touch(const std::string& rel, const std::string& content = "x") { writeFile(_root / rel, content); }

    fs::path _tmp;
    fs::path _root;
    FileUtils* _fu = nullptr;
};

TEST_F(FileUtilsTest, FreshInstanceSearchesOnePlace) {
    // A fresh instance searches only "" with only the "" resolution, and a setting made before
    // destroyInstance does not survive into the next instance.
    EXPECT_EQ(std::vector<std::string>{""}, _fu->getSearchPaths());
    EXPECT_EQ(std::vector<std::string>{""}, _fu->getSearchResolutionsOrder());
    _fu->setSearchPaths({"res"});
    FileUtils::destroyInstance();
    FileUtils* fresh = FileUtils::getInstance();
    EXPECT_EQ(std::vector<std::string>{""}, fresh->getSearchPaths());
    EXPECT_EQ(std::vector<std::string>{""}, fresh->getSearchResolutionsOrder());
}

TEST_F(FileUtilsTest, ResolvesThroughSearchPathsThenResolutionFolders) {
    touch("a/x.png");
    touch("b/hd/x.png");
    touch("a/hd/y.png");
    touch("a/y.png");
    touch("b/ui/hd/btn.png");
    touch("b/ui/btn.png");
    touch("top.png");
    // Searches a, b, then the root, each with hd before the plain folder. Search paths form the
    // outer loop: x.png is found in a/x.png before b/hd/x.png is tried, and y.png finds a/hd/y.png
    // before a/y.png.
    _fu->setSearchPaths({"a", "b"});
    _fu->setSearchResolutionsOrder({"hd", ""});

    struct Case {
        std::string name;
        std::string expected;  // relative to the root; "=" means the name itself
    } cases[] = {
        {"x.png", "a/x.png"},           // the search path wins over the resolution folder
        {"y.png", "a/hd/y.png"},        // within one search path the folders go in order
        {"ui/btn.png", "b/ui/hd/btn.png"},  // the folder part sits between path and resolution
        {"top.png", "top.png"},         // the root itself is the last search path
        {"missing.png", "="},
    };
    for (const Case& c : cases) {
        // A miss gives back the name unchanged, so the "=" cases expect the input itself.
        const std::string expected = c.expected == "=" ? c.name : inRoot(c.expected);
        EXPECT_EQ(expected, _fu->fullPathForFilename(c.name)) << c.name;
    }
    EXPECT_EQ("", _fu->fullPathForFilename(""));
    // An absolute name that does not exist also comes back as given.
    EXPECT_EQ("/tmp/none.png", _fu->fullPathForFilename("/tmp/none.png"));
}

// Names inside resource files are taken relative to the naming file's
// folder and may climb out of it, but only into a search path or the
// writable folder.
TEST_F(FileUtilsTest, ReferencedNamesResolveInsideTheResourceFolders) {
    touch("game/maps/level.tmx");
    touch("game/img/tiles.png");
    touch("game/tilesets/terrain.tsx");
    touch("game/maps/sub/a.png");
    touch("game/maps/x.png");
    touch("game/tiles.png");
    touch("secret.png");
    writeFile(_tmp / "writable" / "dl" / "sheet.png", "x");
    writeFile(_tmp / "outside.png", "x");
    // Only game and the root are searched. A referenced name is joined to the naming file's
    // folder, its "." and ".." parts are folded, and the result is accepted only inside a search
    // path or the writable folder. For example, maps/level.tmx with ../img/tiles.png becomes
    // img/tiles.png.
    _fu->setSearchPaths({"game"});
    const std::string game = inRoot("game");
    const std::string writable = (_tmp / "writable").string();
    struct Case {
        std::string referring;
        std::string name;
        std::string expected;  // empty when refused
    };
    const Case cases[] = {
        // Relative referring names keep their form for the search paths.
        {"maps/level.tmx", "../img/tiles.png", "img/tiles.png"},
        {"maps/level.tmx", "sub/./a.png", "maps/sub/a.png"},
        {"maps/level.tmx", "..\\img\\tiles.png", "img/tiles.png"},
        {"level.tmx", "tiles.png", "tiles.png"},
        {"maps/", "x.png", "maps/x.png"},
        // A relative result that no search path holds would be opened from the working folder.
        {"maps/level.tmx", "../nowhere.png", ""},
        // Climbing above a relative name goes through the naming file's full path.
        {"level.tmx", "../img/tiles.png", ""},  // not found: nothing to climb from
        // Full referring paths: the result must lie in a search path.
        {game + "/maps/level.tmx", "../tilesets/terrain.tsx", game + "/tilesets/terrain.tsx"},
        {game + "/maps/level.tmx", "../../secret.png", inRoot("secret.png")},  // the root is always searched
        {game + "/maps/level.tmx", "../../../outside.png", ""},
        {inRoot("level.tmx"), "..", ""},  // the root itself names no file in it
        // A name below the naming file's folder reaches nothing new.
        {(_tmp / "elsewhere/list.plist").string(), "sheet.png", (_tmp / "elsewhere/sheet.png").string()},
        // Absolute names, and the writable folder.
        {"maps/level.tmx", game + "/img/tiles.png", game + "/img/tiles.png"},
        {"maps/level.tmx", game + "/maps/../img//tiles.png", game + "/img/tiles.png"},
        {"maps/level.tmx", "/etc/passwd", ""},
        {"maps/level.tmx", game + "/../../outside.png", ""},
        {writable + "/dl/list.plist", "../dl/sheet.png", writable + "/dl/sheet.png"},
        {"maps/level.tmx", writable + "/dl/sheet.png", writable + "/dl/sheet.png"},
        {"maps/level.tmx", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.referring + " names " + c.name);
        LogCapture log;
        // Every refusal also logs a line quoting the name followed by "named in", and an accepted
        // name logs no such line; the second check holds both ways.
        EXPECT_EQ(_fu->resolveReferencedName(c.name, c.referring), c.expected);
        EXPECT_EQ(log.contains("\"" + c.name + "\" named in"), c.expected.empty());
    }
    // The search paths found the referring file: a relative name climbs from there.
    _fu->setSearchPaths({"game/maps", "game"});
    // With game/maps searched, the bare level.tmx is found there, so ../img climbs from its real
    // folder to the full path of game/img/tiles.png.
    EXPECT_EQ(_fu->resolveReferencedName("../img/tiles.png", "level.tmx"), game + "/img/tiles.png");
}

// Runs `answer` in a child process started from `folder` with a fresh
// FileUtils; gives back what the child wrote (its answers, one per line).
std::string answerFromFolder(const std::string& folder, const std::function<std::string()>& answer) {
    // The child's answers come back through a pipe. If the pipe cannot be made, the returned text
    // cannot match any expected answers.
    int fds[2];
    if (pipe(fds) != 0) {
        return "no pipe";
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The child changes folder before answer runs, so every path answer resolves is taken from
        // that folder. A failed chdir is reported as text.
        std::string text = chdir(folder.c_str()) == 0 ? answer() : "no chdir";
        size_t at = 0;
        while (at < text.size()) {
            // Loops on short writes until the whole text is sent; an error ends the loop early.
            const ssize_t n = write(fds[1], text.data() + at, text.size() - at);
            if (n <= 0) {
                break;
            }
            at += size_t(n);
        }
        close(fds[1]);
        _exit(0);
    }
    // The parent must close its own write end, or read would never see end of file after the child
    // exits.
    close(fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0) {
        text.append(buffer, size_t(n));
    }
    close(fds[0]);
    int status = 0;
    // The child's status is not examined. A child that dies early simply sends fewer lines, which
    // the line-by-line comparison then reports.
    waitpid(pid, &status, 0);
    return text;
}

// Whether a name a resource file gives is confined to the search paths and
// the writable folder is the same wherever the program was started: from
// "/", from the resource root and from an unrelated folder. Links are
// followed before the check.
TEST_F(FileUtilsTest, ReferencedNamesAreConfinedWhereverTheProgramStarts) {
    const std::string root = _root.string();
    const std::string writable = (_tmp / "writable").string();
    const std::string outside = (_tmp / "outside").string();
    const std::string elsewhere = (_tmp / "elsewhere").string();
    touch("maps/level.tmx");
    touch("fonts/sub/deep.fnt");
    touch("img/tiles.png", "tiles");
    writeFile(outside + "/secret.png", "secret");
    writeFile(elsewhere + "/secret/page.png", "page");  // only relative to the working folder
    writeFile(writable + "/saved.png", "saved");
    // link-out and linked-folder point outside the root and link-in points inside. The checks
    // require links to be followed first, so only link-in's target may load.
    fs::create_symlink(outside + "/secret.png", _root / "img/link-out.png");
    fs::create_symlink(root + "/img/tiles.png", _root / "img/link-in.png");
    fs::create_symlink(outside, _root / "linked-folder");

    struct Case {
        std::string referring;
        std::string name;
        std::string loads;  // the file's content as the name reads, or "refused"
    };
    const Case cases[] = {
        {"maps/level.tmx", "../img/tiles.png", "tiles"},
        {"fonts/sub/deep.fnt", "../../img/tiles.png", "tiles"},
        {root + "/maps/level.tmx", "../img/tiles.png", "tiles"},
        {"maps/level.tmx", "../img/link-in.png", "tiles"},
        {"maps/level.tmx", writable + "/saved.png", "saved"},
        {"fonts/sub/deep.fnt", "../../secret/page.png", "refused"},
        {"maps/level.tmx", "../etc/passwd", "refused"},  // "etc/passwd" from "/"
        {"maps/level.tmx", "../../outside/secret.png", "refused"},
        {"maps/level.tmx", outside + "/secret.png", "refused"},
        {"maps/level.tmx", "/etc/passwd", "refused"},
        {"maps/level.tmx", "../img/link-out.png", "refused"},
        {"maps/level.tmx", root + "/img/link-out.png", "refused"},
        {"maps/level.tmx", "../linked-folder/secret.png", "refused"},
        {root + "/maps/level.tmx", "../linked-folder/secret.png", "refused"},
    };
    // Runs inside the child. It sets up a fresh instance, adds the root again at the front as an
    // absolute search path, and for each case records either the loaded content, "refused", or
    // "refused silently" when the refusal logged no line.
    auto answer = [&]() {
        FileUtils::destroyInstance();
        FileUtils* files = FileUtils::getInstance();
        files->setResourceRoot(root);
        files->addSearchPath(root, true);
        files->setWritablePath(writable.c_str());
        std::string answers;
        for (const Case& c : cases) {
            LogCapture log;
            const std::string resolved = files->resolveReferencedName(c.name, c.referring);
            if (resolved.empty()) {
                answers += log.contains("\"" + c.name + "\" named in") ? "refused\n" : "refused silently\n";
            } else {
                answers += files->getStringFromFile(resolved) + "\n";
            }
        }
        return answers;
    };
    std::string expected;
    for (const Case& c : cases) {
        expected += c.loads + "\n";
    }
    // Started from "/", the root and an unrelated folder, every answer must be the same, so no
    // relative result may depend on the working folder.
    for (const std::string& folder : {std::string("/"), root, elsewhere}) {
        SCOPED_TRACE("started from " + folder);
        const std::string answers = answerFromFolder(folder, answer);
        EXPECT_EQ(answers, expected);
        // One line per case, to tell which went wrong.
        size_t at = 0;
        for (const Case& c : cases) {
            // Splits the answers one line per case, so a failure names the case. A missing line
            // reads as empty.
            const size_t end = answers.find('\n', at);
            const std::string got = end == std::string::npos ? std::string() : answers.substr(at, end - at);
            EXPECT_EQ(got, c.loads) << c.referring << " names " << c.name;
            at = end == std::string::npos ? answers.size() : end + 1;
        }
    }
}

TEST_F(FileUtilsTest, MissesAreNotCachedAndHitsAreUntilPurged) {
    // An unresolved name is not cached as a miss: a file created afterwards is found by the next
    // call, and exists and size checks follow it.
    EXPECT_EQ("late.png", _fu->fullPathForFilename("late.png"));
    EXPECT_FALSE(_fu->isFileExist("late.png"));
    EXPECT_EQ(0, _fu->getFileSize("late.png"));
    touch("late.png", "12345");
    EXPECT_EQ(inRoot("late.png"), _fu->fullPathForFilename("late.png"));
    EXPECT_TRUE(_fu->isFileExist("late.png"));
    EXPECT_EQ(5, _fu->getFileSize("late.png"));

    // A new front search path does not change a cached answer...
    touch("front/late.png");
    // A front search path added after a hit does not change it. Only purgeCachedEntries makes the
    // lookup search again and find front/late.png.
    _fu->addSearchPath(_root.string() + "/front", true);
    EXPECT_EQ(inRoot("late.png"), _fu->fullPathForFilename("late.png"));
    _fu->purgeCachedEntries();
    EXPECT_EQ(inRoot("front/late.png"), _fu->fullPathForFilename("late.png"));
    // ...and setSearchPaths drops the cache itself.
    _fu->setSearchPaths({});
    // setSearchPaths with an empty list leaves only the root, and it also drops the cached
    // front/late.png answer.
    EXPECT_EQ(inRoot("late.png"), _fu->fullPathForFilename("late.png"));
}

TEST_F(FileUtilsTest, SearchListsAreNormalised) {
    struct Case {
        std::vector<std::string> input;
        std::vector<std::string> expected;
    } pathCases[] = {
        {{"res", "src/"}, {"res/", "src/", ""}},
        {{"/abs"}, {"/abs/", ""}},
        {{"", "res"}, {"", "res/"}},
    };
    // Each path gains a trailing "/", and "" for the root is appended unless the input already
    // contains it. For example, {"res", "src/"} becomes {"res/", "src/", ""}.
    for (const Case& c : pathCases) {
        _fu->setSearchPaths(c.input);
        EXPECT_EQ(c.expected, _fu->getSearchPaths());
    }
    // The root path affects only lists set afterwards. Then relative entries gain the "root/"
    // prefix, absolute ones stay as they are, and the appended root entry itself becomes "root/".
    _fu->setSearchRootPath("root/");
    EXPECT_EQ((std::vector<std::string>{"", "res/"}), _fu->getSearchPaths());  // later additions only
    _fu->setSearchPaths({"res", "/abs"});
    EXPECT_EQ((std::vector<std::string>{"root/res/", "/abs/", "root/"}), _fu->getSearchPaths());
    // Reset so the resolution cases below see no prefix.
    _fu->setSearchRootPath(nullptr);

    Case resolutionCases[] = {
        {{"hd", ""}, {"hd/", ""}},
        {{"hd"}, {"hd/", ""}},
        {{"", "sd/"}, {"", "sd/"}},
    };
    for (const Case& c : resolutionCases) {
        // As with paths, a trailing "/" is added and "" is appended when absent.
        _fu->setSearchResolutionsOrder(c.input);
        EXPECT_EQ(c.expected, _fu->getSearchResolutionsOrder());
    }
    _fu->addSearchResolutionsOrder("ipad", true);
    _fu->addSearchResolutionsOrder("", false);
    // "ipad" goes to the front as "ipad/", and adding "" at the back appends it even though the
    // list already holds one.
    EXPECT_EQ((std::vector<std::string>{"ipad/", "", "sd/", ""}), _fu->getSearchResolutionsOrder());
}

TEST_F(FileUtilsTest, AddSearchPathLogsTheList) {
    // Pins the exact two lines one addSearchPath call logs, so any change to their format shows up
    // here.
    LogCapture log;
    _fu->addSearchPath("res");
    ASSERT_EQ(2u, log.lines.size());
    EXPECT_EQ("_searchPathArray-----------------------res\n", log.lines[0]);
    EXPECT_EQ("_searchPathArray--------res/---------------res\n", log.lines[1]);
}

TEST_F(FileUtilsTest, LookupDictionaryRenamesBeforeSearching) {
    touch("b.png");
    ValueMap dict;
    dict["a.png"] = Value("b.png");
    dict["gone.png"] = Value("nowhere.png");
    // Names are renamed through the dictionary before any search. A mapping to a missing file
    // resolves to the original name, not the mapped one.
    _fu->setFilenameLookupDictionary(dict);
    EXPECT_EQ(inRoot("b.png"), _fu->fullPathForFilename("a.png"));
    EXPECT_EQ("gone.png", _fu->fullPathForFilename("gone.png"));
    // fullPathFromRelativeFile joins the referring file's folder to the renamed name without
    // searching, so map.tmx with no folder gives the bare "b.png".
    EXPECT_EQ("dir/b.png", _fu->fullPathFromRelativeFile("a.png", "dir/map.tmx"));
    EXPECT_EQ("b.png", _fu->fullPathFromRelativeFile("a.png", "map.tmx"));
}

TEST_F(FileUtilsTest, LookupFileNeedsVersionOne) {
    touch("real.png");
    auto lookupFile = [](int version) {
        return std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                           "<key>metadata</key><dict><key>version</key><integer>") +
               std::to_string(version) +
               "</integer></dict>"
               "<key>filenames</key><dict><key>alias.png</key><string>real.png</string></dict>"
               "</dict></plist>";
    };
    touch("lookup2.plist", lookupFile(2));
    touch("lookup1.plist", lookupFile(1));
    touch("nometa.plist", "<plist><dict><key>filenames</key><dict/></dict></plist>");

    // The version-2 file, the file without metadata and the missing file all leave the dictionary
    // unset, so alias.png still resolves to itself. Only the version-1 file takes effect.
    _fu->loadFilenameLookupDictionaryFromFile("lookup2.plist");
    _fu->loadFilenameLookupDictionaryFromFile("nometa.plist");
    _fu->loadFilenameLookupDictionaryFromFile("absent.plist");
    EXPECT_EQ("alias.png", _fu->fullPathForFilename("alias.png"));
    _fu->loadFilenameLookupDictionaryFromFile("lookup1.plist");
    EXPECT_EQ(inRoot("real.png"), _fu->fullPathForFilename("alias.png"));
}

TEST_F(FileUtilsTest, DirectoriesResolveWithTheFolderAfterTheName) {
    fs::create_directories(_root / "res/maps");
    _fu->setSearchPaths({"res"});
    _fu->setSearchResolutionsOrder({"hd", ""});
    // The folder under res is found, and the hit is cached as "res/maps/".
    EXPECT_TRUE(_fu->isDirectoryExist("maps/"));
    // The hit is cached and answers file resolution of the same text too.
    EXPECT_EQ("res/maps/", _fu->fullPathForFilename("maps/"));
    EXPECT_FALSE(_fu->isDirectoryExist("nothing/"));
    // Without the trailing "/" the folder glues onto the name: res/mapshd/
    // is tried before res/maps.
    EXPECT_TRUE(_fu->isDirectoryExist("maps"));
    // Without the trailing "/", the resolution folder is glued onto the name, so res/mapshd/ is
    // tried before res/maps.
    EXPECT_EQ("res/maps", _fu->fullPathForFilename("maps"));
    fs::create_directories(_root / "res/logohd");
    fs::create_directories(_root / "res/logo");
    EXPECT_TRUE(_fu->isDirectoryExist("logo"));
    // Here logohd exists, so it wins over logo and comes back with a "/" added.
    EXPECT_EQ("res/logohd/", _fu->fullPathForFilename("logo"));
    // A full folder path is checked as given.
    EXPECT_TRUE(_fu->isDirectoryExist(_root.string()));
    EXPECT_FALSE(_fu->isDirectoryExist(inRoot("res/none")));
}

TEST_F(FileUtilsTest, ReadsWholeFiles) {
    touch("empty.txt", "");
    touch("zero.txt", std::string("ab\0cd", 5));
    touch("plain.txt", "hello");
    struct Case {
        std::string name;
        bool dataNull;
        ssize_t dataSize;
        std::string text;
        bool bufferNull;
        ssize_t bufferSize;
    } cases[] = {
        {"empty.txt", true, 0, "", false, 0},
        {"zero.txt", false, 5, "ab", false, 5},
        {"plain.txt", false, 5, "hello", false, 5},
        {"missing.txt", true, 0, "", true, 0},
        {"", true, 0, "", true, 0},
    };
    for (const Case& c : cases) {
        // Presetting size to 77 shows whether getFileData writes the size even on failure. An
        // empty file gives a null Data but a non-null buffer of size 0, and getStringFromFile
        // stops at the first zero byte, so "ab\0cd" reads as "ab".
        Data data = _fu->getDataFromFile(c.name);
        EXPECT_EQ(c.dataNull, data.isNull()) << c.name;
        EXPECT_EQ(c.dataSize, data.getSize()) << c.name;
        EXPECT_EQ(c.text, _fu->getStringFromFile(c.name)) << c.name;
        ssize_t size = 77;
        unsigned char* buffer = _fu->getFileData(c.name, "rb", &size);
        EXPECT_EQ(c.bufferNull, buffer == nullptr) << c.name;
        EXPECT_EQ(c.bufferSize, size) << c.name;
        // The buffer is released with free, so the one getFileData returns must come from a
        // malloc-compatible allocation; free(nullptr) does nothing.
        std::free(buffer);
    }
    // A folder is not a file to read.
    fs::create_directories(_root / "folder");
    // Reading a folder gives a null Data rather than its contents.
    EXPECT_TRUE(_fu->getDataFromFile(inRoot("folder")).isNull());
}

TEST_F(FileUtilsTest, PropertyListsRoundTrip) {
    ValueMap nested;
    nested["flag"] = Value(false);
    ValueMap map;
    map["int"] = Value(-42);
    map["float"] = Value(0.5f);
    map["double"] = Value(2.25);
    map["bool"] = Value(true);
    map["text"] = Value("a <b> & c");
    map["spaces"] = Value(" lead  \r\n\ttrail ");
    map["list"] = Value(ValueVector{Value(1), Value("two"), Value(ValueMapIntKey{{1, Value(1)}}), Value(3.5)});
    map["nested"] = Value(nested);
    map["intKeys"] = Value(ValueMapIntKey{{1, Value(2)}});
    map["byte"] = Value(static_cast<unsigned char>(7));
    map["none"] = Value();

    const std::string path = (_tmp / "out.plist").string();
    // Written through writeToFile, which the check at 1101 ties to the same ".kiln-" temporaries
    // AtomicFile uses.
    ASSERT_TRUE(_fu->writeToFile(map, path));
    ValueMap back = _fu->getValueMapFromFile(path);

    // 11 entries go in and 8 come back. Int-keyed maps, single bytes and empty values are dropped,
    // the int-keyed map inside the list included, so the list of 4 returns as 3.
    EXPECT_EQ(8u, back.size());
    EXPECT_EQ(Value(" lead  \r\n\ttrail "), back["spaces"]);
    EXPECT_EQ(Value(-42), back["int"]);
    EXPECT_EQ(Value(0.5), back["float"]);  // reals come back as doubles
    EXPECT_EQ(Value(2.25), back["double"]);
    EXPECT_EQ(Value(true), back["bool"]);
    EXPECT_EQ(Value("a <b> & c"), back["text"]);
    EXPECT_EQ(Value(ValueVector{Value(1), Value("two"), Value(3.5)}), back["list"]);
    EXPECT_EQ(Value(nested), back["nested"]);
    EXPECT_EQ(0u, back.count("intKeys") + back.count("byte") + back.count("none"));

    // An array root is not a dictionary, and the other way round.
    EXPECT_TRUE(_fu->getValueVectorFromFile(path).empty());
    touch("list.plist", "<plist><array><integer>1</integer><string>s</string></array></plist>");
    // A root array is read by getValueVectorFromFile and not by getValueMapFromFile, and a root
    // dictionary only the other way round.
    EXPECT_EQ((ValueVector{Value(1), Value("s")}), _fu->getValueVectorFromFile("list.plist"));
    EXPECT_TRUE(_fu->getValueMapFromFile("list.plist").empty());
}

TEST_F(FileUtilsTest, PropertyListTypeMapping) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\"><dict>"
        "<key>big</key><integer>4294967297</integer>"
        "<key>neg</key><integer>-7</integer>"
        "<key>real</key><real>1.5</real>"
        "<key>yes</key><true/>"
        "<key>blob</key><data>AAEC</data>"
        "<key>when</key><date>2020-01-01T00:00:00Z</date>"
        "<key>empty</key><string/>"
        "<key>arr</key><array><data>AA==</data><false/></array>"
        "</dict></plist>";
    ValueMap map = _fu->getValueMapFromData(text.data(), int(text.size()));
    // 4294967297 is 2^32 + 1, which keeps only its low 32 bits and becomes 1.
    EXPECT_EQ(Value(1), map["big"]);  // truncated to 32 bits
    EXPECT_EQ(Value(-7), map["neg"]);
    EXPECT_EQ(Value(1.5), map["real"]);
    EXPECT_EQ(Value(true), map["yes"]);
    EXPECT_EQ(Value(""), map["empty"]);
    EXPECT_EQ(Value(ValueVector{Value(false)}), map["arr"]);
    // data and date entries are skipped, in dictionaries and arrays alike, rather than failing the
    // whole parse.
    EXPECT_EQ(0u, map.count("blob") + map.count("when"));
}

TEST_F(FileUtilsTest, MalformedPropertyListsGiveEmptyResultsAndALogLine) {
    const std::string good =
        "<plist><dict><key>k</key><array><integer>1</integer><real>2</real></array>"
        "<key>s</key><string>v&amp;w</string></dict></plist>";
    // The good text holds exactly two keys, which bounds every mutated parse below.
    ASSERT_EQ(2u, _fu->getValueMapFromData(good.data(), int(good.size())).size());
    {
        LogCapture log;
        const std::string bad = "<plist><dict><key>k</key><string>v</dict></plist>";
        // An unclosed string makes the whole result empty, not a partial map, and logs a line
        // containing "malformed". Both file readers give empty results for the same text.
        EXPECT_TRUE(_fu->getValueMapFromData(bad.data(), int(bad.size())).empty());
        EXPECT_TRUE(log.contains("malformed"));
        touch("bad.plist", bad);
        EXPECT_TRUE(_fu->getValueMapFromFile("bad.plist").empty());
        EXPECT_TRUE(_fu->getValueVectorFromFile("bad.plist").empty());
    }
    // Every truncation and every single-byte change parses safely; the
    // buffer is copied so that a read past its end is caught by the sanitizer.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        // Copied into a vector of exactly cut bytes, so any read past the given length runs off
        // the allocation.
        std::vector<char> bytes(good.begin(), good.begin() + cut);
        ValueMap m = _fu->getValueMapFromData(bytes.data(), int(bytes.size()));
        EXPECT_LE(m.size(), 2u);
    }
    for (size_t i = 0; i < good.size(); ++i) {
        for (unsigned char flip : {0x01, 0x20, 0x80, 0xFF}) {
            std::vector<char> bytes(good.begin(), good.end());
            // Each byte in turn is flipped with four masks, and no parse may yield more than the
            // original two keys.
            bytes[i] = char(bytes[i] ^ flip);
            ValueMap m = _fu->getValueMapFromData(bytes.data(), int(bytes.size()));
            EXPECT_LE(m.size(), 2u);
        }
    }
    // A null buffer gives an empty map whatever the length.
    EXPECT_TRUE(_fu->getValueMapFromData(nullptr, 10).empty());
    // Deep nesting is refused rather than recursed into.
    std::string deep = "<plist>";
    // 5000 unclosed nested arrays must give an empty result.
    for (int i = 0; i < 5000; ++i) deep += "<array>";
    EXPECT_TRUE(_fu->getValueMapFromData(deep.data(), int(deep.size())).empty());
}

TEST_F(FileUtilsTest, WriteFailuresAreReported) {
    ValueMap map{{"k", Value(1)}};
    // A missing folder and an empty path both make writeToFile return false.
    EXPECT_FALSE(_fu->writeToFile(map, (_tmp / "no/such/folder/x.plist").string()));
    EXPECT_FALSE(_fu->writeToFile(map, ""));
    // A failed write leaves the previous file whole.
    const std::string path = (_tmp / "keep.plist").string();
    // After a good write, a failed write to a folder's name must leave keep.plist readable and no
    // temporary anywhere in the folder.
    ASSERT_TRUE(_fu->writeToFile(map, path));
    fs::create_directories(_tmp / "dir.plist");
    EXPECT_FALSE(_fu->writeToFile(map, (_tmp / "dir.plist").string()));
    EXPECT_EQ(Value(1), _fu->getValueMapFromFile(path)["k"]);
    for (const auto& entry : fs::directory_iterator(_tmp)) {
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".kiln-")) << "temporary left behind";
    }
}

TEST_F(FileUtilsTest, CreatesAndRemovesDirectories) {
    const std::string deep = (_tmp / "w/a//b/c").string();
    // Creates every missing level, and the doubled "/" is accepted. Creating an existing folder
    // again succeeds, while a file in the way makes creation fail.
    EXPECT_TRUE(_fu->createDirectory(deep));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(_fu->createDirectory(deep));  // already there
    writeFile(_tmp / "blocker", "file");
    EXPECT_FALSE(_fu->createDirectory((_tmp / "blocker/sub").string()));

    // A symbolic link inside the tree is removed, not followed.
    const fs::path outside = _tmp / "outside";
    // outside/keep.txt must survive the removal below, which shows the link inside the tree was
    // deleted as a link rather than entered.
    writeFile(outside / "keep.txt", "keep");
    writeFile(_tmp / "w/a/file.txt", "x");
    fs::create_directory_symlink(outside, _tmp / "w/a/b/link");

    const std::string tree = (_tmp / "w").string();
    // removeDirectory needs a trailing "/". Without it the call is refused and the tree stays, and
    // an absent folder also returns false.
    EXPECT_FALSE(_fu->removeDirectory(tree));  // no trailing slash: refused
    EXPECT_TRUE(fs::exists(tree));
    EXPECT_TRUE(_fu->removeDirectory(tree + "/"));
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_FALSE(_fu->removeDirectory((_tmp / "absent/").string()));
}

TEST_F(FileUtilsTest, RemovesRenamesAndSizesFiles) {
    const fs::path w = _tmp / "w";
    // Both w/a and the neighbouring file wa exist, so the second case shows which one a folder
    // without "/" reaches.
    writeFile(w / "a", "abc");
    writeFile(_tmp / "wa", "abcd");
    struct Case {
        std::string folder, from, to;
        bool ok;
        fs::path expected;
    } cases[] = {
        {(w.string() + "/"), "a", "b", true, w / "b"},
        {w.string(), "a", "b", true, _tmp / "wb"},  // plain concatenation
        {(w.string() + "/"), "missing", "c", false, {}},
        {(w.string() + "/"), "b", "../escaped", false, {}},
        {(w.string() + "/"), "../wb", "d", false, {}},
    };
    for (const Case& c : cases) {
        // The folder and names are joined by plain concatenation, so "…/w" + "a" renames _tmp/wa
        // to _tmp/wb. A ".." in either name is refused, which is why nothing named escaped
        // appears.
        EXPECT_EQ(c.ok, _fu->renameFile(c.folder, c.from, c.to)) << c.from << " -> " << c.to;
        if (c.ok) {
            EXPECT_TRUE(fs::exists(c.expected));
        }
    }
    EXPECT_FALSE(fs::exists(_tmp / "escaped"));
    // w/b holds "abc", so its size is 3. A missing full path gives -1, and removeFile succeeds
    // only while the file exists.
    EXPECT_EQ(3, _fu->getFileSize((w / "b").string()));
    EXPECT_EQ(-1, _fu->getFileSize((w / "nothing").string()));
    EXPECT_TRUE(_fu->removeFile((w / "b").string()));
    EXPECT_FALSE(_fu->removeFile((w / "b").string()));
    EXPECT_FALSE(_fu->isFileExist((w / "b").string()));
}

TEST_F(FileUtilsTest, WritablePathIsARealFolder) {
    // The writable folder comes back with a trailing "/" and exists on disk.
    EXPECT_EQ((_tmp / "writable").string() + "/", _fu->getWritablePath());
    EXPECT_TRUE(fs::is_directory(_tmp / "writable"));
    // With no writable path set, the folder falls back to "tarn/" under XDG_DATA_HOME and is
    // created there. The variable is saved and restored, so other tests see the environment
    // unchanged.
    _fu->setWritablePath(nullptr);
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string savedValue = saved ? saved : "";
    setenv("XDG_DATA_HOME", (_tmp / "data").c_str(), 1);
    const std::string path = _fu->getWritablePath();
    EXPECT_EQ((_tmp / "data/tarn/").string(), path);
    EXPECT_TRUE(fs::is_directory(path));
    if (saved) {
        setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

TEST_F(FileUtilsTest, CacheIsSafeAcrossThreads) {
    for (int i = 0; i < 8; ++i) {
        touch("t" + std::to_string(i) + ".png");
    }
    std::atomic<bool> wrong{false};
    std::atomic<bool> done{false};
    // The loader resolves and reads while the main thread keeps purging.
    std::thread loader([&] {
        for (int round = 0; round < 200; ++round) {
            for (int i = 0; i < 8; ++i) {
                const std::string name = "t" + std::to_string(i) + ".png";
                if (_fu->fullPathForFilename(name) != inRoot(name) || _fu->getDataFromFile(name).isNull()) {
                    wrong = true;
                }
            }
        }
        done = true;
    });
    while (!done) {
        _fu->purgeCachedEntries();
        // Refills the cache between purges, so inserts and purges both race with the loader's
        // lookups.
        _fu->fullPathForFilename("t0.png");
    }
    loader.join();
    EXPECT_FALSE(wrong);
}

} // namespace
} // namespace kiln
