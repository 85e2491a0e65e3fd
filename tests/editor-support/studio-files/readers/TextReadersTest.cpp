// The text readers on the old formats: one table of cases for JSON options,
// one for binary options nodes.
#include <functional>
#include <string>
#include <vector>

#include "core/ObjectFactory.h"
#include "editor-support/studio-files/readers/ContainerReaderRegistry.h"
#include "editor-support/studio-files/readers/ReaderContext.h"
#include "editor-support/studio-files/readers/TextAtlasReader.h"
#include "editor-support/studio-files/readers/TextReader.h"
#include "editor-support/studio-files/readers/WidgetReaderProtocol.h"
#include "editor-support/studio-files/support/ContainerReaderFixtures.h"
#include "support/UiTestSupport.h"
#include "ui/Text.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/TextField.h"

namespace kiln::test {
namespace {

using kilnstudio::WidgetReaderProtocol;

// The text widgets with their stored file names in view.
class AtlasProbe : public ui::TextAtlas {
public:
    // Built like the usual create: new, init, then autorelease, so the probe is owned by the
    // autorelease pool like the widgets from the other makers.
    static AtlasProbe* create() {
        auto* probe = new AtlasProbe();
        probe->init();
        probe->autorelease();
        return probe;
    }
    // These accessors read the fields that the reader fills, so a case can compare the stored file
    // name, string, start character and item size directly.
    const std::string& file() const { return _charMapFileName; }
    const std::string& value() const { return _stringValue; }
    const std::string& start() const { return _startCharMap; }
    // The item width and height are converted to float so they can be compared as a Size.
    Size item() const { return Size(float(_itemWidth), float(_itemHeight)); }
};

class BMFontProbe : public ui::TextBMFont {
public:
    static BMFontProbe* create() {
        auto* probe = new BMFontProbe();
        probe->init();
        probe->autorelease();
        return probe;
    }
    // The stored .fnt file name, which stays empty when the reader loads no file.
    const std::string& file() const { return _fntFileName; }
};

// One old-format case: make gives a fresh widget of the reader's kind and options holds the
// fields. check gets the document folder because resolved file names begin with it.
struct OldFormatCase {
    const char* name;
    const char* reader;
    std::function<ui::Widget*()> make;
    Doc options;
    std::function<void(ui::Widget*, const std::string& folder)> check;
};

// Casts to the expected kind and, if the widget is of another kind, records a failure without
// ending the test.
template <typename T>
T* as(ui::Widget* widget) {
    auto* typed = dynamic_cast<T*>(widget);
    EXPECT_NE(typed, nullptr);
    return typed;
}

class TextReadersTest : public UiFixture {
public:
    TextReadersTest() {
        // Registers the readers under their names, so reader() can find them through
        // ObjectFactory.
        kilnstudio::registerContainerReaders();
        // The checks expect folderPath followed directly by a file name, so the trailing slash is
        // part of it.
        folderPath = folder.path() + "/";
        // With the folder set, file names in the options are resolved against it: "digits.png"
        // becomes folderPath + "digits.png", which is the value the checks compare with.
        kilnstudio::ReaderContext::setDocumentFolder(folderPath);
        writePng(folder.file("digits.png"), 240, 32);
        writePng(folder.file("page.png"), 256, 32);
        FntFont font = cellFont(u"AB");
        font.page = "page.png";
        writeText(folder.file("font.fnt"), fntText(font));
        // An empty face.ttf is enough for the cases, which only compare its resolved path.
        writeText(folder.file("face.ttf"), "");
    }
    // Clears the folder so that the setting does not reach later tests after this temporary folder
    // is gone.
    ~TextReadersTest() override { kilnstudio::ReaderContext::setDocumentFolder(""); }

    WidgetReaderProtocol* reader(const char* name) {
        // Gives null when the name is unregistered or the object is not a WidgetReaderProtocol,
        // and the loops assert on that.
        return dynamic_cast<WidgetReaderProtocol*>(ObjectFactory::getInstance()->createObject(name));
    }

