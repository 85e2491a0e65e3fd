/*
 * Checks the reader of the old binary document format against trees built by test::toCsb. It
 * covers plain and zlib payloads, which the loader reads in place or inflates into its own buffer.
 * It also covers damaged headers, which must be refused with a log line, and every truncation and
 * single-byte flip, which must fail or read inside the data. A misaligned caller buffer is read
 * through a copy. walk renders a loaded tree as one string, so a whole tree is compared against
 * kSampleWalk in a single check.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/SpriteFixtures.h"
#include "editor-support/studio/CsbLoader.h"
#include "editor-support/studio/support/StudioDoc.h"

namespace kiln {
namespace {

using kilnstudio::CsbLoader;
using kilnstudio::stExpCsbNode;
using test::Doc;

// The tree as the loader sees it: name:kind=value, children in braces.
std::string walk(CsbLoader& loader, stExpCsbNode* node, int depth = 0) {
    // Each node prints as name:kind=value, where kind is the rapidjson type number, so both the
    // kind and the text the loader settled on are visible.
    std::string out = std::string(node->GetName(&loader)) + ":" + std::to_string(node->GetType(&loader)) +
                      "=" + node->GetValue(&loader);
    // The depth cap ends the recursion when a damaged file makes a tree whose children lead back
    // to an ancestor; the node's own text is still printed at the cap.
    if (depth > 64) {
        return out;
    }
    // Children are fetched before the count check; for plain array elements this is null, but it
    // is only indexed when the count is positive.
    stExpCsbNode* children = node->GetChildArray(&loader);
    if (node->GetChildNum() > 0) {
        out += "{";
        for (int i = 0; i < node->GetChildNum(); ++i) {
            // Siblings are separated by one space, with none before the first.
            out += (i ? " " : "") + walk(loader, &children[i], depth + 1);
        }
        out += "}";
    }
    return out;
}

// Holds one member of each kind, plus booleans and a number whose text disagrees with the declared
// kind, and unnamed and tagged array elements.
Doc sampleDoc() {
    Doc yes = Doc::boolean(true);
    Doc no = Doc::boolean(false);
    // Declared true but written with text "0"; kSampleWalk shows it reading back as kind 1 (false)
    // with value 0, so the text decides.
    Doc trueButZero = Doc::boolean(true);
    trueButZero.text = "0";
    Doc falseButOne = Doc::boolean(false);
    falseButOne.text = "1";
    Doc emptyBool = Doc::boolean(false);
    emptyBool.text = "";
    return Doc::object({
        {"name", Doc::str("hero")},
        {"scale", Doc::num(1.5)},
        {"flag", yes},
        {"off", no},
        {"pZero", trueButZero},
        {"oOne", falseButOne},
        {"nothing", Doc::null()},
        {"nullText", Doc::str("null")},
        {"nullNumber", [] { Doc d = Doc::num(0); d.text = "null"; return d; }()},
        {"list", Doc::array({Doc::str("a.png"), Doc::num(7), Doc::object({{"k", Doc::integer(1)}}, "tagged"),
                             Doc::object({{"k", Doc::integer(2)}}), Doc::array({})})},
        {"child", Doc::object({{"inner", Doc::str("x")}})},
    });
}

// For example, pZero:1=0 and oOne:2=1 come from the disagreeing booleans. nullText reads back with
// an empty value while nullNumber keeps "null". Unnamed array elements print an empty name, and an
// untagged object prints "Object".
const char* const kSampleWalk =
    "Object:3={name:5=hero scale:6=1.5 flag:2=1 off:1=0 pZero:1=0 oOne:2=1 nothing:0= nullText:5= "
    "nullNumber:6=null list:4={:5=a.png :6=7 tagged:3=tagged{k:6=1} Object:3={k:6=2} :4=} "
    "child:3={inner:5=x}}";

// Both payload forms must give exactly the same walk.
TEST(CsbLoaderTest, PlainAndCompressedPayloadsReadTheSameTree) {
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "zlib payload" : "plain payload");
        test::CsbOptions options;
        options.compressed = compressed;
        const std::string file = test::toCsb(sampleDoc(), options);
        // A copy taken before any reading, so the check after the loader is gone proves the
        // caller's bytes were left unchanged.
        const std::string pristine = file;
        {
            CsbLoader loader;
            ASSERT_TRUE(loader.ReadCsbBinBuff(file.data(), file.size()));
            stExpCsbNode* root = loader.GetRootNode();
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(walk(loader, root), kSampleWalk);

            // Plain payloads are read in place, inflated ones from the loader's own buffer.
            const char* value = root->GetChildArray(&loader)[0].GetValue(&loader);
            // Comparing the value pointer with the caller's byte range tells an in-place read from
            // one out of the loader's inflated buffer.
            const bool inCallerBuffer = value >= file.data() && value < file.data() + file.size();
            EXPECT_EQ(inCallerBuffer, !compressed);

            // A second buffer is ignored: the first tree stays.
            const std::string other = test::toCsb(Doc::object({{"other", Doc::str("y")}}));
            // The second read still answers true, yet the root pointer and tree stay those of the
            // first buffer.
            EXPECT_TRUE(loader.ReadCsbBinBuff(other.data(), other.size()));
            EXPECT_EQ(loader.GetRootNode(), root);
            EXPECT_EQ(walk(loader, loader.GetRootNode()), kSampleWalk);
        }
        // Reading (the "null" text included) never writes into the caller's data.
        EXPECT_EQ(file, pristine);
    }
}

// A plain (non-container) array element reuses its count byte for its kind, so the accessors must
// not treat that byte as a child count.
TEST(CsbLoaderTest, PlainArrayElementsHaveNoChildRecords) {
    const std::string file = test::toCsb(Doc::object({{"list", Doc::array({Doc::str("a"), Doc::num(3)})}}));
    CsbLoader loader;
    ASSERT_TRUE(loader.ReadCsbBinBuff(file.data(), file.size()));
    stExpCsbNode* list = loader.GetRootNode()->GetChildArray(&loader);
    stExpCsbNode* elements = list->GetChildArray(&loader);
    // The count byte of a plain element is its kind, not a child count.
    EXPECT_EQ(elements[0].childCount, 5);
    EXPECT_EQ(elements[0].GetChildNum(), 0);
    EXPECT_EQ(elements[0].GetChildArray(&loader), nullptr);
    // Kind 6 is rapidjson::kNumberType, read for the element holding 3.
    EXPECT_EQ(elements[1].GetType(&loader), rapidjson::kNumberType);
}

// A document whose header or records are damaged one way.
struct Damage {
    const char* name;
    void (*apply)(std::string& file);
};

TEST(CsbLoaderTest, DamagedDocumentsAreRefusedWithALogLine) {
    using namespace test::csb;
    // The offsets come from test::csb; each case makes one region, count or terminator point
    // outside the data or break its layout.
    const Damage cases[] = {
        {"shorter than the header", [](std::string& f) { f.resize(40); }},
        {"compressed size past the data", [](std::string& f) { writeU32(f, kCompressedSize, 1u << 20); }},
        {"node region past the payload",
         [](std::string& f) { writeU32(f, kNodeRegion, uint32_t(f.size())); }},
        {"node region misaligned", [](std::string& f) { writeU32(f, kNodeRegion, readU32(f, kNodeRegion) + 2); }},
        {"string pool past the payload", [](std::string& f) { writeU32(f, kStringRegion, 0x7fffffff); }},
        {"key region past the payload", [](std::string& f) { writeU32(f, kKeyRegion, 0x7ffffff0); }},
        {"children pointing back at the root",
         [](std::string& f) {
             // The root's children start at the root itself: an endless tree.
             const size_t root = kHeaderSize + readU32(f, kNodeRegion);
             // Zeroing the root's child offset makes its child array start at the root record
             // itself.
             writeU32(f, root + 12, 0);
         }},
        {"root child count past the records",
         [](std::string& f) { f[kHeaderSize + readU32(f, kNodeRegion) + 4] = char(250); }},
        {"unterminated string pool", [](std::string& f) { f.back() = 'x'; }},
    };
    const std::string good = test::toCsb(sampleDoc());
    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.name);
        // A fresh copy per case keeps one damage from carrying into the next.
        std::string file = good;
        damage.apply(file);
        // The capture is made before the loader so every log line the refused read writes lands in
        // it.
        test::LogCapture logs;
        CsbLoader loader;
        EXPECT_FALSE(loader.ReadCsbBinBuff(file.data(), file.size()));
        // After a refusal no partial tree may be left behind.
        EXPECT_EQ(loader.GetRootNode(), nullptr);
        EXPECT_TRUE(logs.contains("CsbLoader")) << damage.name;
    }
}

// Damages either the zlib stream or the declared sizes around it; inflation failing must turn into
// a false result and a log line, never an accepted tree.
TEST(CsbLoaderTest, FailedInflationIsReportedNotTakenAsSuccess) {
    using namespace test::csb;
    test::CsbOptions zlib;
    zlib.compressed = true;
    const std::string good = test::toCsb(sampleDoc(), zlib);
    const Damage cases[] = {
        {"corrupt stream", [](std::string& f) { f[kHeaderSize + 2] ^= 0x55; f[kHeaderSize + 5] ^= 0x55; }},
        {"stream cut short",
         [](std::string& f) { writeU32(f, kCompressedSize, readU32(f, kCompressedSize) / 2); }},
        {"payload size larger than the stream", [](std::string& f) { writeU32(f, kPayloadSize, readU32(f, kPayloadSize) + 16); }},
        {"payload size smaller than the stream", [](std::string& f) { writeU32(f, kPayloadSize, readU32(f, kPayloadSize) - 16); }},
        {"payload size beyond the cap", [](std::string& f) { writeU32(f, kPayloadSize, 0xfffffff0u); }},
        {"payload size zero", [](std::string& f) { writeU32(f, kPayloadSize, 0); }},
    };
    // Each case starts again from the same good compressed file.
    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.name);
        std::string file = good;
        damage.apply(file);
        test::LogCapture logs;
        CsbLoader loader;
        EXPECT_FALSE(loader.ReadCsbBinBuff(file.data(), file.size()));
        EXPECT_TRUE(logs.contains("CsbLoader"));
    }
}

// Every cut and every flipped byte either fails cleanly or gives a tree
// whose every node reads inside the data (the sanitizers watch the reads).
TEST(CsbLoaderTest, TruncationAndByteFlipWalks) {
    // Runs both payload forms so in-place reads and inflated reads are each exercised.
    for (bool compressed : {false, true}) {
        test::CsbOptions options;
        options.compressed = compressed;
        const std::string good = test::toCsb(sampleDoc(), options);
        // Every prefix from zero bytes up to one short of the whole file is tried.
        for (size_t cut = 0; cut < good.size(); ++cut) {
            const std::string file = good.substr(0, cut);
            // A heap copy of exactly the cut length, so a read past it is caught.
            std::vector<char> bytes(file.begin(), file.end());
            CsbLoader loader;
            // Only an accepted prefix is walked; a refused one needs no further check here.
            if (loader.ReadCsbBinBuff(bytes.data(), bytes.size())) {
                walk(loader, loader.GetRootNode());
            }
        }
        // Counts the flips the loader still accepts.
        size_t accepted = 0;
        for (size_t at = 0; at < good.size(); ++at) {
            std::vector<char> bytes(good.begin(), good.end());
            // XOR with 0xff inverts all eight bits of the one chosen byte.
            bytes[at] = char(bytes[at] ^ 0xff);
            CsbLoader loader;
            if (loader.ReadCsbBinBuff(bytes.data(), bytes.size())) {
                ++accepted;
                walk(loader, loader.GetRootNode());
            }
        }
        // Flips in texts and padding still read; the walk above proves they read safely.
        EXPECT_GT(accepted, 0u);
    }
}

// The document starts one byte into the storage, so its data sits at an odd address.
TEST(CsbLoaderTest, MisalignedCallerBufferIsReadThroughACopy) {
    const std::string good = test::toCsb(sampleDoc());
    std::vector<char> storage(good.size() + 1);
    std::memcpy(storage.data() + 1, good.data(), good.size());
    CsbLoader loader;
    // The loader must accept it and give the same tree as an aligned buffer.
    ASSERT_TRUE(loader.ReadCsbBinBuff(storage.data() + 1, good.size()));
    EXPECT_EQ(walk(loader, loader.GetRootNode()), kSampleWalk);
}

} // namespace
} // namespace kiln
