// The text readers on the binary node format: editor XML to options tables
// (one table of cases) and options tables to widgets (one table of cases).
#include <functional>
#include <string>
#include <vector>

#include "ContainerReaderOptions_generated.h"
#include "editor-support/studio-files/readers/NodeReaderProtocol.h"
#include "editor-support/studio-files/support/ContainerReaderFixtures.h"
#include "support/UiTestSupport.h"
#include "ui/Text.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/TextField.h"

namespace kiln::test {
namespace {

using kilnstudio::NodeReaderProtocol;

using BuildTable = std::function<flatbuffers::uoffset_t(flatbuffers::FlatBufferBuilder&)>;

// One conversion case: editor XML for the named reader, and a check run on the bytes of the
// options table that the reader writes.
struct XmlCase {
    const char* name;
    const char* reader;
    std::string xml;
    std::function<void(const std::vector<uint8_t>&)> check;
};

// One apply case: the named reader builds a node from the table that build writes into a fresh
// builder, and check inspects that node.
struct TableCase {
    const char* name;
    const char* reader;
    // Builds the options table and answers its offset.
    BuildTable build;
    std::function<void(Node*)> check;
};

// The fields of each text kind's table that the cases set: every string the
// converter writes is written (empty unless set), scalars left alone keep
// the schema default and so are not stored; resources are files (type 0)
// unless a case says otherwise.
struct TextTable {
    WidgetSpec widget{"t"};
    std::string fontFile, text, fontName;
    int fontSize = 0, areaWidth = 0, hAlignment = 0;
    bool isCustomSize = false;
};
struct AtlasTable {
    WidgetSpec widget{"a"};
    std::string file;
    int fileType = 0;
    std::string stringValue, startCharMap;
    int itemWidth = 0, itemHeight = 0;
};
struct BitmapFontTable {
    WidgetSpec widget{"f"};
    std::string file, text;
};
struct FieldTable {
    WidgetSpec widget{"field"};
    std::string fontFile, fontName, text, placeHolder, passwordStyleText;
    int fontSize = 0, maxLength = 0;
    bool passwordEnabled = false, maxLengthEnabled = false;
};

// Every child object (widget options, font resource, strings) is created before TextOptionsBuilder
// opens, because a FlatBuffers table cannot be started while another object is still being built.
// The font resource type is fixed at 0, so the text cases always name a file.
flatbuffers::uoffset_t build(flatbuffers::FlatBufferBuilder& b, const TextTable& t) {
    auto w = buildWidgetOptions(b, t.widget);
    auto resource = buildResource(b, t.fontFile, 0);
    auto text = b.CreateString(t.text);
    auto fontName = b.CreateString(t.fontName);
    flatbuffers::TextOptionsBuilder o(b);
    o.add_widgetOptions(w);
    o.add_fontResource(resource);
    o.add_text(text);
    o.add_fontName(fontName);
    o.add_fontSize(t.fontSize);
    o.add_areaWidth(t.areaWidth);
    o.add_hAlignment(t.hAlignment);
    o.add_isCustomSize(t.isCustomSize);
    // Finish gives a typed offset, and .o takes its raw value, which is what BuildTable returns.
    return o.Finish().o;
}

flatbuffers::uoffset_t build(flatbuffers::FlatBufferBuilder& b, const AtlasTable& t) {
    auto w = buildWidgetOptions(b, t.widget);
    // Unlike the other kinds, the atlas passes the case's fileType through, so a case can reach
    // the sprite-frame branch with type 1.
    auto resource = buildResource(b, t.file, t.fileType);
    auto value = b.CreateString(t.stringValue);
    auto start = b.CreateString(t.startCharMap);
    flatbuffers::TextAtlasOptionsBuilder o(b);
    o.add_widgetOptions(w);
    o.add_charMapFileData(resource);
    o.add_stringValue(value);
    o.add_startCharMap(start);
    o.add_itemWidth(t.itemWidth);
    o.add_itemHeight(t.itemHeight);
    return o.Finish().o;
}

// Only the widget options, the file and the text are set, so every other field of the bitmap font
// table keeps its schema default.
flatbuffers::uoffset_t build(flatbuffers::FlatBufferBuilder& b, const BitmapFontTable& t) {
    auto w = buildWidgetOptions(b, t.widget);
    auto resource = buildResource(b, t.file, 0);
    auto text = b.CreateString(t.text);
    flatbuffers::TextBMFontOptionsBuilder o(b);
    o.add_widgetOptions(w);
    o.add_fileNameData(resource);
    o.add_text(text);
    return o.Finish().o;
}

flatbuffers::uoffset_t build(flatbuffers::FlatBufferBuilder& b, const FieldTable& t) {
    auto w = buildWidgetOptions(b, t.widget);
    auto resource = buildResource(b, t.fontFile, 0);
    // All four strings are created even when empty, so the table stores them the way the converter
    // writes them.
    auto fontName = b.CreateString(t.fontName);
    auto text = b.CreateString(t.text);
    auto placeHolder = b.CreateString(t.placeHolder);
    auto style = b.CreateString(t.passwordStyleText);
    flatbuffers::TextFieldOptionsBuilder o(b);
    o.add_widgetOptions(w);
    o.add_fontResource(resource);
    o.add_fontName(fontName);
    o.add_text(text);
    o.add_placeHolder(placeHolder);
    o.add_passwordStyleText(style);
    o.add_fontSize(t.fontSize);
    // maxLength and passwordStyleText are stored whatever the switches say, and the cases check
    // that the reader applies them only when the matching switch is on.
    o.add_maxLength(t.maxLength);
    o.add_passwordEnabled(t.passwordEnabled);
    o.add_maxLengthEnabled(t.maxLengthEnabled);
    return o.Finish().o;
}

// A table of kind `Table` with the fields `set` gives it.
template <typename Table>
BuildTable tableOf(std::function<void(Table&)> set) {
    // The setter is captured by copy, so the returned BuildTable stays valid after the argument is
    // gone. Each call starts from a default-built Table, so two calls never share field values.
    return [set](flatbuffers::FlatBufferBuilder& b) {
        Table table;
        set(table);
        return build(b, table);
    };
}

using TextReadersFlatBuffersTest = ContainerReaderFixture;

// Each case runs its XML through the named reader and checks the options table found in the
// resulting bytes.
TEST_F(TextReadersFlatBuffersTest, EditorXmlBecomesEachTextKindsOptionsTable) {
    const std::vector<XmlCase> cases = {
        {"text defaults", "TextReader", R"(<AbstractNodeData Name="t" ctype="TextObjectData"/>)",
         [](const std::vector<uint8_t>& bytes) {
             auto* o = verifiedRoot<flatbuffers::TextOptions>(bytes);
             ASSERT_NE(o, nullptr);
             ASSERT_NE(o->widgetOptions(), nullptr);
             EXPECT_EQ(str(o->widgetOptions()->name()), "t");
             // With no LabelText or FontSize attribute, the reader writes its own defaults, here
             // "Text Label" and 20.
             EXPECT_EQ(str(o->text()), "Text Label");
             EXPECT_EQ(o->fontSize(), 20);
             EXPECT_EQ(str(o->fontName()), "");
             // Even without a FontResource element, a resource table is written, with an empty
             // path and plist.
             ASSERT_NE(o->fontResource(), nullptr);
             EXPECT_EQ(str(o->fontResource()->path()), "");
             EXPECT_EQ(str(o->fontResource()->plistFile()), "");
             // Area width, alignment, touch scaling and custom size all stay at zero or false when
             // their attributes are absent.
             EXPECT_EQ(o->areaWidth(), 0);
             EXPECT_EQ(o->hAlignment(), 0);
             EXPECT_FALSE(o->touchScaleEnable());
             EXPECT_FALSE(o->isCustomSize());
             // Scalars at their defaults are not stored.
             EXPECT_FALSE(stored(o, flatbuffers::TextOptions::VT_AREAWIDTH));
         }},
        {"text values", "TextReader",
         R"(<AbstractNodeData TouchScaleChangeAble="True" LabelText="Score" FontSize="31" FontName="Arial"
               AreaWidth="120" AreaHeight="40.7" HorizontalAlignmentType="HT_Right"
               VerticalAlignmentType="VT_Middle" IsCustomSize="true">
              <FontResource Type="Normal" Path="fonts/face.ttf" Plist="face.plist" />
            </AbstractNodeData>)",
         [](const std::vector<uint8_t>& bytes) {
             auto* o = verifiedRoot<flatbuffers::TextOptions>(bytes);
             ASSERT_NE(o, nullptr);
             // TouchScaleChangeAble is spelled "True", the one form read as true.
             EXPECT_TRUE(o->touchScaleEnable());
             EXPECT_EQ(str(o->text()), "Score");
             EXPECT_EQ(o->fontSize(), 31);
             EXPECT_EQ(str(o->fontName()), "Arial");
             EXPECT_EQ(o->areaWidth(), 120);
             // AreaHeight "40.7" is stored as 40, because the fraction is dropped.
             EXPECT_EQ(o->areaHeight(), 40);
             // HT_Right is stored as 2.
             EXPECT_EQ(o->hAlignment(), 2);
             // An unknown alignment text keeps the default.
             EXPECT_EQ(o->vAlignment(), 0);
             // Only "True" is true.
             EXPECT_FALSE(o->isCustomSize());
             EXPECT_EQ(str(o->fontResource()->path()), "fonts/face.ttf");
             EXPECT_EQ(str(o->fontResource()->plistFile()), "face.plist");
             // Type "Normal" is stored as 0.
             EXPECT_EQ(o->fontResource()->resourceType(), 0);
         }},
        {"atlas defaults", "TextAtlasReader", R"(<AbstractNodeData ctype="TextAtlasObjectData"/>)",
         [](const std::vector<uint8_t>& bytes) {
             auto* o = verifiedRoot<flatbuffers::TextAtlasOptions>(bytes);
             ASSERT_NE(o, nullptr);
             // Without LabelText, the atlas string defaults to the ten digits.
             EXPECT_EQ(str(o->stringValue()), "0123456789");
             EXPECT_EQ(str(o->startCharMap()), "");
             EXPECT_EQ(o->itemWidth(), 0);
             EXPECT_EQ(o->itemHeight(), 0);
             ASSERT_NE(o->charMapFileData(), nullptr);
             ASSERT_NE(o->widgetOptions(), nullptr);
         }},
        {"atlas values", "TextAtlasReader",
         R"(<AbstractNodeData LabelText="42" CharWidth="14" CharHeight="20" StartChar=".">
              <LabelAtlasFileImage_CNB Type="PlistSubImage" Path="digits.png" Plist="sheet.plist" />
            </AbstractNodeData>)",
         [](const std::vector<uint8_t>& bytes) {
             auto* o = verifiedRoot<flatbuffers::TextAtlasOptions>(bytes);
             ASSERT_NE(o, nullptr);
             // LabelText, CharWidth, CharHeight and StartChar feed stringValue, itemWidth,
             // itemHeight and startCharMap.
             EXPECT_EQ(str(o->stringValue()), "42");
             EXPECT_EQ(str(o->startCharMap()), ".");
             EXPECT_EQ(o->itemWidth(), 14);
             EXPECT_EQ(o->itemHeight(), 20);
             // The path and plist are copied as given, with no folder put in front.
             EXPECT_EQ(str(o->charMapFileData()->path()), "digits.png");
             EXPECT_EQ(str(o->charMapFileData()->plistFile()), "sheet.plist");
             // The type text is not read: the file counts as a file.
             EXPECT_EQ(o->charMapFileData()->resourceType(), 0);
         }},
        {"bitmap font", "TextBMFontReader",
         R"(<AbstractNodeData><LabelBMFontFile_CNB Type="PlistSubImage" Path="font.fnt" Plist="fnt.plist" /></AbstractNodeData>)",
         [](const std::vector<uint8_t>& bytes) {
             auto* o = verifiedRoot<flatbuffers::TextBMFontOptions>(bytes);
             ASSERT_NE(o, nullptr);
             // The element gives no text, so the default label text is written.
             EXPECT_EQ(str(o->text()), "Fnt Text Label");
             EXPECT_EQ(str(o->fileNameData()->path()), "font.fnt");
             EXPECT_EQ(str(o->fileNameData()->plistFile()), "fnt.plist");
             EXPECT_EQ(o->fileNameData()->resourceType(), 0);
         }},
        {"text field defaults", "TextFieldReader", R"(<AbstractNodeData/>)",
         [](const std::vector<uint8_t>& bytes) {
             auto* o = verifiedRoot<flatbuffers::TextFieldOptions>(bytes);
             ASSERT_NE(o, nullptr);
             // An empty element gives the field's defaults: placeholder "Text Field", font size
             // 20, limit 10 and style "*", with both switches off.
             EXPECT_EQ(str(o->placeHolder()), "Text Field");
             EXPECT_EQ(str(o->text()), "");
             EXPECT_EQ(o->fontSize(), 20);
             EXPECT_EQ(o->maxLength(), 10);
             EXPECT_EQ(str(o->passwordStyleText()), "*");
             EXPECT_FALSE(o->maxLengthEnabled());
             EXPECT_FALSE(o->passwordEnabled());
             // The reserved slots stay empty.
             EXPECT_FALSE(stored(o, 24));
             EXPECT_FALSE(stored(o, 26));
         }},
        {"text field values", "TextFieldReader",
         R"(<AbstractNodeData PlaceHolderText="name" LabelText="ab" FontSize="12" FontName="Serif"
               MaxLengthEnable="True" MaxLengthText="4" PasswordEnable="True" PasswordStyleText="#"
               IsCustomSize="True"><FontResource Path="face.ttf" Plist="f.plist"/></AbstractNodeData>)",
         [](const std::vector<uint8_t>& bytes) {
             auto* o = verifiedRoot<flatbuffers::TextFieldOptions>(bytes);
             ASSERT_NE(o, nullptr);
             // PlaceHolderText, LabelText, MaxLengthText and PasswordStyleText feed placeHolder,
             // text, maxLength and passwordStyleText, and both switches read "True" as true.
             EXPECT_EQ(str(o->placeHolder()), "name");
             EXPECT_EQ(str(o->text()), "ab");
             EXPECT_EQ(o->fontSize(), 12);
             EXPECT_EQ(str(o->fontName()), "Serif");
             EXPECT_TRUE(o->maxLengthEnabled());
             EXPECT_EQ(o->maxLength(), 4);
             EXPECT_TRUE(o->passwordEnabled());
             EXPECT_EQ(str(o->passwordStyleText()), "#");
             // IsCustomSize is written "True" here, unlike the text case, where the lowercase
             // "true" stayed false.
             EXPECT_TRUE(o->isCustomSize());
             EXPECT_EQ(str(o->fontResource()->path()), "face.ttf");
             EXPECT_EQ(str(o->fontResource()->plistFile()), "f.plist");
         }},
    };
    for (const XmlCase& c : cases) {
        SCOPED_TRACE(c.name);
        NodeReaderProtocol* r = reader(c.reader);
        ASSERT_NE(r, nullptr);
        ConvertedOptions converted = convertXml(r, c.xml);
        // An empty buffer means the reader wrote nothing, and check would have no root to verify.
        ASSERT_FALSE(converted.bytes.empty());
        // The text kinds list no sheets, whatever their resources say.
        EXPECT_TRUE(converted.textures.empty());
        c.check(converted.bytes);
    }
}