    TempFolder folder;
    std::string folderPath;
};

// Each maker creates a new widget on every call. The atlas and bitmap font makers use the probes
// so their stored fields can be read.
std::function<ui::Widget*()> makeText = [] { return ui::Text::create(); };
std::function<ui::Widget*()> makeAtlas = [] { return AtlasProbe::create(); };
std::function<ui::Widget*()> makeBMFont = [] { return BMFontProbe::create(); };
std::function<ui::Widget*()> makeField = [] { return ui::TextField::create(); };

// Each case applies JSON options to a fresh widget, then checks the result against the fields it
// set or against the reader's defaults.
TEST_F(TextReadersTest, OldJsonOptionsGiveEachTextKindItsPropertiesAndDefaults) {
    const std::vector<OldFormatCase> cases = {
        {"text defaults", "TextReader", makeText, Doc::object({}),
         [](ui::Widget* w, const std::string&) {
             auto* text = as<ui::Text>(w);
             EXPECT_EQ(text->getString(), "Text Label");
             EXPECT_EQ(text->getFontSize(), 20);
             EXPECT_EQ(text->getFontName(), "");
             EXPECT_FALSE(text->isTouchScaleChangeEnabled());
             EXPECT_EQ(text->getTextAreaSize(), Size::ZERO);
             EXPECT_EQ(text->getTextHorizontalAlignment(), TextHAlignment::LEFT);
             // With no name in the options, the widget is named "default", and the colour stays
             // white.
             EXPECT_EQ(text->getName(), "default");
             EXPECT_EQ(text->getColor(), Color3B::WHITE);
         }},
        {"text values; one area side sets no area", "TextReader", makeText,
         Doc::object({{"text", Doc::str("Score")},
                      {"fontSize", Doc::integer(31)},
                      {"fontName", Doc::str("DejaVu Sans")},
                      {"touchScaleEnable", Doc::boolean(true)},
                      {"areaWidth", Doc::num(120)},
                      {"hAlignment", Doc::integer(2)},
                      {"vAlignment", Doc::integer(1)},
                      {"colorR", Doc::integer(0)}}),
         [](ui::Widget* w, const std::string&) {
             auto* text = as<ui::Text>(w);
             EXPECT_EQ(text->getString(), "Score");
             EXPECT_EQ(text->getFontSize(), 31);
             EXPECT_EQ(text->getFontName(), "DejaVu Sans");
             EXPECT_TRUE(text->isTouchScaleChangeEnabled());
             // areaWidth without areaHeight leaves the text area at zero.
             EXPECT_EQ(text->getTextAreaSize(), Size::ZERO);
             // hAlignment 2 gives RIGHT, and vAlignment 1 gives CENTER.
             EXPECT_EQ(text->getTextHorizontalAlignment(), TextHAlignment::RIGHT);
             EXPECT_EQ(text->getTextVerticalAlignment(), TextVAlignment::CENTER);
             // Only colorR is given, so the other two channels take 255, which gives (0, 255,
             // 255).
             EXPECT_EQ(text->getColor(), Color3B(0, 255, 255));
         }},
        {"text font file beside the document, both area sides", "TextReader", makeText,
         Doc::object({{"fontName", Doc::str("face.ttf")},
                      {"areaWidth", Doc::num(120)},
                      {"areaHeight", Doc::num(40)},
                      {"hAlignment", Doc::integer(9)}}),
         [](ui::Widget* w, const std::string& folder) {
             auto* text = as<ui::Text>(w);
             // fontName names a file that exists in the document folder, so the resolved path
             // replaces it.
             EXPECT_EQ(text->getFontName(), folder + "face.ttf");
             EXPECT_EQ(text->getTextAreaSize(), Size(120, 40));
             // An alignment outside the enumeration is not applied.
             EXPECT_EQ(text->getTextHorizontalAlignment(), TextHAlignment::LEFT);
         }},
        {"atlas defaults", "TextAtlasReader", makeAtlas,
         Doc::object({{"charMapFileData", Doc::object({{"path", Doc::str("digits.png")}})}}),
         [](ui::Widget* w, const std::string& folder) {
             auto* atlas = as<AtlasProbe>(w);
             // Given only a path, the atlas takes "12345678", cells of 24 by 32 and no start
             // character.
             EXPECT_EQ(atlas->value(), "12345678");
             EXPECT_EQ(atlas->file(), folder + "digits.png");
             EXPECT_EQ(atlas->item(), Size(24, 32));
             EXPECT_EQ(atlas->start(), "");
         }},
        {"atlas values", "TextAtlasReader", makeAtlas,
         Doc::object({{"charMapFileData", resourceDoc("digits.png", 0)},
                      {"stringValue", Doc::str("0042")},
                      {"itemWidth", Doc::integer(24)},
                      {"itemHeight", Doc::integer(30)},
                      {"startCharMap", Doc::str("0")}}),
         [](ui::Widget* w, const std::string& folder) {
             auto* atlas = as<AtlasProbe>(w);
             EXPECT_EQ(atlas->value(), "0042");
             EXPECT_EQ(atlas->file(), folder + "digits.png");
             EXPECT_EQ(atlas->item(), Size(24, 30));
             EXPECT_EQ(atlas->start(), "0");
         }},
        {"atlas from a sprite frame sets nothing", "TextAtlasReader", makeAtlas,
         Doc::object({{"charMapFileData", resourceDoc("digits.png", 1)}, {"stringValue", Doc::str("7")}}),
         [](ui::Widget* w, const std::string&) {
             auto* atlas = as<AtlasProbe>(w);
             // Resource type 1 leaves both the file name and the string empty, even though a
             // string is given.
             EXPECT_EQ(atlas->file(), "");
             EXPECT_EQ(atlas->value(), "");
         }},
        {"bitmap font", "TextBMFontReader", makeBMFont,
         Doc::object({{"fileNameData", resourceDoc("font.fnt", 0)}}),
         [](ui::Widget* w, const std::string& folder) {
             auto* label = as<BMFontProbe>(w);
             EXPECT_EQ(label->file(), folder + "font.fnt");
             EXPECT_EQ(label->getString(), "Text Label");
         }},
        {"bitmap font from a sprite frame loads no file", "TextBMFontReader", makeBMFont,
         Doc::object({{"fileNameData", resourceDoc("font.fnt", 1)}, {"text", Doc::str("AB")}}),
         [](ui::Widget* w, const std::string&) {
             auto* label = as<BMFontProbe>(w);
             // Type 1 skips only the file, and the text "AB" is still applied.
             EXPECT_EQ(label->file(), "");
             EXPECT_EQ(label->getString(), "AB");
         }},
        {"text field defaults", "TextFieldReader", makeField,
         Doc::object({{"maxLength", Doc::integer(3)}, {"passwordStyleText", Doc::str("#")}}),
         [](ui::Widget* w, const std::string&) {
             auto* field = as<ui::TextField>(w);
             // Without a text key, the field takes this default string.
             EXPECT_EQ(field->getString(), "Text Tield");
             EXPECT_EQ(field->getFontSize(), 20);
             EXPECT_EQ(field->getFontName(), "");
             EXPECT_FALSE(field->isMaxLengthEnabled());
             // Without the switches the limit and the style are not read.
             EXPECT_NE(field->getMaxLength(), 3);
             EXPECT_FALSE(field->isPasswordEnabled());
             EXPECT_STRNE(field->getPasswordStyleText(), "#");
         }},
        {"text field values", "TextFieldReader", makeField,
         Doc::object({{"placeHolder", Doc::str("name")},
                      {"text", Doc::str("")},
                      {"fontName", Doc::str("face.ttf")},
                      {"touchSizeWidth", Doc::num(80)},
                      {"touchSizeHeight", Doc::num(20)},
                      {"maxLengthEnable", Doc::boolean(true)},
                      {"passwordEnable", Doc::boolean(true)}}),
         [](ui::Widget* w, const std::string&) {
             auto* field = as<ui::TextField>(w);
             EXPECT_EQ(field->getPlaceHolder(), "name");
             EXPECT_EQ(field->getString(), "");
             // The field's font name is not looked up beside the document.
             EXPECT_EQ(field->getFontName(), "face.ttf");
             EXPECT_EQ(field->getTouchSize(), Size(80, 20));
             EXPECT_TRUE(field->isMaxLengthEnabled());
             // The switches are on but no limit or style is given, so the field's defaults of 10
             // and "*" remain.
             EXPECT_EQ(field->getMaxLength(), 10);
             EXPECT_TRUE(field->isPasswordEnabled());
             EXPECT_STREQ(field->getPasswordStyleText(), "*");
         }},
    };
    for (const OldFormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetReaderProtocol* r = reader(c.reader);
        ASSERT_NE(r, nullptr);
        ui::Widget* widget = c.make();
        // A parse error ends the case before the reader sees the document.
        auto json = jsonOptions(c.options);
        ASSERT_FALSE(json->HasParseError());
        r->setPropsFromJsonDictionary(widget, *json);
        c.check(widget, folderPath);
    }
}

// The same readers, fed from binary options nodes, where several fields are read differently from
// JSON.
TEST_F(TextReadersTest, OldBinaryOptionsGiveEachTextKindItsProperties) {
    const std::vector<OldFormatCase> cases = {
        {"text; one area side keeps the other; only 1 is true", "TextReader", makeText,
         Doc::object({{"text", Doc::str("Score")},
                      {"fontSize", Doc::integer(31)},
                      {"fontName", Doc::str("face.ttf")},
                      {"touchScaleEnable", Doc::str("true")},
                      {"areaHeight", Doc::num(40)},
                      {"areaWidth", Doc::num(120)},
                      {"vAlignment", Doc::integer(2)},
                      {"name", Doc::str("")}}),
         [](ui::Widget* w, const std::string& folder) {
             auto* text = as<ui::Text>(w);
             EXPECT_EQ(text->getString(), "Score");
             EXPECT_EQ(text->getFontSize(), 31);
             EXPECT_EQ(text->getFontName(), folder + "face.ttf");
             // In this format only 1 counts as true, so the string "true" leaves touch scaling
             // off.
             EXPECT_FALSE(text->isTouchScaleChangeEnabled());
             // areaHeight comes before areaWidth. The height read first is kept until the width
             // arrives, and together they set the area to 120 by 40.
             EXPECT_EQ(text->getTextAreaSize(), Size(120, 40));
             // vAlignment 2 gives BOTTOM.
             EXPECT_EQ(text->getTextVerticalAlignment(), TextVAlignment::BOTTOM);
             // An empty name leaves the widget named "default".
             EXPECT_EQ(text->getName(), "default");
         }},
        {"atlas: sizes truncated, path beside the document", "TextAtlasReader", makeAtlas,
         Doc::object({{"stringValue", Doc::str("12")},
                      {"startCharMap", Doc::str("0")},
                      {"charMapFileData", resourceDoc("digits.png", 0)},
                      {"itemWidth", Doc::num(24.9)},
                      {"itemHeight", Doc::num(32)},
                      {"colorG", Doc::integer(10)}}),
         [](ui::Widget* w, const std::string& folder) {
             auto* atlas = as<AtlasProbe>(w);
             EXPECT_EQ(atlas->value(), "12");
             EXPECT_EQ(atlas->start(), "0");
             EXPECT_EQ(atlas->file(), folder + "digits.png");
             // itemWidth 24.9 is truncated to 24.
             EXPECT_EQ(atlas->item(), Size(24, 32));
             // colorG 10, with the other channels absent, gives (255, 10, 255).
             EXPECT_EQ(atlas->getColor(), Color3B(255, 10, 255));
         }},
        {"atlas: a path of two characters is no path; missing sizes take 24 x 32", "TextAtlasReader", makeAtlas,
         Doc::object({{"stringValue", Doc::str("3")}, {"charMapFileData", resourceDoc("ab", 0)}}),
         [](ui::Widget* w, const std::string&) {
             auto* atlas = as<AtlasProbe>(w);
             // The two-character path "ab" is not resolved, so no file is set. With no sizes
             // given, the cells are 24 by 32.
             EXPECT_EQ(atlas->file(), "");
             EXPECT_EQ(atlas->item(), Size(24, 32));
         }},
        {"atlas: a sprite frame sets nothing", "TextAtlasReader", makeAtlas,
         Doc::object({{"stringValue", Doc::str("3")}, {"charMapFileData", resourceDoc("digits.png", 1)}}),
         [](ui::Widget* w, const std::string&) { EXPECT_EQ(as<AtlasProbe>(w)->value(), ""); }},
        {"bitmap font", "TextBMFontReader", makeBMFont,
         Doc::object({{"fileNameData", resourceDoc("font.fnt", 0)}, {"text", Doc::str("BA")}}),
         [](ui::Widget* w, const std::string& folder) {
             auto* label = as<BMFontProbe>(w);
             EXPECT_EQ(label->file(), folder + "font.fnt");
             EXPECT_EQ(label->getString(), "BA");
         }},
        {"text field: the limit applies without its switch", "TextFieldReader", makeField,
         Doc::object({{"placeHolder", Doc::str("name")},
                      {"text", Doc::str("ab")},
                      {"fontSize", Doc::integer(18)},
                      {"fontName", Doc::str("DejaVu Sans")},
                      {"touchSizeWidth", Doc::num(80)},
                      {"maxLength", Doc::integer(4)},
                      {"passwordEnable", Doc::boolean(true)},
                      {"passwordStyleText", Doc::str("#")}}),
         [](ui::Widget* w, const std::string&) {
             auto* field = as<ui::TextField>(w);
             EXPECT_EQ(field->getPlaceHolder(), "name");
             EXPECT_EQ(field->getString(), "ab");
             EXPECT_EQ(field->getFontSize(), 18);
             EXPECT_EQ(field->getFontName(), "DejaVu Sans");
             EXPECT_EQ(field->getTouchSize().width, 80);
             // maxLength 4 is applied although isMaxLengthEnabled stays false, unlike in the JSON
             // format.
             EXPECT_FALSE(field->isMaxLengthEnabled());
             EXPECT_EQ(field->getMaxLength(), 4);
             EXPECT_TRUE(field->isPasswordEnabled());
             // The password style "#" is applied along with the password switch.
             EXPECT_STREQ(field->getPasswordStyleText(), "#");
         }},
    };
    for (const OldFormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetReaderProtocol* r = reader(c.reader);
        ASSERT_NE(r, nullptr);
        ui::Widget* widget = c.make();
        auto csb = csbOptions(c.options);
        ASSERT_NE(csb->root, nullptr);
        // setPropsFromBinary reads the loader and root node of the built csb options.
        r->setPropsFromBinary(widget, &csb->loader, csb->root);
        c.check(widget, folderPath);
    }
}

// A reader's binary pass keeps scratch values on its shared instance; none of
// them may reach the next widget it reads.
TEST_F(TextReadersTest, OneBinaryPassLeavesNothingForTheNextWidget) {
    WidgetReaderProtocol* r = reader("TextAtlasReader");
    // The first atlas gets size and position percentages, an explicit 300 by 90 size, a file and
    // cells of 10 by 12.
    auto first = csbOptions(Doc::object({{"sizePercentX", Doc::num(0.5)},
                                         {"positionPercentY", Doc::num(0.25)},
                                         {"width", Doc::num(300)},
                                         {"height", Doc::num(90)},
                                         {"charMapFileData", resourceDoc("digits.png", 0)},
                                         {"itemWidth", Doc::num(10)},
                                         {"itemHeight", Doc::num(12)}}));
    auto second = csbOptions(Doc::object({{"stringValue", Doc::str("5")}}));
    AtlasProbe* a = AtlasProbe::create();
    // With content adaptation off, the widget's size follows the stored width and height, 300 by
    // 90.
    a->ignoreContentAdaptWithSize(false);
    r->setPropsFromBinary(a, &first->loader, first->root);
    EXPECT_EQ(a->getContentSize(), Size(300, 90));
    EXPECT_EQ(a->item(), Size(10, 12));

    AtlasProbe* b = AtlasProbe::create();
    b->ignoreContentAdaptWithSize(false);
    r->setPropsFromBinary(b, &second->loader, second->root);
    // The second node sets none of these values. So zero sizes, zero percentages, cells of 24 by
    // 32 and an empty file show that nothing from the first pass carried over.
    EXPECT_EQ(b->getContentSize(), Size::ZERO);
    EXPECT_EQ(b->getSizePercent(), Vec2::ZERO);
    EXPECT_EQ(b->getPositionPercent(), Vec2::ZERO);
    EXPECT_EQ(b->item(), Size(24, 32));
    EXPECT_EQ(b->file(), "");
}

// A driver that pairs a reader with a widget of another kind gets a log line,
// not a bad cast.
TEST_F(TextReadersTest, AWidgetOfAnotherKindIsSkipped) {
    LogCapture log;
    // A TextField is a widget but neither a Text nor a TextAtlas, so both readers log and skip it.
    ui::Widget* plain = ui::TextField::create();
    auto json = jsonOptions(Doc::object({{"text", Doc::str("x")}}));
    reader("TextReader")->setPropsFromJsonDictionary(plain, *json);
    auto csb = csbOptions(Doc::object({{"stringValue", Doc::str("x")}}));
    reader("TextAtlasReader")->setPropsFromBinary(plain, &csb->loader, csb->root);
    EXPECT_TRUE(log.contains("TextReader: the node is not a widget of the reader's kind"));
    EXPECT_TRUE(log.contains("TextAtlasReader: the node is not a widget of the reader's kind"));
    // The field's string stays empty, because the "x" meant for a Text was not applied.
    EXPECT_EQ(dynamic_cast<ui::TextField*>(plain)->getString(), "");
}

} // namespace
} // namespace kiln::test
