// The panel, scroll, page and list view readers on the binary node format:
// editor XML to options tables and options tables to widgets (one table of
// cases each, and a row table of the list view's texts), the page view's
// bytes, and a converted panel drawn.
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "ContainerReaderOptions_generated.h"
#include "editor-support/studio-files/readers/NodeReaderProtocol.h"
#include "editor-support/studio-files/support/ContainerReaderFixtures.h"
#include "support/UiTestSupport.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"

namespace kiln::test {
namespace {

using kilnstudio::NodeReaderProtocol;
using ui::Layout;
using ui::ListView;
using ui::ScrollView;
using Direction = ui::ScrollView::Direction;

// The alpha byte must be 255 whatever the XML gave, and r, g, b must match. ASSERT_NE here returns
// only from this helper, so the caller's later checks still run.
void expectColor(const flatbuffers::Color* color, int r, int g, int b) {
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->a(), 255);
    EXPECT_EQ(color->r(), r);
    EXPECT_EQ(color->g(), g);
    EXPECT_EQ(color->b(), b);
}

// One conversion case. The reader is looked up by name through the fixture, simulator is passed to
// convertXml, and check receives both the bytes and the texture list.
struct XmlCase {
    const char* name;
    const char* reader;
    bool simulator;
    std::string xml;
    std::function<void(const ConvertedOptions&)> check;
};

// One apply case. build writes the options table into the builder and returns its offset for
// applyTable to use.
struct TableCase {
    const char* name;
    const char* reader;
    std::function<flatbuffers::uoffset_t(flatbuffers::FlatBufferBuilder&)> build;
    std::function<void(Node*)> check;
    // When set, the table is applied to this widget instead of a created one.
    std::function<Node*()> make = nullptr;
};

using ContainerReadersFlatBuffersTest = ContainerReaderFixture;

// Holds several values that are out of range. BackColorAlpha 300 stores 44, and SingleColor B 259
// stores 3. Its A of 9 is dropped because the stored alpha is always 255. With Scale9Enable on,
// Size 80x60 also becomes the nine-slice size. Both the panel and page view tests convert this
// text.
const char* kPanelValues = R"(<AbstractNodeData Name="p" ClipAble="True" ComboBoxIndex="2" BackColorAlpha="300"
      Scale9Enable="True" Scale9OriginX="1.5" Scale9OriginY="2" Scale9Width="3" Scale9Height="4">
    <Size X="80" Y="60" />
    <SingleColor A="9" R="1" G="2" B="259" />
    <FirstColor R="4" G="5" B="6" />
    <EndColor R="7" G="8" B="9" />
    <ColorVector ScaleX="0.5" ScaleY="-1" />
    <FileData Type="PlistSubImage" Path="bg.png" Plist="sheet.plist" />
  </AbstractNodeData>)";