// Each case has the named reader turn a built options table into a node, then checks that node's
// properties.
TEST_F(TextReadersFlatBuffersTest, OptionsTablesGiveEachTextKindItsProperties) {
    // A real font file on the system, so the TTF cases can load it and compare the font name with
    // its path.
    const std::string fontFile = systemFontFile();
    const std::string digits = folder.file("digits.png");
    // digits.png is the atlas image that the file cases name by its full path in the temporary
    // folder.
    writePng(digits, 240, 32);
    writePng(folder.file("page.png"), 256, 32);
    // cellFont and fntText give the bitmap font that font.fnt holds. Its page is set to page.png,
    // which is written beside it.
    FntFont font = cellFont(u"AB");
    font.page = "page.png";
    const std::string fnt = folder.file("font.fnt");
    writeText(fnt, fntText(font));

    const std::vector<TableCase> cases = {
        {"text sizing itself", "TextReader", tableOf<TextTable>([](TextTable& t) {
             t.widget = {"t", 300, 90};
             t.text = "Hi";
             t.fontName = "DejaVu Sans";
             t.fontSize = 24;
             t.hAlignment = 1;
         }),
         [](Node* n) {
             auto* text = dynamic_cast<ui::Text*>(n);
             ASSERT_NE(text, nullptr);
             EXPECT_EQ(text->getString(), "Hi");
             EXPECT_EQ(text->getFontSize(), 24);
             EXPECT_EQ(text->getFontName(), "DejaVu Sans");
             EXPECT_EQ(text->getTextHorizontalAlignment(), TextHAlignment::CENTER);
             EXPECT_EQ(text->getTextAreaSize(), Size::ZERO);
             EXPECT_TRUE(text->isIgnoreContentAdaptWithSize());
             EXPECT_FALSE(text->isUnifySizeEnabled());
             EXPECT_NE(text->getContentSize(), Size(300, 90));
             EXPECT_EQ(text->getName(), "t");
         }},
        {"text of custom size with a font file", "TextReader", tableOf<TextTable>([fontFile](TextTable& t) {
             t.widget = {"t", 300, 90};
             t.fontFile = fontFile;
             t.fontName = "DejaVu Sans";
             t.areaWidth = 100;
             t.isCustomSize = true;
         }),
         [fontFile](Node* n) {
             auto* text = dynamic_cast<ui::Text*>(n);
             ASSERT_NE(text, nullptr);
             EXPECT_EQ(text->getFontName(), fontFile);
             EXPECT_EQ(text->getType(), ui::Text::Type::TTF);
             EXPECT_EQ(text->getTextAreaSize(), Size(100, 0));
             EXPECT_FALSE(text->isIgnoreContentAdaptWithSize());
             EXPECT_EQ(text->getContentSize(), Size(300, 90));
         }},
        {"atlas from a file", "TextAtlasReader", tableOf<AtlasTable>([digits](AtlasTable& t) {
             t.file = digits;
             t.stringValue = "0123";
             t.startCharMap = "0";
             t.itemWidth = 24;
             t.itemHeight = 32;
         }),
         [](Node* n) {
             auto* atlas = dynamic_cast<ui::TextAtlas*>(n);
             ASSERT_NE(atlas, nullptr);
             EXPECT_EQ(atlas->getString(), "0123");
             EXPECT_EQ(atlas->getContentSize(), Size(96, 32));
         }},
        {"atlas from a sprite frame sets nothing", "TextAtlasReader", tableOf<AtlasTable>([digits](AtlasTable& t) {
             t.file = digits;
             t.fileType = 1;
             t.stringValue = "0123";
             t.startCharMap = "0";
         }),
         [](Node* n) {
             auto* atlas = dynamic_cast<ui::TextAtlas*>(n);
             ASSERT_NE(atlas, nullptr);
             EXPECT_EQ(atlas->getString(), "");
         }},
        {"bitmap font", "TextBMFontReader", tableOf<BitmapFontTable>([fnt](BitmapFontTable& t) {
             t.file = fnt;
             t.text = "AB";
         }),
         [](Node* n) {
             auto* label = dynamic_cast<ui::TextBMFont*>(n);
             ASSERT_NE(label, nullptr);
             EXPECT_EQ(label->getString(), "AB");
             EXPECT_EQ(label->getContentSize().width, 32);
         }},
        {"text field always takes the editor's size", "TextFieldReader", tableOf<FieldTable>([](FieldTable& t) {
             t.widget = {"field", 200, 40};
             t.placeHolder = "name";
             t.passwordStyleText = "#";
             t.fontSize = 18;
             t.maxLength = 3;
         }),
         [](Node* n) {
             auto* field = dynamic_cast<ui::TextField*>(n);
             ASSERT_NE(field, nullptr);
             EXPECT_EQ(field->getPlaceHolder(), "name");
             EXPECT_EQ(field->getFontSize(), 18);
             EXPECT_FALSE(field->isMaxLengthEnabled());
             EXPECT_NE(field->getMaxLength(), 3);
             EXPECT_FALSE(field->isPasswordEnabled());
             EXPECT_STRNE(field->getPasswordStyleText(), "#");
             EXPECT_FALSE(field->isIgnoreContentAdaptWithSize());
             EXPECT_EQ(field->getContentSize(), Size(200, 40));
         }},
        {"text field with limit and password", "TextFieldReader", tableOf<FieldTable>([fontFile](FieldTable& t) {
             t.widget = {"field", 200, 40};
             t.fontFile = fontFile;
             t.fontName = "Serif";
             t.passwordStyleText = "#";
             t.passwordEnabled = true;
             t.maxLengthEnabled = true;
             t.maxLength = 3;
         }),
         [fontFile](Node* n) {
             auto* field = dynamic_cast<ui::TextField*>(n);
             ASSERT_NE(field, nullptr);
             EXPECT_EQ(field->getFontName(), fontFile);
             EXPECT_TRUE(field->isMaxLengthEnabled());
             EXPECT_EQ(field->getMaxLength(), 3);
             EXPECT_TRUE(field->isPasswordEnabled());
             EXPECT_STREQ(field->getPasswordStyleText(), "#");
         }},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        // applyTable runs the reader on the built table, and a null node ends the case before
        // check.
        Node* node = applyTable(c.reader, c.build);
        ASSERT_NE(node, nullptr);
        c.check(node);
    }
}

} // namespace
} // namespace kiln::test
