// The parts the widget readers (button, check box, image view, loading bar,
// slider) share, for every reader that uses them: in every form each texture
// slot's resource reaches its own loader and each editor XML element its own
// table field; the nine-slice insets of the old forms.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "WidgetReaderOptions_generated.h"
#include "editor-support/studio-files/readers/ReaderRegistry.h"
#include "editor-support/studio-files/readers/WidgetReader.h"
#include "editor-support/studio-files/support/ReaderFixtures.h"
#include "editor-support/studio/CsbLoader.h"
#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"
#include "editor-support/studio/support/StudioDoc.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/LoadingBar.h"
#include "ui/Slider.h"

namespace kiln::test {
namespace {

using ui::Widget;

// A widget with the file names its loaders recorded in view, in the order of
// its options table's resource fields.
template <class Base>
class Probe : public Base {
public:
    // Constructs the probe, runs init before any reader touches it, then autoreleases it, so it is
    // handled like a widget returned by one of the ui create functions.
    static Probe* create() {
        auto* probe = new Probe();
        probe->init();
        probe->autorelease();
        return probe;
    }
    // Specialised per widget below. Each list follows the order of that kind's slots in kinds(),
    // and the slot test compares the two position by position.
    std::vector<std::string> files() const;
};

template <>
std::vector<std::string> Probe<ui::Button>::files() const {
    // Deriving from the widget lets the probe read these protected file-name members directly.
    // They come in the order normal, pressed, disabled, matching the Button slots.
    return {_normalFileName, _clickedFileName, _disabledFileName};
}
template <>
std::vector<std::string> Probe<ui::CheckBox>::files() const {
    // Background, selected background, cross, disabled background, disabled cross: the CheckBox
    // slot order.
    return {_backGroundFileName, _backGroundSelectedFileName, _frontCrossFileName, _backGroundDisabledFileName,
            _frontCrossDisabledFileName};
}
template <>
std::vector<std::string> Probe<ui::ImageView>::files() const {
    // Image view and loading bar each record a single texture file, so their lists have one entry.
    return {_textureFile};
}
template <>
std::vector<std::string> Probe<ui::LoadingBar>::files() const {
    return {_textureFile};
}
template <>
std::vector<std::string> Probe<ui::Slider>::files() const {
    // The bar texture comes first, then the three ball states, then the progress bar, as in the
    // Slider slots.
    return {_textureFile, _slidBallNormalTextureFile, _slidBallPressedTextureFile, _slidBallDisabledTextureFile,
            _progressBarTextureFile};
}

// Ties one texture slot to its key in the old forms, its element in the editor XML and the vtable
// offset of its table field, so a test can address the same slot in all three.
struct Slot {
    const char* oldKey;     // old JSON and binary key
    const char* xmlElement; // editor XML element
    // Used with Table::GetPointer to fetch this slot's ResourceData from a verified options table.
    flatbuffers::voffset_t field;
};

// One widget kind under test: its class name, a factory for its probe, a reader of the probe's
// recorded files, and its slots in files() order.
struct Kind {
    const char* className;
    std::function<Widget*()> make;
    std::function<std::vector<std::string>(Widget*)> files;
    std::vector<Slot> slots;
    // A reader name is the class name followed by "Reader", as in ButtonReader.
    std::string reader() const { return std::string(className) + "Reader"; }
};

template <class Base>
Kind kind(const char* className, std::vector<Slot> slots) {
    return {className, [] { return static_cast<Widget*>(Probe<Base>::create()); },
            [](Widget* w) { return static_cast<Probe<Base>*>(w)->files(); }, std::move(slots)};
}

std::vector<Kind> kinds() {
    using B = flatbuffers::ButtonOptions;
    using C = flatbuffers::CheckBoxOptions;
    using S = flatbuffers::SliderOptions;
    return {
        kind<ui::Button>("Button", {{"normalData", "NormalFileData", B::VT_NORMALDATA},
                                    {"pressedData", "PressedFileData", B::VT_PRESSEDDATA},
                                    {"disabledData", "DisabledFileData", B::VT_DISABLEDDATA}}),
        kind<ui::CheckBox>("CheckBox",
                           {{"backGroundBoxData", "NormalBackFileData", C::VT_BACKGROUNDBOXDATA},
                            {"backGroundBoxSelectedData", "PressedBackFileData", C::VT_BACKGROUNDBOXSELECTEDDATA},
                            {"frontCrossData", "NodeNormalFileData", C::VT_FRONTCROSSDATA},
                            {"backGroundBoxDisabledData", "DisableBackFileData", C::VT_BACKGROUNDBOXDISABLEDDATA},
                            {"frontCrossDisabledData", "NodeDisableFileData", C::VT_FRONTCROSSDISABLEDDATA}}),
        kind<ui::ImageView>("ImageView",
                            {{"fileNameData", "FileData", flatbuffers::ImageViewOptions::VT_FILENAMEDATA}}),
        kind<ui::LoadingBar>("LoadingBar",
                             {{"textureData", "ImageFileData", flatbuffers::LoadingBarOptions::VT_TEXTUREDATA}}),
        kind<ui::Slider>("Slider", {{"barFileNameData", "BackGroundData", S::VT_BARFILENAMEDATA},
                                    {"ballNormalData", "BallNormalData", S::VT_BALLNORMALDATA},
                                    {"ballPressedData", "BallPressedData", S::VT_BALLPRESSEDDATA},
                                    {"ballDisabledData", "BallDisabledData", S::VT_BALLDISABLEDDATA},
                                    {"progressBarData", "ProgressBarData", S::VT_PROGRESSBARDATA}}),
    };
}

// The fixture's images, one a slot, all of distinct sizes.
const char* const kImages[] = {"n.png", "p.png", "d.png", "x.png", "y.png"};

// Returns "<absent>" for a missing string, so a missing field and an empty one fail with different
// messages.
std::string str(const flatbuffers::String* s) { return s ? s->str() : "<absent>"; }

using WidgetReaderSharedParts = ReaderFixture;

// Slots are written last to first, so a reader that took them by position
// instead of by name would load the wrong image.
TEST_F(WidgetReaderSharedParts, EachSlotLoadsItsOwnImageInEveryForm) {
    enum class Form { Json, Binary, Table };
    const std::pair<Form, const char*> forms[] = {
        {Form::Json, "old JSON"}, {Form::Binary, "old binary"}, {Form::Table, "editor XML through a table"}};
    for (const Kind& k : kinds()) {
        std::vector<std::string> expected;
        std::vector<std::pair<std::string, Doc>> members;
        std::string xml = "<AbstractNodeData>";
        // Counts down from the last slot to the first. For three slots, i takes 2, 1 and 0, and
        // the i-- > 0 test stops after 0 without the unsigned index wrapping.
        for (size_t i = k.slots.size(); i-- > 0;) {
            // Slot i always gets kImages[i], whatever its place in the output. Each slot has an
            // empty sheet name and resourceType 0, which marks a local file.
            members.push_back({k.slots[i].oldKey, Doc::object({{"path", Doc::str(kImages[i])},
                                                               {"plistFile", Doc::str("")},
                                                               {"resourceType", Doc::integer(0)}})});
            // Tables carry paths as the converter stored them.
            xml += std::string("<") + k.slots[i].xmlElement + " Type=\"Normal\" Path=\"" + folder() + kImages[i] +
                   "\" Plist=\"\"/>";
        }
        xml += "</AbstractNodeData>";
        for (size_t i = 0; i < k.slots.size(); ++i) {
            // Expected files are in slot order with the document's folder prefixed. The old forms
            // add that folder to local paths, and the XML already carries it.
            expected.push_back(folder() + kImages[i]);
        }
        // One options value feeds both old forms, so JSON and binary see identical content.
        const Doc options = Doc::object(members);
        for (const auto& [form, formName] : forms) {
            SCOPED_TRACE(k.reader() + " from " + formName);
            auto* reader = ReaderFixture::reader(k.reader());
            ASSERT_NE(reader, nullptr);
            // A fresh probe for each form keeps file names left by an earlier form from satisfying
            // this one.
            Widget* widget = k.make();
            if (form == Form::Json) {
                rapidjson::Document doc;
                doc.Parse(toJson(options).c_str());
                ASSERT_FALSE(doc.HasParseError());
                reader->setPropsFromJsonDictionary(widget, doc);
            } else if (form == Form::Binary) {
                // toCsb writes the options in the binary form. The loader must parse them back
                // before its root node can be handed to setPropsFromBinary.
                const std::string bytes = toCsb(options);
                kilnstudio::CsbLoader loader;
                ASSERT_TRUE(loader.ReadCsbBinBuff(bytes.data(), bytes.size()));
                reader->setPropsFromBinary(widget, &loader, loader.GetRootNode());
            } else {
                const std::vector<uint8_t> file = nodeFileFromXml(k.className, xml);
                // The XML becomes a node file whose options table is fetched only after
                // verification; a null table stops this kind.
                const flatbuffers::Table* table = verifiedNodeOptions(file, k.reader());
                ASSERT_NE(table, nullptr);
                reader->setPropsWithFlatBuffers(widget, table);
            }
            EXPECT_EQ(k.files(widget), expected);
        }
    }
}

// Each element fills its own field; every sheet reference joins the
// document's textures in document order, a repeated element's too, and the
// later element of a name is the one kept. Elements left out still get a
// table, with empty texts.
TEST_F(WidgetReaderSharedParts, EditorXmlElementsFillTheirOwnFieldsAndListTheirSheets) {
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.reader());
        std::string xml = "<AbstractNodeData>";
        std::vector<std::string> sheets;
        // Written last slot first again. Each element is a sheet frame fN.png in sN.plist, so N
        // ties every value to its slot.
        for (size_t i = k.slots.size(); i-- > 0;) {
            const std::string n = std::to_string(i);
            xml += std::string("<") + k.slots[i].xmlElement + " Type=\"PlistSubImage\" Path=\"f" + n +
                   ".png\" Plist=\"s" + n + ".plist\"/>";
            // Sheets are expected in document order, which is reverse slot order, for example s2,
            // s1, s0 for a button.
            sheets.push_back("s" + n + ".plist");
        }
        // A second Normal element for slot 0 comes last and should replace the first. Its own
        // sheet name is not expected in the texture list, while s0.plist from the replaced element
        // stays in it.
        xml += std::string("<") + k.slots[0].xmlElement + " Type=\"Normal\" Path=\"again.png\" Plist=\"again.plist\"/>";
        xml += "</AbstractNodeData>";