TEST_F(ContainerReadersFlatBuffersTest, EditorXmlBecomesEachContainersOptionsTable) {
    const std::vector<XmlCase> cases = {
        {"panel defaults", "LayoutReader", false, R"(<AbstractNodeData ctype="PanelObjectData"/>)",
         [](const ConvertedOptions& c) {
             // Null means the bytes did not verify as the expected table, so it is checked before
             // any field is read.
             auto* o = verifiedRoot<flatbuffers::PanelOptions>(c.bytes);
             ASSERT_NE(o, nullptr);
             ASSERT_NE(o->widgetOptions(), nullptr);
             EXPECT_FALSE(o->clipEnabled());
             expectColor(o->bgColor(), 0, 0, 0);
             expectColor(o->bgStartColor(), 0, 0, 0);
             expectColor(o->bgEndColor(), 0, 0, 0);
             EXPECT_EQ(o->colorType(), 0);
             // The opacity reads 255 but is absent from the table, since 255 is the schema
             // default.
             EXPECT_EQ(o->bgColorOpacity(), 255);
             EXPECT_FALSE(stored(o, flatbuffers::PanelOptions::VT_BGCOLOROPACITY));
             ASSERT_NE(o->colorVector(), nullptr);
             // The colour vector is written even with no ColorVector element, defaulting to (0,
             // -0.5).
             EXPECT_EQ(o->colorVector()->y(), -0.5f);
             ASSERT_NE(o->capInsets(), nullptr);
             EXPECT_EQ(o->capInsets()->width(), 0);
             ASSERT_NE(o->scale9Size(), nullptr);
             EXPECT_FALSE(o->backGroundScale9Enabled());
             ASSERT_NE(o->backGroundImageData(), nullptr);
             // The background image data is always present, with an empty path and resource type
             // 0. Nothing is added to the texture list.
             EXPECT_EQ(str(o->backGroundImageData()->path()), "");
             EXPECT_EQ(o->backGroundImageData()->resourceType(), 0);
             EXPECT_TRUE(c.textures.empty());
         }},
        {"panel values", "LayoutReader", false, kPanelValues,
         [](const ConvertedOptions& c) {
             auto* o = verifiedRoot<flatbuffers::PanelOptions>(c.bytes);
             ASSERT_NE(o, nullptr);
             EXPECT_TRUE(o->clipEnabled());
             // ComboBoxIndex gives the colour type directly, so 2 stores 2.
             EXPECT_EQ(o->colorType(), 2);
             // BackColorAlpha keeps its low byte: 300 gives 44.
             EXPECT_EQ(o->bgColorOpacity(), 44);
             EXPECT_TRUE(o->backGroundScale9Enabled());
             // Cap insets come from Scale9OriginX, Scale9OriginY, Scale9Width and Scale9Height,
             // here 1.5, 2, 3 and 4.
             EXPECT_EQ(o->capInsets()->x(), 1.5f);
             EXPECT_EQ(o->capInsets()->height(), 4);
             // In nine-slice mode the Size element's 80x60 is copied into scale9Size.
             EXPECT_EQ(o->scale9Size()->width(), 80);
             EXPECT_EQ(o->scale9Size()->height(), 60);
             // The alpha byte is always 255.
             expectColor(o->bgColor(), 1, 2, 3);
             expectColor(o->bgStartColor(), 4, 5, 6);
             expectColor(o->bgEndColor(), 7, 8, 9);
             EXPECT_EQ(o->colorVector()->x(), 0.5f);
             EXPECT_EQ(o->colorVector()->y(), -1);
             EXPECT_EQ(str(o->backGroundImageData()->path()), "bg.png");
             EXPECT_EQ(str(o->backGroundImageData()->plistFile()), "sheet.plist");
             // PlistSubImage stores resource type 1, and its plist is added to the texture list.
             EXPECT_EQ(o->backGroundImageData()->resourceType(), 1);
             EXPECT_EQ(c.textures, std::vector<std::string>{"sheet.plist"});
             // The common properties went into the widget options.
             EXPECT_EQ(str(o->widgetOptions()->name()), "p");
             EXPECT_EQ(o->widgetOptions()->size()->width(), 80);
         }},
        {"panel: a size without nine-slice mode is no nine-slice size; sheets listed per element",
         "LayoutReader", false,
         R"(<AbstractNodeData Scale9Enable="False"><Size X="80" Y="60" />
              <FileData Type="PlistSubImage" Path="a.png" Plist="sheet.plist" />
              <FileData Type="MarkedSubImage" Path="b.png" Plist="sheet.plist" /></AbstractNodeData>)",
         [](const ConvertedOptions& c) {
             auto* o = verifiedRoot<flatbuffers::PanelOptions>(c.bytes);
             ASSERT_NE(o, nullptr);
             // With Scale9Enable False, scale9Size stays 0 even though a Size is given. The last
             // FileData wins for the path (b.png). Every sub-image element still appends its
             // plist, so the sheet appears twice.
             EXPECT_EQ(o->scale9Size()->width(), 0);
             EXPECT_EQ(str(o->backGroundImageData()->path()), "b.png");
             EXPECT_EQ(c.textures, (std::vector<std::string>{"sheet.plist", "sheet.plist"}));
         }},
        {"panel in simulator mode: a marked sub-image is a file", "LayoutReader", true,
         R"(<AbstractNodeData><FileData Type="MarkedSubImage" Path="b.png" Plist="sheet.plist" /></AbstractNodeData>)",
         [](const ConvertedOptions& c) {
             auto* o = verifiedRoot<flatbuffers::PanelOptions>(c.bytes);
             ASSERT_NE(o, nullptr);
             // In simulator mode a MarkedSubImage is stored as resource type 0, and its plist is
             // not listed.
             EXPECT_EQ(o->backGroundImageData()->resourceType(), 0);
             EXPECT_TRUE(c.textures.empty());
         }},
        {"scroll view defaults", "ScrollViewReader", false, R"(<AbstractNodeData/>)",
         [](const ConvertedOptions& c) {
             auto* o = verifiedRoot<flatbuffers::ScrollViewOptions>(c.bytes);
             ASSERT_NE(o, nullptr);
             ASSERT_NE(o->innerSize(), nullptr);
             // With no InnerNodeSize element, the inner size defaults to 200 wide and 300 high.
             EXPECT_EQ(o->innerSize()->width(), 200);
             EXPECT_EQ(o->innerSize()->height(), 300);
             EXPECT_EQ(o->direction(), 0);
             EXPECT_FALSE(o->bounceEnabled());
             expectColor(o->bgColor(), 0, 0, 0);
         }},
        {"scroll view values", "ScrollViewReader", false,
         R"(<AbstractNodeData ScrollDirectionType="Vertical_Horizontal" IsBounceEnabled="True" ClipAble="True">
              <InnerNodeSize Width="640" Height="480.5" /></AbstractNodeData>)",
         [](const ConvertedOptions& c) {
             auto* o = verifiedRoot<flatbuffers::ScrollViewOptions>(c.bytes);
             ASSERT_NE(o, nullptr);
             // "Vertical_Horizontal" maps to direction 3.
             EXPECT_EQ(o->direction(), 3);
             EXPECT_TRUE(o->bounceEnabled());
             EXPECT_TRUE(o->clipEnabled());
             EXPECT_EQ(o->innerSize()->width(), 640);
             EXPECT_EQ(o->innerSize()->height(), 480.5f);
         }},
        {"scroll view: an unknown direction text stays 0", "ScrollViewReader", false,
         R"(<AbstractNodeData ScrollDirectionType="Diagonal"/>)",
         [](const ConvertedOptions& c) {
             auto* o = verifiedRoot<flatbuffers::ScrollViewOptions>(c.bytes);
             ASSERT_NE(o, nullptr);
             // A direction text it does not recognise leaves the value at 0.
             EXPECT_EQ(o->direction(), 0);
         }},
        {"list view defaults", "ListViewReader", false, R"(<AbstractNodeData/>)",
         [](const ConvertedOptions& c) {
             auto* o = verifiedRoot<flatbuffers::ListViewOptions>(c.bytes);
             ASSERT_NE(o, nullptr);
             // The list's three strings are written even when empty. The inner height default of
             // 300 is the scroll view's.
             EXPECT_EQ(str(o->directionType()), "");
             EXPECT_EQ(str(o->horizontalType()), "");
             EXPECT_EQ(str(o->verticalType()), "");
             EXPECT_EQ(o->itemMargin(), 0);
             EXPECT_EQ(o->innerSize()->height(), 300);
         }},
        {"list view values", "ListViewReader", false,
         R"(<AbstractNodeData DirectionType="Vertical" HorizontalType="Align_Right" VerticalType="Align_Bottom"
               ItemMargin="7.9" ScrollDirectionType="Horizontal" IsBounceEnabled="True">
              <InnerNodeSize Width="10" Height="20" /></AbstractNodeData>)",
         [](const ConvertedOptions& c) {
             auto* o = verifiedRoot<flatbuffers::ListViewOptions>(c.bytes);
             ASSERT_NE(o, nullptr);
             EXPECT_EQ(str(o->directionType()), "Vertical");
             EXPECT_EQ(str(o->horizontalType()), "Align_Right");
             EXPECT_EQ(str(o->verticalType()), "Align_Bottom");
             // ItemMargin is truncated to an integer: 7.9 gives 7.
             EXPECT_EQ(o->itemMargin(), 7);
             // The list's own direction texts decide; its scroll direction is never stored.
             EXPECT_FALSE(stored(o, flatbuffers::ListViewOptions::VT_DIRECTION));
             EXPECT_TRUE(o->bounceEnabled());
             EXPECT_EQ(o->innerSize()->width(), 10);
         }},
    };
    for (const XmlCase& c : cases) {
        SCOPED_TRACE(c.name);
        NodeReaderProtocol* r = reader(c.reader);
        ASSERT_NE(r, nullptr);
        // The simulator flag changes how marked sub-images are stored.
        ConvertedOptions converted = convertXml(r, c.xml, c.simulator);
        ASSERT_FALSE(converted.bytes.empty());
        c.check(converted);
    }
}

