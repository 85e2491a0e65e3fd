/*
 * Tests the skeleton JSON reader's failure paths through test::readSkeleton, which returns data or
 * null and fills a string with the reader's error text. Fatal problems such as bad JSON, missing
 * required names, unresolved references and inconsistent meshes must give null and exactly one
 * expected message. An error inside one animation must drop only that animation and still load the
 * skeleton. The last test feeds every prefix and many single-byte changes of a full document and
 * accepts only data or a non-empty error. Each table row carries a label that is streamed into
 * failure output, so a failing row names itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpineTestSupport.h"
#include "editor-support/spine/Animation.h"
#include "editor-support/spine/SkeletonData.h"
#include "editor-support/spine/SkeletonJson.h"

namespace spine {
namespace {

// One refused document: `what` labels the case in failure messages, `json` is the text handed to
// the reader, and `error` is the exact message expected back.
struct Fatal {
    const char* what;
    std::string json;
    const char* error;
};

// Each document is refused with no data and exactly its message.
template <size_t N>
void expectFatal(const Fatal (&cases)[N]) {
    for (const Fatal& c : cases) {
        std::string error;
        spSkeletonData* data = test::readSkeleton(c.json, &error);
        EXPECT_EQ(data, nullptr) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        // Disposing whatever came back frees the skeleton of a case that wrongly loads, so one bad
        // row does not leak into the rest of the run.
        spSkeletonData_dispose(data);
    }
}

TEST(SkeletonJsonErrorsTest, FatalErrorsGiveNoDataAndTheirMessage) {
    // Shared fragments: `arm` is a child of `root` and slot `s` sits on `arm`. Later rows build on
    // them, so the reader gets past bones and slots and reaches the section under test before
    // anything fails.
    const std::string bones = R"("bones":[{"name":"root"},{"name":"arm","parent":"root"}])";
    const std::string slot = R"("slots":[{"name":"s","bone":"arm"}])";
    // In "a later parent", `b` is declared after `a`, so the parent lookup fails. In the mesh
    // rows, `uvs` [0,0] gives one vertex against two in `vertices`, and triangle index 2 points
    // past two vertices. A skinned vertex lists a bone count and then index, x, y and weight per
    // bone: [1,5,...] names bone 5 of two, and [3,0,0,0,1] promises twelve floats where four
    // follow.
    const Fatal cases[] = {
        {"text that is not JSON", "{\"bones\": [}", "Invalid skeleton JSON: }"},
        {"an empty text", "", "Invalid skeleton JSON: "},
        {"no bones", "{}", "Missing required value: bones"},
        {"a bone without a name", R"({"bones":[{"x":1}]})", "Missing required value: bone name"},
        {"a later parent", R"({"bones":[{"name":"a","parent":"b"},{"name":"b"}]})", "Parent bone not found: b"},
        {"an IK bone", "{" + bones + R"(,"ik":[{"name":"k","bones":["leg"],"target":"root"}]})",
         "IK bone not found: leg"},
        {"an IK target", "{" + bones + R"(,"ik":[{"name":"k","bones":["arm"],"target":"hand"}]})",
         "Target bone not found: hand"},
        {"a slot bone", "{" + bones + R"(,"slots":[{"name":"s","bone":"hand"}]})", "Slot bone not found: hand"},
        {"an attachment type", "{" + bones + "," + slot + R"(,"skins":{"default":{"s":{"a":{"type":"sprite"}}}}})",
         "Unknown attachment type: sprite"},
        {"a skin slot", "{" + bones + "," + slot + R"(,"skins":{"default":{"t":{"a":{}}}}})", "Slot not found: t"},
        {"mesh uvs that do not match", "{" + bones + "," + slot +
                                           R"(,"skins":{"default":{"s":{"m":{"type":"mesh","vertices":[0,0,1,1],
                                           "uvs":[0,0],"triangles":[0,1,1]}}}}})",
         "Invalid mesh: m"},
        {"a mesh triangle past its vertices", "{" + bones + "," + slot +
                                                  R"(,"skins":{"default":{"s":{"m":{"type":"mesh","vertices":[0,0,1,1],
                                                  "uvs":[0,0,1,1],"triangles":[0,1,2]}}}}})",
         "Invalid mesh: m"},
        {"a weighted bone past the bones", "{" + bones + "," + slot +
                                               R"(,"skins":{"default":{"s":{"w":{"type":"skinnedmesh","uvs":[0,0],
                                               "vertices":[1,5,0,0,1],"triangles":[0,0,0]}}}}})",
         "Invalid mesh: w"},
        {"weights cut short", "{" + bones + "," + slot +
                                  R"(,"skins":{"default":{"s":{"w":{"type":"skinnedmesh","uvs":[0,0],
                                  "vertices":[3,0,0,0,1],"triangles":[0,0,0]}}}}})",
         "Invalid mesh: w"},
        {"weighted vertices and uvs that differ", "{" + bones + "," + slot +
                                                      R"(,"skins":{"default":{"s":{"w":{"type":"skinnedmesh",
                                                      "uvs":[0,0,1,1],"vertices":[1,0,0,0,1],"triangles":[0,0,0]}}}}})",
         "Invalid mesh: w"},
    };
    expectFatal(cases);
}

// The required names and lists of each section, and sections that must be
// objects: each missing one is named in the error.
TEST(SkeletonJsonErrorsTest, EachSectionNamesWhatItMisses) {
    // A single root bone is enough here, because every row fails inside the section it names.
    const std::string bones = R"("bones":[{"name":"root"}])";
    // A missing IK target or slot bone is not reported as a missing value: the lookup runs with an
    // empty name and fails as "not found: " with nothing after the colon.
    const Fatal cases[] = {
        {"an IK constraint without a name", "{" + bones + R"(,"ik":[{"bones":["root"],"target":"root"}]})",
         "Missing required value: IK constraint name"},
        {"an IK constraint without bones", "{" + bones + R"(,"ik":[{"name":"k","target":"root"}]})",
         "Missing required value: IK constraint bones"},
        {"an IK constraint without a target", "{" + bones + R"(,"ik":[{"name":"k","bones":["root"]}]})",
         "Target bone not found: "},
        {"a slot without a name", "{" + bones + R"(,"slots":[{"bone":"root"}]})", "Missing required value: slot name"},
        {"a slot without a bone", "{" + bones + R"(,"slots":[{"name":"s"}]})", "Slot bone not found: "},
        {"a bone without a name after others", R"({"bones":[{"name":"root"},{"parent":"root"}]})",
         "Missing required value: bone name"},
        {"skins as a list", "{" + bones + R"(,"skins":[]})", "Expected an object: skins"},
        {"events as a list", "{" + bones + R"(,"events":[]})", "Expected an object: events"},
    };
    expectFatal(cases);
}

TEST(SkeletonJsonErrorsTest, ErrorsAreCutAt255Characters) {
    std::string error;
    const std::string longName(400, 'x');
    EXPECT_EQ(test::readSkeleton(R"({"bones":[{"name":"a","parent":")" + longName + "\"}]}", &error), nullptr);
    // "Parent bone not found: " is 23 characters, so 255 - 23 = 232 x's remain and the whole
    // message is exactly 255 characters long.
    EXPECT_EQ(error, "Parent bone not found: " + longName.substr(0, 255 - 23));
}

TEST(SkeletonJsonErrorsTest, AnAnimationThatFailsIsLeftOutAndTheRestLoads) {
    // The head defines every name the bad animation could validly refer to: bone root, slot s,
    // attachment a in the default skin, event e and IK constraint k. It also places "first" before
    // the bad entry, and the tail places "last" after it, with a rotate key at time 1.
    const std::string head = R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root"}],
        "skins":{"default":{"s":{"a":{}}}},"events":{"e":{}},"ik":[{"name":"k","bones":["root"],"target":"root"}],
        "animations":{"first":{},"bad":)";
    const std::string tail = R"(,"last":{"bones":{"root":{"rotate":[{"time":1}]}}}}})";
    struct Case {
        const char* bad;
        const char* error;
    };
    // Timeline type names are matched with case: "Rotate" is refused. In the draw order rows, an
    // offset of 1 or -5 moves `s`, the only slot, outside a one-slot order.
    const Case cases[] = {
        {R"({"bones":{"hand":{"rotate":[]}}})", "Bone not found: hand"},
        {R"({"bones":{"root":{"Rotate":[]}}})", "Invalid timeline type for a bone: Rotate"},
        {R"({"slots":{"t":{"color":[]}}})", "Slot not found: t"},
        {R"({"slots":{"s":{"colour":[]}}})", "Invalid timeline type for a slot: colour"},
        {R"({"slots":{"s":{"color":[{"time":0}]}}})", "Missing required value: color"},
        {R"({"ffd":{"default":{"s":{"b":[]}}}})", "Attachment not found: b"},
        {R"({"ffd":{"other":{"s":{"a":[]}}}})", "Skin not found: other"},
        {R"({"ik":{"j":[]}})", "IK constraint not found: j"},
        {R"({"events":[{"time":0,"name":"f"}]})", "Event not found: f"},
        {R"({"drawOrder":[{"offsets":[{"slot":"t"}]}]})", "Slot not found: t"},
        {R"({"drawOrder":[{"offsets":[{"slot":"s","offset":1}]}]})", "Invalid draw order offset: s"},
        {R"({"drawOrder":[{"offsets":[{"slot":"s","offset":-5}]}]})", "Invalid draw order offset: s"},
    };
    for (const Case& c : cases) {
        std::string error;
        spSkeletonData* data = test::readSkeleton(head + c.bad + tail, &error);
        // ASSERT rather than EXPECT, because the checks below dereference the data.
        ASSERT_NE(data, nullptr) << c.bad << ": " << error;
        EXPECT_EQ(error, c.error) << c.bad;
        // Exactly two animations with "last" second shows that the bad one is dropped without
        // shifting the others. Duration 1 shows that reading continued past the failure.
        ASSERT_EQ(data->animationsCount, 2) << c.bad;
        EXPECT_STREQ(data->animations[0]->name, "first");
        EXPECT_STREQ(data->animations[1]->name, "last");
        EXPECT_FLOAT_EQ(data->animations[1]->duration, 1);
        EXPECT_EQ(spSkeletonData_findAnimation(data, "bad"), nullptr);
        spSkeletonData_dispose(data);
    }
}

TEST(SkeletonJsonErrorsTest, UnreadableFilesAndLoaderSkips) {
    spSkeletonJson* json = spSkeletonJson_create(nullptr);
    test::LogCapture log;
    EXPECT_EQ(spSkeletonJson_readSkeletonDataFile(json, "/nonexistent/skeleton.json"), nullptr);
    // The file read fails, so the reader parses nothing and reports the same message as the
    // empty-text row above.
    EXPECT_STREQ(json->error, "Invalid skeleton JSON: ") << "an unreadable file reads as an empty text";
    // Without an atlas every region is missing; a bounding box needs none.
    spSkeletonData* data = spSkeletonJson_readSkeletonData(
        json, R"({"bones":[{"name":"r"}],"slots":[{"name":"s","bone":"r"}],
                 "skins":{"default":{"s":{"box":{"type":"boundingbox","vertices":[0,0]}}}}})");
    ASSERT_NE(data, nullptr) << json->error;
    // The error pointer is the same object that held the previous message, so this also shows that
    // the old message does not survive a successful read.
    EXPECT_EQ(json->error, nullptr) << "a successful read clears the error";
    spSkeletonData_dispose(data);
    spSkeletonJson_dispose(json);
}

// A skeleton with every section, cut at every length and with bytes changed
// everywhere: the reader answers data or null with an error, never more.
TEST(SkeletonJsonErrorsTest, TruncatedAndCorruptedTextIsReadSafely) {
    // The document uses every section and timeline kind, so truncation and byte changes below land
    // inside each parser path in turn.
    const std::string text = R"({"skeleton":{"hash":"x"},"bones":[{"name":"root"},{"name":"b","parent":"root","x":1}],
"ik":[{"name":"k","bones":["root","b"],"target":"b"}],"slots":[{"name":"s","bone":"b","color":"ff00ff00"},
{"name":"t","bone":"root","attachment":"m"}],"skins":{"default":{"s":{"r":{"x":1}},"t":{"m":{"type":"mesh",
"uvs":[0,0,1,0,1,1],"vertices":[0,0,5,0,5,5],"triangles":[0,1,2]},"w":{"type":"skinnedmesh","uvs":[0,0],
"vertices":[2,0,1,1,0.5,1,1,1,0.5],"triangles":[0,0,0]}}}},"events":{"e":{"string":"\u00e9"}},
"animations":{"a":{"slots":{"s":{"color":[{"time":0,"color":"ffffffff","curve":[0.1,0.2,0.3,0.4]}],
"attachment":[{"time":0,"name":"r"}]}},"bones":{"b":{"rotate":[{"time":0,"angle":5},{"time":1,"angle":9}],
"translate":[{"time":0}],"scale":[{"time":1,"x":2}]}},"ik":{"k":[{"time":0,"mix":0.5}]},
"ffd":{"default":{"t":{"m":[{"time":0},{"time":1,"offset":1,"vertices":[1,2]}],"w":[{"time":0,"vertices":[1]}]}}},
"draworder":[{"time":0,"offsets":[{"slot":"t","offset":-1}]}],"events":[{"time":0.5,"name":"e"}]}}})";
    {
        // Reading the untouched text first proves that it loads, so any failure below comes from
        // the cut or the changed byte.
        std::string error;
        spSkeletonData* data = test::readSkeleton(text, &error);
        ASSERT_NE(data, nullptr) << error;
        EXPECT_EQ(error, "");
        spSkeletonData_dispose(data);
    }
    int loaded = 0;
    // Lengths stop one short of the full text, so every prefix lacks at least the final brace.
    for (size_t length = 0; length < text.size(); ++length) {
        // An exact copy of the prefix, so that a read past it is caught.
        std::string error;
        spSkeletonData* data = test::readSkeleton(text.substr(0, length), &error);
        // Either result is allowed; a null with an empty error, or a crash, would fail the run.
        EXPECT_TRUE(data || !error.empty()) << length;
        loaded += data ? 1 : 0;
        spSkeletonData_dispose(data);
    }
    EXPECT_EQ(loaded, 0) << "no prefix is a whole document";

    // The replacements end or escape strings, open or close containers, separate values, start
    // numbers, or are plain letters and spaces. With nine of them at every position, each byte is
    // tried as each kind of token.
    const char replacements[] = {'"', '\\', '{', ']', ',', '0', '-', 'x', ' '};
    for (size_t i = 0; i < text.size(); ++i) {
        for (char c : replacements) {
            std::string changed = text;
            changed[i] = c;
            std::string error;
            spSkeletonData* data = test::readSkeleton(changed, &error);
            // Some changes still leave a valid document, for example a space placed in whitespace,
            // so loaded data is as acceptable as an error here.
            EXPECT_TRUE(data || !error.empty()) << i << " " << c;
            spSkeletonData_dispose(data);
        }
    }
}

} // namespace
} // namespace spine
