// Damaged options tables of the text and container readers: every
// truncation and many byte flips of a converted table. A table that fails
// verification is refused; one that passes must be read without a crash or a
// read past the data (run under the address sanitizer).
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ContainerReaderOptions_generated.h"
#include "core/AutoreleasePool.h"
#include "editor-support/studio-files/readers/ContainerReaderRegistry.h"
#include "editor-support/studio-files/readers/NodeReaderProtocol.h"
#include "editor-support/studio-files/support/ContainerReaderFixtures.h"
#include "support/UiTestSupport.h"

namespace kiln::test {
namespace {

using kilnstudio::NodeReaderProtocol;

struct WalkKind {
    const char* reader;
    std::string xml;

    // The driver's check: the reader's own options verifier, given the table
    // the buffer's root offset names.
    bool verify(const uint8_t* data, size_t size) const {
        if (size < sizeof(flatbuffers::uoffset_t)) {
            return false;
        }
        const auto root = flatbuffers::ReadScalar<flatbuffers::uoffset_t>(data);
        if (root >= size) {
            return false;
        }
        kilnstudio::OptionsVerifier verifier = kilnstudio::containerReaderOptionsVerifier(reader);
        return verifier && verifier(data, size, reinterpret_cast<const flatbuffers::Table*>(data + root));
    }
};

const char* kCommon = R"(Name="n" ActionTag="7" Tag="3" TouchEnable="True" CallBackType="Click" CallBackName="go")";
const char* kCommonChildren = R"(<Position X="5" Y="6"/><Size X="40" Y="30"/><CColor R="9" G="8" B="7"/>)";

std::string element(const std::string& attributes, const std::string& children) {
    return std::string("<AbstractNodeData ") + kCommon + " " + attributes + ">" + kCommonChildren + children +
           "</AbstractNodeData>";
}

class ContainerOptionsWalkTest : public ContainerReaderFixture {
public:
    // Reads `bytes` from a heap block of exactly their size, so that a read
    // past the end is caught. Answers whether the table was accepted.
    bool readDamaged(NodeReaderProtocol* r, const WalkKind& kind, const std::vector<uint8_t>& bytes) {
        std::unique_ptr<uint8_t[]> block(new uint8_t[bytes.size() ? bytes.size() : 1]);
        if (!bytes.empty()) {
            std::memcpy(block.get(), bytes.data(), bytes.size());
        }
        if (!kind.verify(block.get(), bytes.size())) {
            return false;
        }
        Node* node = r->createNodeWithFlatBuffers(flatbuffers::GetRoot<flatbuffers::Table>(block.get()));
        EXPECT_NE(node, nullptr);
        return true;
    }
};

std::vector<WalkKind> walkKinds() {
    return {
        {"TextReader",
         element(R"(LabelText="Hi" FontSize="18" AreaWidth="60" AreaHeight="20" IsCustomSize="True"
                     HorizontalAlignmentType="HT_Center")",
                 R"(<FontResource Path="face.ttf"/>)")},
        {"TextAtlasReader", element(R"(LabelText="12" CharWidth="8" CharHeight="8" StartChar="0")",
                                    R"(<LabelAtlasFileImage_CNB Path="digits.png"/>)")},
        {"TextBMFontReader", element(R"(LabelText="AB")", R"(<LabelBMFontFile_CNB Path="font.fnt"/>)")},
        {"TextFieldReader",
         element(R"(PlaceHolderText="p" LabelText="t" MaxLengthEnable="True" MaxLengthText="5"
                     PasswordEnable="True" PasswordStyleText="#")",
                 "")},
        {"LayoutReader",
         element(R"(ClipAble="True" ComboBoxIndex="2" BackColorAlpha="200" Scale9Enable="True" Scale9Width="2")",
                 R"(<SingleColor R="1" G="2" B="3"/><FirstColor R="4"/><EndColor B="5"/>
                    <ColorVector ScaleX="1" ScaleY="0"/><FileData Type="Normal" Path="bg.png"/>)")},
        {"PageViewReader", element(R"(ComboBoxIndex="1")", R"(<SingleColor R="1" G="2" B="3"/>)")},
        {"ScrollViewReader",
         element(R"(ScrollDirectionType="Horizontal" IsBounceEnabled="True")",
                 R"(<InnerNodeSize Width="300" Height="200"/>)")},
        {"ListViewReader",
         element(R"(DirectionType="Vertical" HorizontalType="Align_Right" VerticalType="Align_Bottom" ItemMargin="4")",
                 R"(<InnerNodeSize Width="300" Height="200"/>)")},
    };
}

TEST_F(ContainerOptionsWalkTest, TruncatedAndFlippedTablesAreRefusedOrReadSafely) {
    for (const WalkKind& kind : walkKinds()) {
        SCOPED_TRACE(kind.reader);
        NodeReaderProtocol* r = reader(kind.reader);
        ASSERT_NE(r, nullptr);
        const std::vector<uint8_t> whole = convertXml(r, kind.xml).bytes;
        ASSERT_FALSE(whole.empty());
        ASSERT_TRUE(readDamaged(r, kind, whole));

        int refused = 0;
        for (size_t length = 0; length < whole.size(); ++length) {
            refused += readDamaged(r, kind, std::vector<uint8_t>(whole.begin(), whole.begin() + long(length))) ? 0 : 1;
        }
        // Every cut removes data that the root table reaches, except cuts
        // inside the alignment padding at the very end.
        EXPECT_GE(refused, int(whole.size()) - 3);

        refused = 0;
        for (size_t at = 0; at < whole.size(); ++at) {
            for (uint8_t mask : {uint8_t(0x80), uint8_t(0xff), uint8_t(0x01)}) {
                std::vector<uint8_t> flipped = whole;
                flipped[at] ^= mask;
                refused += readDamaged(r, kind, flipped) ? 0 : 1;
            }
        }
        // Some flips break the structure and are refused; the others (values
        // changed in place) are read.
        EXPECT_GT(refused, 0);
        EXPECT_LT(refused, int(whole.size()) * 3);
        // A walk leaves no widget behind: they are autoreleased.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

// The converter always writes the tables, strings and structs of a kind's
// table; a table without them is refused, not read with defaults.
TEST_F(ContainerOptionsWalkTest, TablesWithoutTheirAlwaysFieldsAreRefused) {
    for (const WalkKind& kind : walkKinds()) {
        SCOPED_TRACE(kind.reader);
        flatbuffers::FlatBufferBuilder empty;
        empty.Finish(flatbuffers::Offset<flatbuffers::Table>(empty.EndTable(empty.StartTable())));
        EXPECT_FALSE(kind.verify(empty.GetBufferPointer(), empty.GetSize()));

        // Only the widget options: still refused.
        flatbuffers::FlatBufferBuilder partial;
        auto widget = buildWidgetOptions(partial, {});
        const auto start = partial.StartTable();
        partial.AddOffset(4, widget);
        partial.Finish(flatbuffers::Offset<flatbuffers::Table>(partial.EndTable(start)));
        EXPECT_FALSE(kind.verify(partial.GetBufferPointer(), partial.GetSize()));
    }
    EXPECT_EQ(kilnstudio::containerReaderOptionsVerifier("ButtonReader"), nullptr);
}

} // namespace
} // namespace kiln::test