TEST_F(ContainerReadersFlatBuffersTest, APageViewWritesAndReadsAPanelsTable) {
    const ConvertedOptions panel = convertXml(reader("LayoutReader"), kPanelValues);
    const ConvertedOptions page = convertXml(reader("PageViewReader"), kPanelValues);
    ASSERT_FALSE(panel.bytes.empty());
    // The page view writes byte for byte what the panel writes, texture list included.
    EXPECT_EQ(panel.bytes, page.bytes);
    EXPECT_EQ(panel.textures, page.textures);

    Node* fromPanel = reader("LayoutReader")->createNodeWithFlatBuffers(
        flatbuffers::GetRoot<flatbuffers::Table>(panel.bytes.data()));
    Node* fromPage = reader("PageViewReader")->createNodeWithFlatBuffers(
        flatbuffers::GetRoot<flatbuffers::Table>(page.bytes.data()));
    // The page reader builds a PageView from the panel's table, and its Layout properties match
    // the panel's.
    ASSERT_NE(dynamic_cast<ui::PageView*>(fromPage), nullptr);
    auto* a = dynamic_cast<Layout*>(fromPanel);
    auto* b = dynamic_cast<Layout*>(fromPage);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getBackGroundColor(), b->getBackGroundColor());
    EXPECT_EQ(a->getBackGroundColorType(), b->getBackGroundColorType());
    EXPECT_EQ(a->getBackGroundImageCapInsets(), b->getBackGroundImageCapInsets());
    EXPECT_EQ(a->getContentSize(), b->getContentSize());
    EXPECT_EQ(a->isClippingEnabled(), b->isClippingEnabled());
}