        const std::vector<uint8_t> file = nodeFileFromXml(k.className, xml);
        const flatbuffers::Table* table = verifiedNodeOptions(file, k.reader());
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(fileTextures(file), sheets);
        for (size_t i = 0; i < k.slots.size(); ++i) {
            SCOPED_TRACE(k.slots[i].xmlElement);
            auto* resource = table->GetPointer<const flatbuffers::ResourceData*>(k.slots[i].field);
            ASSERT_NE(resource, nullptr);
            const std::string n = std::to_string(i);
            // Slot 0 carries the repeated element's values and resourceType 0. Every other slot
            // keeps its sheet frame with resourceType 1.
            EXPECT_EQ(str(resource->path()), i == 0 ? "again.png" : "f" + n + ".png");
            EXPECT_EQ(str(resource->plistFile()), i == 0 ? "again.plist" : "s" + n + ".plist");
            EXPECT_EQ(resource->resourceType(), i == 0 ? 0 : 1);
        }

        // An empty data element must still yield a table with a resource for every slot.
        const std::vector<uint8_t> bare = nodeFileFromXml(k.className, "<AbstractNodeData/>");
        const flatbuffers::Table* bareTable = verifiedNodeOptions(bare, k.reader());
        ASSERT_NE(bareTable, nullptr);
        EXPECT_TRUE(fileTextures(bare).empty());
        for (const Slot& slot : k.slots) {
            SCOPED_TRACE(std::string("bare ") + slot.xmlElement);
            auto* resource = bareTable->GetPointer<const flatbuffers::ResourceData*>(slot.field);
            ASSERT_NE(resource, nullptr);
            // Empty rather than "<absent>", so the strings are written even when no element
            // supplied them.
            EXPECT_EQ(str(resource->path()), "");
            EXPECT_EQ(str(resource->plistFile()), "");
            EXPECT_EQ(resource->resourceType(), 0);
        }
    }
}

