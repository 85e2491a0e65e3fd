/*
 * Tests the FlatBuffers path of the widget readers in three steps. The first step converts an XML
 * element with nodeFileFromXml and inspects the options table that remains after the loader's
 * verification. The second creates widgets from such tables through each reader's
 * createNodeWithFlatBuffers. The third builds tables that lack fields and checks both the
 * verifier's answer and the table defaults the readers fall back on. A last test renders an image
 * view made from its table and samples pixels to see where the texture lands.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "WidgetReaderOptions_generated.h"
#include "editor-support/studio-files/readers/ReaderContext.h"
#include "editor-support/studio-files/readers/ReaderRegistry.h"
#include "editor-support/studio-files/readers/WidgetReader.h"
#include "editor-support/studio-files/support/ReaderFixtures.h"
#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "scene/Sprite.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/LoadingBar.h"
#include "ui/Slider.h"

namespace kiln::test {
namespace {

using ui::Widget;

// A missing string reads as "<absent>", so a field the converter wrote empty ("") can be told
// apart from one it never wrote.
std::string str(const flatbuffers::String* s) { return s ? s->str() : "<absent>"; }

// The options of one converted element, verified as the loader verifies them.
template <class T>
const T* converted(const std::vector<uint8_t>& file, const std::string& readerName) {
    // The untyped table is cast to the reader's generated options type; every caller asserts it is
    // non-null before reading fields.
    return reinterpret_cast<const T*>(verifiedNodeOptions(file, readerName));
}

// simulator is passed through to nodeFileFromXml and changes how MarkedSubImage resources are
// typed.
struct XmlCase {
    const char* label;
    const char* className;
    std::string xml;
    bool simulator;
    std::function<void(const std::vector<uint8_t>&)> check;
};

using WidgetReaderXml = ReaderFixture;

// Each case converts one element and reads back the table its reader would get; absent attributes
// show the converter's defaults.
TEST_F(WidgetReaderXml, ConvertsElementsIntoOptionsTables) {
    const std::vector<XmlCase> cases = {
        {"common: defaults", "Widget", R"(<AbstractNodeData/>)", false,
         [](const std::vector<uint8_t>& f) {
             auto* o = converted<flatbuffers::WidgetOptions>(f, "WidgetReader");
             ASSERT_NE(o, nullptr);
             EXPECT_EQ(str(o->name()), "");
             EXPECT_TRUE(o->visible());
             EXPECT_EQ(o->alpha(), 255);
             // With no children the converter still writes the structs: scale 1, anchor 0, colour
             // channels 255.
             EXPECT_FLOAT_EQ(o->scale()->x(), 1.0f);
             EXPECT_FLOAT_EQ(o->anchorPoint()->x(), 0.0f);
             EXPECT_EQ(o->color()->r(), 255);
             // All five strings are written, empty ones too.
             EXPECT_EQ(str(o->frameEvent()), "");
             EXPECT_EQ(str(o->customProperty()), "");
             EXPECT_EQ(str(o->callBackType()), "");
             EXPECT_EQ(str(o->callBackName()), "");
         }},
        {"common: attributes and children as spelled, Alpha 300 is 44", "Widget",
         R"(<AbstractNodeData Name="w" ActionTag="-12" Tag="3" ZOrder="2" Visible="False" Alpha="300"
              FlipX="true" FlipY="True" TouchEnable="True" RotationSkewX="10" CallBackType="Click"
              CallBackName="onGo" FrameEvent="ev" Rotation="99">
              <Size X="40" Y="30"/><AnchorPoint X="0.5" Y="0.5"/><Scale ScaleX="2" ScaleY="3"/>
              <CColor A="1" R="2" G="3" B="4"/><Children/><Position X="7" Y="8"/>
            </AbstractNodeData>)",
         false,
         [](const std::vector<uint8_t>& f) {
             auto* o = converted<flatbuffers::WidgetOptions>(f, "WidgetReader");
             ASSERT_NE(o, nullptr);
             EXPECT_EQ(str(o->name()), "w");
             // A negative action tag is kept as given.
             EXPECT_EQ(o->actionTag(), -12);
             EXPECT_EQ(o->tag(), 3);
             EXPECT_EQ(o->zOrder(), 2);
             // Visible="False" leaves visible true; only VisibleForFrame hides, as the next case
             // shows.
             EXPECT_TRUE(o->visible());
             // Alpha wraps to one byte: 300 - 256 = 44.
             EXPECT_EQ(o->alpha(), 44);
             // Only the spelling "True" counts, so FlipX="true" stays false.
             EXPECT_FALSE(o->flipX());
             EXPECT_TRUE(o->flipY());
             EXPECT_TRUE(o->touchEnabled());
             EXPECT_FLOAT_EQ(o->rotationSkew()->x(), 10.0f);
             EXPECT_EQ(str(o->callBackType()), "Click");
             EXPECT_EQ(str(o->callBackName()), "onGo");
             EXPECT_EQ(str(o->frameEvent()), "ev");
             EXPECT_FLOAT_EQ(o->size()->width(), 40.0f);
             // AnchorPoint given with X and Y reads 0, since the converter takes its ScaleX and
             // ScaleY attributes.
             EXPECT_FLOAT_EQ(o->anchorPoint()->x(), 0.0f);
             EXPECT_FLOAT_EQ(o->scale()->y(), 3.0f);
             EXPECT_EQ(o->color()->a(), 1);
             EXPECT_EQ(o->color()->b(), 4);
             // The Position element after Children in this element leaves x at 0 rather than 7.
             EXPECT_FLOAT_EQ(o->position()->x(), 0.0f);
         }},
        {"common: VisibleForFrame hides, anchor point uses the scale's names", "Widget",
         R"(<AbstractNodeData VisibleForFrame="False"><AnchorPoint ScaleX="0.25" ScaleY="0.75"/></AbstractNodeData>)",
         false,
         [](const std::vector<uint8_t>& f) {
             auto* o = converted<flatbuffers::WidgetOptions>(f, "WidgetReader");
             ASSERT_NE(o, nullptr);
             EXPECT_FALSE(o->visible());
             EXPECT_FLOAT_EQ(o->anchorPoint()->y(), 0.75f);
         }},
        {"button: defaults and resources; a sheet joins the textures", "Button",
         R"(<AbstractNodeData Name="b" Scale9Enable="False" ButtonText="Go">
              <Size X="40" Y="30"/><TextColor R="1" G="2" B="3"/>
              <NormalFileData Type="PlistSubImage" Path="n.png" Plist="sheet.plist"/>
              <PressedFileData Type="Normal" Path="p.png" Plist=""/>
              <DisabledFileData Type="MarkedSubImage" Path="d.png" Plist="marked.plist"/>
              <FontResource Type="Other" Path="font.ttf" Plist="never.plist"/>
            </AbstractNodeData>)",
         false,
         [](const std::vector<uint8_t>& f) {
             auto* o = converted<flatbuffers::ButtonOptions>(f, "ButtonReader");
             ASSERT_NE(o, nullptr);
             EXPECT_EQ(str(o->widgetOptions()->name()), "b");
             // Absent FontSize and DisplayState give 14 and true.
             EXPECT_EQ(o->fontSize(), 14);
             EXPECT_TRUE(o->displayState());
             EXPECT_FALSE(o->scale9Enabled());
             // With Scale9Enable="False" the nine-slice size stays 0 even though Size is 40 by 30.
             EXPECT_FLOAT_EQ(o->scale9Size()->width(), 0.0f);
             EXPECT_EQ(o->textColor()->a(), 255);
             EXPECT_EQ(o->textColor()->g(), 2);
             EXPECT_EQ(str(o->text()), "Go");
             // FontName is absent, so the stored name is empty; only the font resource carries
             // font.ttf.
             EXPECT_EQ(str(o->fontName()), "");
             // PlistSubImage maps to 1 and Normal to 0, and outside simulator mode MarkedSubImage
             // also maps to 1.
             EXPECT_EQ(o->normalData()->resourceType(), 1);
             EXPECT_EQ(str(o->normalData()->plistFile()), "sheet.plist");
             EXPECT_EQ(o->pressedData()->resourceType(), 0);
             EXPECT_EQ(o->disabledData()->resourceType(), 1);
             EXPECT_EQ(str(o->fontResource()->path()), "font.ttf");
             // The list collects the sheets of the sheet-typed resources in order; the empty Plist
             // and the font's never.plist are not included.
             EXPECT_EQ(fileTextures(f), (std::vector<std::string>{"sheet.plist", "marked.plist"}));
         }},
        {"button: nine-slice size and insets; MarkedSubImage is local in simulator mode", "Button",
         R"(<AbstractNodeData Scale9Enable="True" Scale9OriginX="1" Scale9Width="3" FontSize="20"
              DisplayState="False"><Size X="40" Y="30"/>
              <NormalFileData Type="MarkedSubImage" Path="n.png" Plist="marked.plist"/></AbstractNodeData>)",
         true,
         [](const std::vector<uint8_t>& f) {
             auto* o = converted<flatbuffers::ButtonOptions>(f, "ButtonReader");
             ASSERT_NE(o, nullptr);
             EXPECT_TRUE(o->scale9Enabled());
             // With nine-slice on, the nine-slice size is taken from Size, so the height is 30.
             EXPECT_FLOAT_EQ(o->scale9Size()->height(), 30.0f);
             EXPECT_FLOAT_EQ(o->capInsets()->x(), 1.0f);
             EXPECT_FLOAT_EQ(o->capInsets()->width(), 3.0f);
             EXPECT_EQ(o->fontSize(), 20);
             EXPECT_FALSE(o->displayState());
             // In simulator mode MarkedSubImage is stored as type 0, and the file then names no
             // sheet textures.
             EXPECT_EQ(o->normalData()->resourceType(), 0);
             EXPECT_TRUE(fileTextures(f).empty());
         }},
        {"image view: Size is nine-slice only with Scale9Enable", "ImageView",
         R"(<AbstractNodeData><Size X="40" Y="30"/><FileData Type="Normal" Path="x.png" Plist=""/></AbstractNodeData>)",
         false,
         [](const std::vector<uint8_t>& f) {
             auto* o = converted<flatbuffers::ImageViewOptions>(f, "ImageViewReader");
             ASSERT_NE(o, nullptr);
             EXPECT_FALSE(o->scale9Enabled());
             EXPECT_FLOAT_EQ(o->scale9Size()->width(), 0.0f);
             EXPECT_EQ(str(o->fileNameData()->path()), "x.png");
         }},
        {"check box: MarkedSubImage is local in every mode; no CheckedState stores false", "CheckBox",
         R"(<AbstractNodeData><NormalBackFileData Type="MarkedSubImage" Path="n.png" Plist="m.plist"/>
              <NodeDisableFileData Type="PlistSubImage" Path="y.png" Plist="s.plist"/></AbstractNodeData>)",
         false,
         [](const std::vector<uint8_t>& f) {
             auto* o = converted<flatbuffers::CheckBoxOptions>(f, "CheckBoxReader");
             ASSERT_NE(o, nullptr);
             // For a check box MarkedSubImage is 0 even outside simulator mode, while
             // PlistSubImage is still 1 and its s.plist is listed.
             EXPECT_EQ(o->backGroundBoxData()->resourceType(), 0);
             EXPECT_EQ(o->frontCrossDisabledData()->resourceType(), 1);
             // The converter writes false explicitly when CheckedState is absent, whereas a bare
             // table defaults to selected (see the CheckBoxReader row further down).
             EXPECT_FALSE(o->selectedState());
             EXPECT_TRUE(o->displayState());
             EXPECT_EQ(fileTextures(f), std::vector<std::string>{"s.plist"});
         }},
        {"loading bar: percent 80 without ProgressInfo, any other ProgressType is 1", "LoadingBar",
         R"(<AbstractNodeData ProgressType="Right_To_Left"><ImageFileData Type="Normal" Path="n.png"/></AbstractNodeData>)",
         false,
         [](const std::vector<uint8_t>& f) {
             auto* o = converted<flatbuffers::LoadingBarOptions>(f, "LoadingBarReader");
             ASSERT_NE(o, nullptr);
             // Without ProgressInfo the percent is 80, and Right_To_Left, like any ProgressType
             // other than the default, is direction 1.
             EXPECT_EQ(o->percent(), 80);
             EXPECT_EQ(o->direction(), 1);
             EXPECT_EQ(str(o->textureData()->path()), "n.png");
         }},
        {"slider: no PercentInfo stores 0", "Slider",
         R"(<AbstractNodeData><BallPressedData Type="Normal" Path="p.png"/></AbstractNodeData>)", false,
         [](const std::vector<uint8_t>& f) {
             auto* o = converted<flatbuffers::SliderOptions>(f, "SliderReader");
             ASSERT_NE(o, nullptr);
             // The converter stores 0 for an absent PercentInfo, unlike the bare-table default of
             // 50 further down.
             EXPECT_EQ(o->percent(), 0);
             EXPECT_EQ(str(o->ballPressedData()->path()), "p.png");
             // The missing ProgressBarData still gets a resource table, with an empty path rather
             // than an absent one.
             EXPECT_EQ(str(o->progressBarData()->path()), "");
         }},
    };
    for (const XmlCase& c : cases) {
        SCOPED_TRACE(c.label);
        c.check(nodeFileFromXml(c.className, c.xml, c.simulator));
    }
    // One case ran in simulator mode; the global flag must be off again afterwards, so
    // nodeFileFromXml leaves no mode behind.
    EXPECT_FALSE(kilnstudio::ReaderContext::isSimulatorMode());
}

// Options to widgets: the converted element is created by its reader.
struct TableCase {
    const char* label;
    const char* className;
    std::string xml;
    std::function<void(Widget*, const ReaderFixture&)> check;
};

Widget* createFromFile(const std::vector<uint8_t>& file, const std::string& className) {
    auto* reader = ReaderFixture::reader(className + "Reader");
    // The reader name is the class name plus "Reader"; a missing reader or a node that is not a
    // Widget gives nullptr.
    return dynamic_cast<Widget*>(reader ? reader->createNodeWithFlatBuffers(nodeOptions(file)) : nullptr);
}

using WidgetReaderTables = ReaderFixture;

// These cases go from XML through the whole loader path to a live widget, so they show what the
// readers apply from each table.
TEST_F(WidgetReaderTables, CreateWidgetsFromOptionsTables) {
    const std::vector<TableCase> cases = {
        {"common properties; every widget gets its timeline data", "Widget",
         R"(<AbstractNodeData Name="w" Tag="4" ActionTag="0" RotationSkewY="15" ZOrder="3" Alpha="128"
              VisibleForFrame="False" FlipX="True" TouchEnable="True">
              <Position X="5" Y="6"/><Scale ScaleX="2" ScaleY="3"/><AnchorPoint ScaleX="0.5" ScaleY="1"/>
              <CColor R="10" G="20" B="30"/></AbstractNodeData>)",
         [](Widget* w, const ReaderFixture&) {
             EXPECT_EQ(w->getName(), "w");
             EXPECT_EQ(w->getTag(), 4);
             EXPECT_FLOAT_EQ(w->getRotationSkewY(), 15.0f);
             EXPECT_EQ(w->getLocalZOrder(), 3);
             EXPECT_EQ(w->getOpacity(), 128);
             // VisibleForFrame="False" hides the widget, and Alpha 128 becomes its opacity.
             EXPECT_FALSE(w->isVisible());
             EXPECT_TRUE(w->isFlippedX());
             EXPECT_TRUE(w->isTouchEnabled());
             EXPECT_EQ(w->getPosition(), Vec2(5, 6));
             EXPECT_FLOAT_EQ(w->getScaleY(), 3.0f);
             EXPECT_EQ(w->getAnchorPoint(), Vec2(0.5f, 1));
             EXPECT_EQ(w->getColor(), Color3B(10, 20, 30));
             // A plain widget made from a table gets cascading colour and unified size.
             EXPECT_TRUE(w->isCascadeColorEnabled());
             EXPECT_TRUE(w->isUnifySizeEnabled());
             // The timeline data is attached even when ActionTag is 0.
             auto* data = dynamic_cast<kilnstudio::timeline::ActionTimelineData*>(w->getUserObject());
             ASSERT_NE(data, nullptr);
             EXPECT_EQ(data->getActionTag(), 0);
             // No CallBackType in the element leaves the callback type empty.
             EXPECT_EQ(w->getCallbackType(), "");
         }},
        {"button: dark and disabled, font file over font name", "Button",
         R"(<AbstractNodeData DisplayState="False" FontName="Serif" ButtonText="Go" CallBackName="onGo">
              <NormalFileData Type="Normal" Path="NORMAL"/><FontResource Type="Normal" Path="f.ttf"/>
              <TextColor R="5" G="6" B="7"/></AbstractNodeData>)",
         [](Widget* w, const ReaderFixture& f) {
             auto* b = dynamic_cast<ui::Button*>(w);
             ASSERT_NE(b, nullptr);
             // DisplayState="False" makes the button both dark and disabled.
             EXPECT_FALSE(b->isBright());
             EXPECT_FALSE(b->isEnabled());
             // The font resource's path is used as the title font, not FontName "Serif".
             EXPECT_EQ(b->getTitleFontName(), "f.ttf");
             EXPECT_EQ(b->getTitleText(), "Go");
             EXPECT_EQ(b->getTitleColor(), Color3B(5, 6, 7));
             // With no FontSize the title uses the converter's default of 14.
             EXPECT_FLOAT_EQ(b->getTitleFontSize(), 14.0f);
             EXPECT_EQ(b->getCallbackName(), "onGo");
         }},
        {"button: nine-slice size applied, unify off", "Button",
         R"(<AbstractNodeData Scale9Enable="True"><Size X="70" Y="40"/></AbstractNodeData>)",
         [](Widget* w, const ReaderFixture&) {
             auto* b = dynamic_cast<ui::Button*>(w);
             ASSERT_NE(b, nullptr);
             EXPECT_TRUE(b->isScale9Enabled());
             // Nine-slice turns unified size off, and the content size becomes the element's Size,
             // 70 by 40.
             EXPECT_FALSE(b->isUnifySizeEnabled());
             EXPECT_EQ(b->getContentSize(), Size(70, 40));
         }},
        {"check box unselected without CheckedState", "CheckBox", R"(<AbstractNodeData/>)",
         [](Widget* w, const ReaderFixture&) {
             auto* c = dynamic_cast<ui::CheckBox*>(w);
             ASSERT_NE(c, nullptr);
             EXPECT_FALSE(c->isSelected());
             EXPECT_TRUE(c->isEnabled());
         }},
        {"loading bar percent and direction", "LoadingBar", R"(<AbstractNodeData ProgressInfo="30"/>)",
         [](Widget* w, const ReaderFixture&) {
             auto* l = dynamic_cast<ui::LoadingBar*>(w);
             ASSERT_NE(l, nullptr);
             EXPECT_FLOAT_EQ(l->getPercent(), 30.0f);
             // Without ProgressType the direction is LEFT.
             EXPECT_EQ(l->getDirection(), ui::LoadingBar::Direction::LEFT);
         }},
        {"slider percent, disabled", "Slider", R"(<AbstractNodeData PercentInfo="70" DisplayState="False"/>)",
         [](Widget* w, const ReaderFixture&) {
             auto* s = dynamic_cast<ui::Slider*>(w);
             ASSERT_NE(s, nullptr);
             EXPECT_EQ(s->getPercent(), 70);
             EXPECT_FALSE(s->isEnabled());
         }},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> file = nodeFileFromXml(c.className, c.xml);
        // The whole node file must verify before creation, as the loader requires.
        ASSERT_TRUE(kilnstudio::verifyNodeFileBuffer(file.data(), file.size()));
        Widget* widget = createFromFile(file, c.className);
        ASSERT_NE(widget, nullptr);
        c.check(widget, *this);
    }
}

// Fields the converter always writes may be missing from other writers'
// tables: they read as the table defaults, nothing is dereferenced.
TEST_F(WidgetReaderTables, TablesWithoutFieldsUseTableDefaults) {
    struct Empty {
        const char* reader;
        // build returns the raw offset of the options table it wrote, which becomes the buffer's
        // root.
        std::function<flatbuffers::uoffset_t(flatbuffers::FlatBufferBuilder&)> build;
        std::function<void(Widget*)> check;
    };
    const std::vector<Empty> cases = {
        {"WidgetReader", // A table of no fields (the generated builder insists on the required ones).
         [](flatbuffers::FlatBufferBuilder& b) { return b.EndTable(b.StartTable()); },
         [](Widget* w) {
             EXPECT_EQ(w->getName(), "");
             EXPECT_FLOAT_EQ(w->getScaleX(), 1.0f);
             EXPECT_EQ(w->getColor(), Color3B::WHITE);
         }},
        {"ButtonReader", [](flatbuffers::FlatBufferBuilder& b) { return flatbuffers::CreateButtonOptions(b, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, true).o; },
         [](Widget* w) { EXPECT_EQ(w->getContentSize(), Size(0, 0)); }},
        {"CheckBoxReader", [](flatbuffers::FlatBufferBuilder& b) { return flatbuffers::CreateCheckBoxOptions(b).o; },
         [](Widget* w) { EXPECT_TRUE(dynamic_cast<ui::CheckBox*>(w)->isSelected()); }},
        {"ImageViewReader", [](flatbuffers::FlatBufferBuilder& b) { return flatbuffers::CreateImageViewOptions(b, 0, 0, nullptr, nullptr, true).o; },
         [](Widget* w) { EXPECT_EQ(dynamic_cast<ui::ImageView*>(w)->getCapInsets(), Rect::ZERO); }},
        {"LoadingBarReader", [](flatbuffers::FlatBufferBuilder& b) { return flatbuffers::CreateLoadingBarOptions(b).o; },
         [](Widget* w) { EXPECT_FLOAT_EQ(dynamic_cast<ui::LoadingBar*>(w)->getPercent(), 80.0f); }},
        {"SliderReader", [](flatbuffers::FlatBufferBuilder& b) { return flatbuffers::CreateSliderOptions(b).o; },
         [](Widget* w) { EXPECT_EQ(dynamic_cast<ui::Slider*>(w)->getPercent(), 50); }},
    };
    for (const Empty& c : cases) {
        SCOPED_TRACE(c.reader);
        flatbuffers::FlatBufferBuilder builder;
        // The offset is wrapped as a plain Table so a single Finish serves every options type.
        builder.Finish(flatbuffers::Offset<flatbuffers::Table>(c.build(builder)));
        auto* table = flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());
        auto verify = kilnstudio::widgetReaderOptionsVerifier(c.reader);
        ASSERT_NE(verify, nullptr);
        // The common table's name and structs are required: a bare one is
        // refused, though its reader would read it as the defaults.
        EXPECT_EQ(verify(builder.GetBufferPointer(), builder.GetSize(), table), c.reader != std::string("WidgetReader"));
        // Creation goes ahead even when verification failed, to show that the reader reads the
        // bare table's defaults without dereferencing absent fields.
        auto* widget = dynamic_cast<Widget*>(reader(c.reader)->createNodeWithFlatBuffers(table));
        ASSERT_NE(widget, nullptr);
        c.check(widget);
    }
    // Only the widget kinds have an options verifier; an unrelated reader name gets nullptr.
    EXPECT_EQ(kilnstudio::widgetReaderOptionsVerifier("TextReader"), nullptr);
}

// An image view from its table draws its texture where the table puts it
// (paths in tables are used as stored).
TEST_F(WidgetReaderTables, ImageViewFromTableDrawsItsTexture) {
    // The folder is written into the path because table paths are used as stored; a bare "x.png"
    // would not find the image.
    std::vector<uint8_t> file = nodeFileFromXml(
        "ImageView", "<AbstractNodeData><Position X=\"100\" Y=\"100\"/><FileData Type=\"Normal\" Path=\"" +
                         folder() + "x.png\"/></AbstractNodeData>");
    auto* widget = createFromFile(file, "ImageView");
    ASSERT_NE(widget, nullptr);
    scene->addChild(widget);
    // One rendered frame puts the texture in the buffer before the pixels are sampled.
    frame();
    // Anchor (0, 0): the 36x26 image covers (100..136, 100..126).
    EXPECT_TRUE(pixelIs(110, 110, rgb(200, 40, 40)));
    // x = 140 lies past the image's right edge at 136, so the background there is black.
    EXPECT_TRUE(pixelIs(140, 110, rgb(0, 0, 0)));
}

} // namespace
} // namespace kiln::test