// The struct fields every container table carries, at the converter's
// defaults unless a case sets them.
struct PanelStructs {
    // Mirrors the converter's defaults: opaque black colours (alpha first) and a colour vector of
    // (0, -0.5), as in the "panel defaults" case.
    flatbuffers::Color bg{255, 0, 0, 0};
    flatbuffers::Color start{255, 0, 0, 0};
    flatbuffers::Color end{255, 0, 0, 0};
    flatbuffers::ColorVector vector{0, -0.5f};
    flatbuffers::CapInsets insets{0, 0, 0, 0};
    flatbuffers::FlatSize nineSize{0, 0};
};

// The fields of a container's table that the cases set: the panel's, then
// the scroll view's, then the list view's (each kind writes the fields it
// has). The list's strings are always written; scalars left alone keep the
// schema default and so are not stored.
struct ContainerTable {
    WidgetSpec widget;
    std::string image; // the background's path, a file of its own; none when empty
    PanelStructs structs;
    bool clipEnabled = false;
    int colorType = 0;
    // 255 is the schema default, so a case that leaves this alone writes nothing for it.
    uint8_t bgColorOpacity = 255;
    bool backGroundScale9Enabled = false;
    // This default of (0, 0) is not the converter's 200x300. Scroll and list cases set the inner
    // size explicitly.
    flatbuffers::FlatSize innerSize{0, 0};
    int direction = 0;
    bool bounceEnabled = false;
    std::string directionType, horizontalType, verticalType;
    int itemMargin = 0;
};

