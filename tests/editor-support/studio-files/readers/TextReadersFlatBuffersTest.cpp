// The text readers on the binary node format: editor XML to options tables
// (one table of cases) and options tables to widgets (one table of cases).
#include <functional>
#include <string>
#include <vector>

#include "ContainerReaderOptions_generated.h"
#include "core/ObjectFactory.h"
#include "editor-support/studio-files/readers/ContainerReaderRegistry.h"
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

std::string str(const flatbuffers::String* s) { return s ? s->str() : "<absent>"; }

// Whether the table stores the field of that vtable offset.
template <typename Options>
bool stored(const Options* options, flatbuffers::voffset_t field) {
    return reinterpret_cast<const flatbuffers::Table*>(options)->CheckField(field);
}

template <typename Options>
const Options* verifiedRoot(const std::vector<uint8_t>& bytes) {
    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    if (!verifier.VerifyBuffer<Options>(nullptr)) {
        ADD_FAILURE() << "the options table does not verify";
        return nullptr;
    }
    return flatbuffers::GetRoot<Options>(bytes.data());
}

struct XmlCase {
    const char* name;
    const char* reader;
    std::string xml;
    std::function<void(const std::vector<uint8_t>&)> check;
};

struct TableCase {
    const char* name;
    const char* reader;
    // Builds the options table and answers its offset.
    std::function<flatbuffers::uoffset_t(flatbuffers::FlatBufferBuilder&)> build;
    std::function<void(Node*)> check;
};

class TextReadersFlatBuffersTest : public UiFixture {
public:
    TextReadersFlatBuffersTest() { kilnstudio::registerContainerReaders(); }

    NodeReaderProtocol* reader(const char* name) {
        return dynamic_cast<NodeReaderProtocol*>(ObjectFactory::getInstance()->createObject(name));
    }

    TempFolder folder;
};

TEST_F(TextReadersFlatBuffersTest, EditorXmlBecomesEachTextKindsOptionsTable) {
    const std::vector<XmlCase> cases = {
        {"text defaults", "TextReader", R"(<AbstractNodeData Name="t" ctype="TextObjectData"/>)",
         [](const std::vector<uint8_t>& bytes) {
             auto* o = verifiedRoot<flatbuffers::TextOptions>(bytes);
             ASSERT_NE(o, nullptr);
             ASSERT_NE(o->widgetOptions(), nullptr);
             EXPECT_EQ(str(o->widgetOptions()->name()), "t");
             EXPECT_EQ(str(o->text()), "Text Label");
             EXPECT_EQ(o->fontSize(), 20);
             EXPECT_EQ(str(o->fontName()), "");
             ASSERT_NE(o->fontResource(), nullptr);
             EXPECT_EQ(str(o->fontResource()->path()), "");
             EXPECT_EQ(str(o->fontResource()->plistFile()), "");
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
              <FontResource Type="Normal" Path="fonts/face.ttf" Plist="" />
            </AbstractNodeData>)",
         [](const std::vector<uint8_t>& bytes) {
             auto* o = verifiedRoot<flatbuffers::TextOptions>(bytes);
             ASSERT_NE(o, nullptr);
             EXPECT_TRUE(o->touchScaleEnable());
             EXPECT_EQ(str(o->text()), "Score");
             EXPECT_EQ(o->fontSize(), 31);
             EXPECT_EQ(str(o->fontName()), "Arial");
             EXPECT_EQ(o->areaWidth(), 120);
             EXPECT_EQ(o->areaHeight(), 40);
             EXPECT_EQ(o->hAlignment(), 2);
             // An unknown alignment text keeps the default.
             EXPECT_EQ(o->vAlignment(), 0);
             // Only "True" is true.
             EXPECT_FALSE(o->isCustomSize());
             EXPECT_EQ(str(o->fontResource()->path()), "fonts/face.ttf");
             EXPECT_EQ(o->fontResource()->resourceType(), 0);
         }},
        {"atlas defaults", "TextAtlasReader", R"(<AbstractNodeData ctype="TextAtlasObjectData"/>)",
         [](const std::vector<uint8_t>& bytes) {
             auto* o = verifiedRoot<flatbuffers::TextAtlasOptions>(bytes);
             ASSERT_NE(o, nullptr);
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
             EXPECT_EQ(str(o->stringValue()), "42");
             EXPECT_EQ(str(o->startCharMap()), ".");
             EXPECT_EQ(o->itemWidth(), 14);
             EXPECT_EQ(o->itemHeight(), 20);
             EXPECT_EQ(str(o->charMapFileData()->path()), "digits.png");
             EXPECT_EQ(str(o->charMapFileData()->plistFile()), "sheet.plist");
             // The type text is not read: the file counts as a file.
             EXPECT_EQ(o->charMapFileData()->resourceType(), 0);
         }},
        {"bitmap font", "TextBMFontReader",
         R"(<AbstractNodeData><LabelBMFontFile_CNB Path="font.fnt" /></AbstractNodeData>)",
         [](const std::vector<uint8_t>& bytes) {
             auto* o = verifiedRoot<flatbuffers::TextBMFontOptions>(bytes);
             ASSERT_NE(o, nullptr);
             EXPECT_EQ(str(o->text()), "Fnt Text Label");
             EXPECT_EQ(str(o->fileNameData()->path()), "font.fnt");
         }},
        {"text field defaults", "TextFieldReader", R"(<AbstractNodeData/>)",
         [](const std::vector<uint8_t>& bytes) {
             auto* o = verifiedRoot<flatbuffers::TextFieldOptions>(bytes);
             ASSERT_NE(o, nullptr);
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
               IsCustomSize="True"><FontResource Path="face.ttf"/></AbstractNodeData>)",
         [](const std::vector<uint8_t>& bytes) {
             auto* o = verifiedRoot<flatbuffers::TextFieldOptions>(bytes);
             ASSERT_NE(o, nullptr);
             EXPECT_EQ(str(o->placeHolder()), "name");
             EXPECT_EQ(str(o->text()), "ab");
             EXPECT_EQ(o->fontSize(), 12);
             EXPECT_EQ(str(o->fontName()), "Serif");
             EXPECT_TRUE(o->maxLengthEnabled());
             EXPECT_EQ(o->maxLength(), 4);
             EXPECT_TRUE(o->passwordEnabled());
             EXPECT_EQ(str(o->passwordStyleText()), "#");
             EXPECT_TRUE(o->isCustomSize());
             EXPECT_EQ(str(o->fontResource()->path()), "face.ttf");
         }},
    };
    for (const XmlCase& c : cases) {
        SCOPED_TRACE(c.name);
        NodeReaderProtocol* r = reader(c.reader);
        ASSERT_NE(r, nullptr);
        ConvertedOptions converted = convertXml(r, c.xml);
        ASSERT_FALSE(converted.bytes.empty());
        EXPECT_TRUE(converted.textures.empty());
        c.check(converted.bytes);
    }
}