// Each inset key lands in its own edge; without them JSON takes the reader's
// defaults and the binary form zero.
TEST_F(WidgetReaderSharedParts, NineSliceInsetsInBothOldForms) {
    // One reader under test, a factory for a plain widget of its kind, a getter for that widget's
    // insets, and the insets JSON falls back to.
    struct Row {
        const char* reader;
        std::function<Widget*()> make;
        std::function<Rect(Widget*)> caps;
        Rect jsonDefault;
        // The button keeps insets only with an image that holds them.
        bool withImage = false;
    };
    const Row rows[] = {
        {"ButtonReader", [] { return static_cast<Widget*>(ui::Button::create()); },
         [](Widget* w) { return static_cast<ui::Button*>(w)->getCapInsetsNormalRenderer(); }, Rect::ZERO, true},
        {"ImageViewReader", [] { return static_cast<Widget*>(ui::ImageView::create()); },
         [](Widget* w) { return static_cast<ui::ImageView*>(w)->getCapInsets(); }, Rect(0, 0, 1, 1)},
        {"LoadingBarReader", [] { return static_cast<Widget*>(ui::LoadingBar::create()); },
         [](Widget* w) { return static_cast<ui::LoadingBar*>(w)->getCapInsets(); }, Rect(0, 0, 1, 1)},
    };
    for (const Row& row : rows) {
        // Every row runs in both forms, with and without inset keys, giving four cases per reader.
        for (bool json : {true, false}) {
            for (bool given : {true, false}) {
                SCOPED_TRACE(std::string(row.reader) + (json ? " JSON" : " binary") +
                             (given ? " with insets" : " without insets"));
                std::vector<std::pair<std::string, Doc>> members = {{"scale9Enable", Doc::boolean(true)}};
                if (row.withImage) {
                    members.push_back({"normalData", Doc::object({{"path", Doc::str("n.png")},
                                                                  {"plistFile", Doc::str("")},
                                                                  {"resourceType", Doc::integer(0)}})});
                }
                if (given) {
                    // The inset keys go in a scrambled order, so only a reader that looks each one
                    // up by key gets Rect(1, 2, 3, 4).
                    members.push_back({"capInsetsHeight", Doc::num(4)});
                    members.push_back({"capInsetsX", Doc::num(1)});
                    members.push_back({"capInsetsWidth", Doc::num(3)});
                    members.push_back({"capInsetsY", Doc::num(2)});
                }
                const Doc options = Doc::object(members);
                Widget* widget = row.make();
                auto* reader = ReaderFixture::reader(row.reader);
                ASSERT_NE(reader, nullptr);
                if (json) {
                    rapidjson::Document doc;
                    doc.Parse(toJson(options).c_str());
                    reader->setPropsFromJsonDictionary(widget, doc);
                } else {
                    const std::string bytes = toCsb(options);
                    kilnstudio::CsbLoader loader;
                    ASSERT_TRUE(loader.ReadCsbBinBuff(bytes.data(), bytes.size()));
                    reader->setPropsFromBinary(widget, &loader, loader.GetRootNode());
                }
                // Given insets always read back as (1, 2, 3, 4). Without them, JSON yields the
                // row's default, which is zero for the button and (0, 0, 1, 1) for the other two,
                // and the binary form yields zero for all three.
                EXPECT_EQ(row.caps(widget), given ? Rect(1, 2, 3, 4) : json ? row.jsonDefault : Rect::ZERO);
            }
        }
    }
}

} // namespace
} // namespace kiln::test