// One builder serves all four kinds of options table. The compile-time flags decide which add_
// calls exist: only scroll and list builders have the inner size, direction and bounce fields, and
// only the list builder has the strings. A list counts as a scroll kind.
template <typename OptionsBuilder>
flatbuffers::uoffset_t buildContainer(flatbuffers::FlatBufferBuilder& b, const ContainerTable& t) {
    constexpr bool list = std::is_same_v<OptionsBuilder, flatbuffers::ListViewOptionsBuilder>;
    constexpr bool scroll = list || std::is_same_v<OptionsBuilder, flatbuffers::ScrollViewOptionsBuilder>;
    // Every child object (widget options, resource, strings) is created before OptionsBuilder
    // starts the table. FlatBuffers does not allow creating objects while a table is being built.
    auto w = buildWidgetOptions(b, t.widget);
    auto resource = buildResource(b, t.image, 0);
    flatbuffers::Offset<flatbuffers::String> directionType, horizontalType, verticalType;
    // The strings are created only for the list. For other kinds the offsets stay unset and
    // unused.
    if constexpr (list) {
        directionType = b.CreateString(t.directionType);
        horizontalType = b.CreateString(t.horizontalType);
        verticalType = b.CreateString(t.verticalType);
    }
    OptionsBuilder o(b);
    o.add_widgetOptions(w);
    o.add_backGroundImageData(resource);
    o.add_bgColor(&t.structs.bg);
    o.add_bgStartColor(&t.structs.start);
    o.add_bgEndColor(&t.structs.end);
    o.add_colorVector(&t.structs.vector);
    o.add_capInsets(&t.structs.insets);
    o.add_scale9Size(&t.structs.nineSize);
    // Generated scalar add_ calls skip values equal to the schema default. So a case that keeps
    // clipEnabled false or opacity 255 stores nothing for them.
    o.add_clipEnabled(t.clipEnabled);
    o.add_colorType(t.colorType);
    o.add_bgColorOpacity(t.bgColorOpacity);
    o.add_backGroundScale9Enabled(t.backGroundScale9Enabled);
    if constexpr (scroll) {
        o.add_innerSize(&t.innerSize);
        o.add_direction(t.direction);
        o.add_bounceEnabled(t.bounceEnabled);
    }
    if constexpr (list) {
        o.add_directionType(directionType);
        o.add_horizontalType(horizontalType);
        o.add_verticalType(verticalType);
        o.add_itemMargin(t.itemMargin);
    }
    // Returns the raw offset of the finished options table, which is not yet a finished buffer.
    return o.Finish().o;
}

// A table of the kind `OptionsBuilder` writes, with the fields `set` gives it.
template <typename OptionsBuilder>
std::function<flatbuffers::uoffset_t(flatbuffers::FlatBufferBuilder&)> tableOf(
    std::function<void(ContainerTable&)> set) {
    // Each call starts from a default ContainerTable and lets set change only the fields a case
    // needs.
    return [set](flatbuffers::FlatBufferBuilder& b) {
        ContainerTable table;
        set(table);
        return buildContainer<OptionsBuilder>(b, table);
    };
}