TEST_F(TextReadersFlatBuffersTest, OptionsTablesGiveEachTextKindItsProperties) {
    const std::string fontFile = systemFontFile();
    const std::string digits = folder.file("digits.png");
    writePng(digits, 240, 32);
    writePng(folder.file("page.png"), 256, 32);
    FntFont font = cellFont(u"AB");
    font.page = "page.png";
    const std::string fnt = folder.file("font.fnt");
    writeText(fnt, fntText(font));

    const std::vector<TableCase> cases = {
        {"text sizing itself", "TextReader",
         [](flatbuffers::FlatBufferBuilder& b) {
             auto w = buildWidgetOptions(b, {"t", 300, 90});
             auto resource = buildResource(b, "", 0);
             auto text = b.CreateString("Hi");
             auto fontName = b.CreateString("DejaVu Sans");
             flatbuffers::TextOptionsBuilder o(b);
             o.add_widgetOptions(w);
             o.add_fontResource(resource);
             o.add_text(text);
             o.add_fontName(fontName);
             o.add_fontSize(24);
             o.add_hAlignment(1);
             return o.Finish().o;
         },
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
        {"text of custom size with a font file", "TextReader",
         [fontFile](flatbuffers::FlatBufferBuilder& b) {
             auto w = buildWidgetOptions(b, {"t", 300, 90});
             auto resource = buildResource(b, fontFile, 0);
             auto fontName = b.CreateString("DejaVu Sans");
             auto text = b.CreateString("");
             flatbuffers::TextOptionsBuilder o(b);
             o.add_widgetOptions(w);
             o.add_fontResource(resource);
             o.add_fontName(fontName);
             o.add_text(text);
             o.add_areaWidth(100);
             o.add_isCustomSize(true);
             return o.Finish().o;
         },
         [fontFile](Node* n) {
             auto* text = dynamic_cast<ui::Text*>(n);
             ASSERT_NE(text, nullptr);
             EXPECT_EQ(text->getFontName(), fontFile);
             EXPECT_EQ(text->getType(), ui::Text::Type::TTF);
             EXPECT_EQ(text->getTextAreaSize(), Size(100, 0));
             EXPECT_FALSE(text->isIgnoreContentAdaptWithSize());
             EXPECT_EQ(text->getContentSize(), Size(300, 90));
         }},
        {"atlas from a file", "TextAtlasReader",
         [digits](flatbuffers::FlatBufferBuilder& b) {
             auto w = buildWidgetOptions(b, {"a"});
             auto resource = buildResource(b, digits, 0);
             auto value = b.CreateString("0123");
             auto start = b.CreateString("0");
             flatbuffers::TextAtlasOptionsBuilder o(b);
             o.add_widgetOptions(w);
             o.add_charMapFileData(resource);
             o.add_stringValue(value);
             o.add_startCharMap(start);
             o.add_itemWidth(24);
             o.add_itemHeight(32);
             return o.Finish().o;
         },
         [](Node* n) {
             auto* atlas = dynamic_cast<ui::TextAtlas*>(n);
             ASSERT_NE(atlas, nullptr);
             EXPECT_EQ(atlas->getString(), "0123");
             EXPECT_EQ(atlas->getContentSize(), Size(96, 32));
         }},
        {"atlas from a sprite frame sets nothing", "TextAtlasReader",
         [digits](flatbuffers::FlatBufferBuilder& b) {
             auto w = buildWidgetOptions(b, {"a"});
             auto resource = buildResource(b, digits, 1);
             auto value = b.CreateString("0123");
             auto start = b.CreateString("0");
             flatbuffers::TextAtlasOptionsBuilder o(b);
             o.add_widgetOptions(w);
             o.add_charMapFileData(resource);
             o.add_stringValue(value);
             o.add_startCharMap(start);
             return o.Finish().o;
         },
         [](Node* n) {
             auto* atlas = dynamic_cast<ui::TextAtlas*>(n);
             ASSERT_NE(atlas, nullptr);
             EXPECT_EQ(atlas->getString(), "");
         }},
        {"bitmap font", "TextBMFontReader",
         [fnt](flatbuffers::FlatBufferBuilder& b) {
             auto w = buildWidgetOptions(b, {"f"});
             auto resource = buildResource(b, fnt, 0);
             auto text = b.CreateString("AB");
             flatbuffers::TextBMFontOptionsBuilder o(b);
             o.add_widgetOptions(w);
             o.add_fileNameData(resource);
             o.add_text(text);
             return o.Finish().o;
         },
         [](Node* n) {
             auto* label = dynamic_cast<ui::TextBMFont*>(n);
             ASSERT_NE(label, nullptr);
             EXPECT_EQ(label->getString(), "AB");
             EXPECT_EQ(label->getContentSize().width, 32);
         }},
        {"text field always takes the editor's size", "TextFieldReader",
         [](flatbuffers::FlatBufferBuilder& b) {
             auto w = buildWidgetOptions(b, {"field", 200, 40});
             auto resource = buildResource(b, "", 0);
             auto empty = b.CreateString("");
             auto placeHolder = b.CreateString("name");
             auto style = b.CreateString("#");
             flatbuffers::TextFieldOptionsBuilder o(b);
             o.add_widgetOptions(w);
             o.add_fontResource(resource);
             o.add_fontName(empty);
             o.add_text(empty);
             o.add_placeHolder(placeHolder);
             o.add_passwordStyleText(style);
             o.add_fontSize(18);
             o.add_maxLength(3);
             return o.Finish().o;
         },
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
        {"text field with limit and password", "TextFieldReader",
         [fontFile](flatbuffers::FlatBufferBuilder& b) {
             auto w = buildWidgetOptions(b, {"field", 200, 40});
             auto resource = buildResource(b, fontFile, 0);
             auto fontName = b.CreateString("Serif");
             auto empty = b.CreateString("");
             auto style = b.CreateString("#");
             flatbuffers::TextFieldOptionsBuilder o(b);
             o.add_widgetOptions(w);
             o.add_fontResource(resource);
             o.add_fontName(fontName);
             o.add_text(empty);
             o.add_placeHolder(empty);
             o.add_passwordStyleText(style);
             o.add_passwordEnabled(true);
             o.add_maxLengthEnabled(true);
             o.add_maxLength(3);
             return o.Finish().o;
         },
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
        NodeReaderProtocol* r = reader(c.reader);
        ASSERT_NE(r, nullptr);
        flatbuffers::FlatBufferBuilder builder;
        std::vector<uint8_t> bytes = finish(builder, c.build(builder));
        Node* node = r->createNodeWithFlatBuffers(flatbuffers::GetRoot<flatbuffers::Table>(bytes.data()));
        ASSERT_NE(node, nullptr);
        c.check(node);
    }
}

} // namespace
} // namespace kiln::test