TEST_F(ContainerReadersFlatBuffersTest, OptionsTablesGiveEachContainerItsProperties) {
    // A real 16x8 PNG, so a panel can load its background from a file path.
    const std::string image = folder.file("bg.png");
    writeSolidPng(image, 16, 8, Color4B(1, 2, 3, 255));
    // Color arguments are alpha first, then r, g, b.
    const flatbuffers::Color red(255, 200, 0, 0);
    const flatbuffers::Color green(255, 0, 200, 0);
    const flatbuffers::Color blue(255, 0, 0, 200);
    const flatbuffers::ColorVector vector(1, 0);
    const flatbuffers::CapInsets insets(2, 2, 4, 4);
    const flatbuffers::FlatSize nineSize(120, 70);

    const std::vector<TableCase> cases = {
        {"nine-slice panel takes its nine-slice size", "LayoutReader",
         tableOf<flatbuffers::PanelOptionsBuilder>([&](ContainerTable& t) {
             // WidgetSpec takes the name, then width and height, as the plain panel case shows
             // with Size(30, 20).
             t.widget = {"p", 10, 10};
             t.widget.ignoreSize = true;
             t.widget.r = 9;
             t.widget.alpha = 100;
             t.image = image;
             t.clipEnabled = true;
             // Assigned in member order: bg, start, end, vector, insets, nineSize.
             t.structs = {red, green, blue, vector, insets, nineSize};
             t.colorType = 2;
             t.bgColorOpacity = 90;
             t.backGroundScale9Enabled = true;
         }),
         [image](Node* n) {
             // This case's make supplies a PanelProbe, so the table is applied to it and imageFile
             // can report the path used.
             auto* l = dynamic_cast<PanelProbe*>(n);
             ASSERT_NE(l, nullptr);
             EXPECT_TRUE(l->isClippingEnabled());
             EXPECT_EQ(l->getBackGroundColor(), Color3B(200, 0, 0));
             EXPECT_EQ(l->getBackGroundStartColor(), Color3B(0, 200, 0));
             EXPECT_EQ(l->getBackGroundEndColor(), Color3B(0, 0, 200));
             EXPECT_EQ(l->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT);
             EXPECT_EQ(l->getBackGroundColorOpacity(), 90);
             EXPECT_EQ(l->getBackGroundColorVector(), Vec2(1, 0));
             // Paths of the binary format are used as stored.
             EXPECT_EQ(l->imageFile(), image);
             EXPECT_EQ(l->getBackGroundImageCapInsets(), Rect(2, 2, 4, 4));
             // The nine-slice size of 120x70 wins over the widget's 10x10 because nine-slice mode
             // is on.
             EXPECT_EQ(l->getContentSize(), Size(120, 70));
             // Only r was set to 9; g and b keep 255 from the widget defaults.
             EXPECT_EQ(l->getColor(), Color3B(9, 255, 255));
             EXPECT_EQ(l->getOpacity(), 100);
             EXPECT_EQ(l->getName(), "p");
         },
         [] { return PanelProbe::create(); }},
        {"plain panel takes the widget options' size", "LayoutReader",
         tableOf<flatbuffers::PanelOptionsBuilder>([&](ContainerTable& t) {
             t.widget = {"p", 30, 20};
             t.structs.nineSize = nineSize;
             // 5 is not a known colour type.
             t.colorType = 5;
         }),
         [](Node* n) {
             auto* l = dynamic_cast<Layout*>(n);
             ASSERT_NE(l, nullptr);
             // Without nine-slice mode, the widget's 30x20 is used and the 120x70 nine-slice size
             // is ignored.
             EXPECT_EQ(l->getContentSize(), Size(30, 20));
             EXPECT_EQ(l->getBackGroundColorOpacity(), 255);
             // An unknown colour type is not applied.
             EXPECT_EQ(l->getBackGroundColorType(), Layout::BackGroundColorType::NONE);
             // With an empty image path no texture is loaded, so the texture size stays zero.
             EXPECT_EQ(l->getBackGroundImageTextureSize(), Size::ZERO);
         }},
        {"page view", "PageViewReader",
         tableOf<flatbuffers::PageViewOptionsBuilder>([&](ContainerTable& t) {
             t.widget = {"pages", 50, 40};
             t.structs.bg = green;
             // Colour type 1 uses the single background colour, here green.
             t.colorType = 1;
         }),
         [](Node* n) {
             auto* l = dynamic_cast<ui::PageView*>(n);
             ASSERT_NE(l, nullptr);
             EXPECT_EQ(l->getBackGroundColor(), Color3B(0, 200, 0));
             EXPECT_EQ(l->getContentSize(), Size(50, 40));
         }},
        {"scroll view", "ScrollViewReader",
         tableOf<flatbuffers::ScrollViewOptionsBuilder>([](ContainerTable& t) {
             t.widget = {"s", 100, 100};
             t.innerSize = flatbuffers::FlatSize(300, 500);
             // Direction 2 maps to HORIZONTAL.
             t.direction = 2;
             t.bounceEnabled = true;
         }),
         [](Node* n) {
             auto* view = dynamic_cast<ScrollView*>(n);
             ASSERT_NE(view, nullptr);
             EXPECT_EQ(view->getInnerContainerSize(), Size(300, 500));
             EXPECT_EQ(view->getDirection(), Direction::HORIZONTAL);
             EXPECT_TRUE(view->isBounceEnabled());
             // The content size comes from the widget options, separately from the inner
             // container's 300x500.
             EXPECT_EQ(view->getContentSize(), Size(100, 100));
         }},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without make, the reader creates the widget itself.
        Node* node = applyTable(c.reader, c.build, c.make ? c.make() : nullptr);
        ASSERT_NE(node, nullptr);
        c.check(node);
    }
}

// A list view's direction and gravity come from its texts: an empty
// direction is horizontal, a direction text it does not know sets neither,
// and a gravity text it does not know keeps the list's own.
TEST_F(ContainerReadersFlatBuffersTest, ListViewTextsGiveItsDirectionAndGravity) {
    struct Row {
        const char* name;
        const char* directionType;
        const char* horizontalType;
        const char* verticalType;
        int itemMargin;
        Direction direction;
        ListView::Gravity gravity;
    };
    // First row: an empty direction gives HORIZONTAL, and Align_Middle is not a known gravity, so
    // the list's CENTER_VERTICAL stays. Second row: "Horizontal" is not a known direction text, so
    // both direction and gravity keep their starting values.
    const Row rows[] = {
        {"empty direction is horizontal; unknown gravity kept", "", "", "Align_Middle", 6, Direction::HORIZONTAL,
         ListView::Gravity::CENTER_VERTICAL},
        {"an unknown direction text sets neither direction nor gravity", "Horizontal", "Align_Bottom", "Align_Bottom",
         0, Direction::VERTICAL, ListView::Gravity::CENTER_VERTICAL},
        {"vertical with centred items", "Vertical", "Align_HorizontalCenter", "Align_HorizontalCenter", 0,
         Direction::VERTICAL, ListView::Gravity::CENTER_HORIZONTAL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto build = tableOf<flatbuffers::ListViewOptionsBuilder>([&row](ContainerTable& t) {
            t.widget = {"l", 100, 100};
            t.innerSize = flatbuffers::FlatSize(100, 300);
            t.directionType = row.directionType;
            t.horizontalType = row.horizontalType;
            t.verticalType = row.verticalType;
            t.itemMargin = row.itemMargin;
        });
        // The list is created by the reader, so the expected direction and gravity also cover its
        // starting state.
        auto* list = dynamic_cast<ListView*>(applyTable("ListViewReader", build));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->getDirection(), row.direction);
        EXPECT_EQ(list->getGravity(), row.gravity);
        // The item margin is applied as given, for example 6 in the first row.
        EXPECT_EQ(list->getItemsMargin(), row.itemMargin);
    }
}

TEST_F(ContainerReadersFlatBuffersTest, AConvertedPanelDrawsItsBackground) {
    const ConvertedOptions converted = convertXml(reader("LayoutReader"), R"(
        <AbstractNodeData Name="bg" ComboBoxIndex="1" BackColorAlpha="255">
          <Position X="10" Y="10" />
          <Size X="40" Y="40" />
          <SingleColor R="30" G="160" B="90" />
        </AbstractNodeData>)");
    ASSERT_FALSE(converted.bytes.empty());
    Node* panel = reader("LayoutReader")->createNodeWithFlatBuffers(
        flatbuffers::GetRoot<flatbuffers::Table>(converted.bytes.data()));
    ASSERT_NE(panel, nullptr);
    // The panel must be in the scene for frame() to draw it.
    scene->addChild(panel);
    frame();
    // The point 30 lies inside the 40-wide panel placed at 10, so it shows SingleColor at full
    // opacity. The point 55 lies beyond the panel's edge and reads black.
    EXPECT_TRUE(pixelIs(30, 30, rgb(30, 160, 90)));
    EXPECT_TRUE(pixelIs(55, 30, rgb(0, 0, 0)));
}

} // namespace
} // namespace kiln::test
