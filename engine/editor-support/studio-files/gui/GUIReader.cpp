/*
 * Loads a UI file, JSON or binary, into a widget tree by choosing a version reader from the file's
 * version string. One shared instance registers the widget readers and the widget class names with
 * the object factory when it is made. Each load first records the file's folder as the document
 * folder, so it must run before anything that resolves paths against it. The instance also keeps a
 * bounded store of design sizes by file name and a table of parse callbacks by class type.
 */
#include "editor-support/studio-files/gui/GUIReader.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/Data.h"
#include "core/JsonParsing.h"
#include "core/Log.h"
#include "core/TextNumbers.h"
#include "core/ObjectFactory.h"
#include "editor-support/studio-files/gui/WidgetPropertiesReader0250.h"
#include "editor-support/studio-files/gui/WidgetPropertiesReader0300.h"
#include "editor-support/studio-files/readers/ReaderContext.h"
#include "editor-support/studio-files/readers/ReaderRegistry.h"
#include "editor-support/studio/CsbLoader.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "platform/FileUtils.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/TextField.h"

namespace kilnstudio {

using kiln::ui::Widget;

namespace {

// The version readers are plain objects owned by one load.
template <class Reader>
std::unique_ptr<Reader, void (*)(Reader*)> newVersionReader() {
    // A null pointer when allocation fails; the reader is deleted when the load returns.
    return {new (std::nothrow) Reader(), [](Reader* reader) { delete reader; }};
}

// "ui/main/a.json" gives "ui/main/"; a name with no slash or a null name gives an empty folder.
std::string guiFolderOf(const char* fileName) {
    const std::string name = fileName ? fileName : "";
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

void registerGuiWidgetClass(const char* name, kiln::Ref* (*create)()) {
    kiln::ObjectFactory::getInstance()->registerType(kiln::ObjectFactory::TInfo(name, create));
}

} // namespace

GUIReader* GUIReader::s_sharedReader = nullptr;

GUIReader* GUIReader::getInstance() {
    // Made on first use; after destroyInstance the next call makes a new one, which registers
    // everything again.
    if (!s_sharedReader) {
        s_sharedReader = new (std::nothrow) GUIReader();
    }
    return s_sharedReader;
}

void GUIReader::destroyInstance() {
    delete s_sharedReader;
    s_sharedReader = nullptr;
}

GUIReader::GUIReader() {
    // The factory maps each class name to its create function.
    registerWidgetReaders();
    namespace ui = kiln::ui;
    registerGuiWidgetClass("Button", &ui::Button::createInstance);
    registerGuiWidgetClass("CheckBox", &ui::CheckBox::createInstance);
    registerGuiWidgetClass("ImageView", &ui::ImageView::createInstance);
    registerGuiWidgetClass("Text", &ui::Text::createInstance);
    registerGuiWidgetClass("TextAtlas", &ui::TextAtlas::createInstance);
    registerGuiWidgetClass("TextBMFont", &ui::TextBMFont::createInstance);
    registerGuiWidgetClass("LoadingBar", &ui::LoadingBar::createInstance);
    registerGuiWidgetClass("Slider", &ui::Slider::createInstance);
    registerGuiWidgetClass("TextField", &ui::TextField::createInstance);
    registerGuiWidgetClass("Layout", &ui::Layout::createInstance);
    registerGuiWidgetClass("ListView", &ui::ListView::createInstance);
    registerGuiWidgetClass("PageView", &ui::PageView::createInstance);
    registerGuiWidgetClass("ScrollView", &ui::ScrollView::createInstance);
    registerGuiWidgetClass("Widget", &ui::Widget::createInstance);
}

GUIReader::~GUIReader() = default;

void GUIReader::setFilePath(const std::string& path) {
    _filePath = path;
    ReaderContext::setDocumentFolder(path);
}

int GUIReader::getVersionInteger(const char* str) {
    const std::string text = str ? str : "";
    // Strings shorter than seven characters, such as "1.2.3", read as 0.
    if (text.length() < 7) {
        return 0;
    }
    std::string rest = text;
    std::string fields[4];
    for (int i = 0; i < 4; ++i) {
        const size_t dot = rest.find('.');
        if (dot == std::string::npos) {
            fields[i] = rest;
            if (!rest.empty()) {
                rest.pop_back();
            }
        } else {
            fields[i] = rest.substr(0, dot);
            rest = rest.substr(dot + 1);
        }
    }
    // Fields read clamped and summed in 64 bits: a file may give any digits.
    const long long sum = 1000LL * kiln::textnum::readInt(fields[0].c_str()) +
                          100LL * kiln::textnum::readInt(fields[1].c_str()) +
                          10LL * kiln::textnum::readInt(fields[2].c_str()) + kiln::textnum::readInt(fields[3].c_str());
    // The sum is clamped into int range.
    return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}

void GUIReader::storeFileDesignSize(const char* fileName, const kiln::Size& size) {
    const std::string name = fileName ? fileName : "";
    // Storing a name already held updates its sizes without moving it, so eviction follows first
    // store, not last use.
    if (std::find(_designSizeOrder.begin(), _designSizeOrder.end(), name) == _designSizeOrder.end()) {
        // Every file read used to leave its size behind for good: the oldest
        // files make room instead.
        while (_designSizeOrder.size() >= kMaxDesignSizes) {
            // Both keys of the oldest name are removed together, keeping the order list and the
            // map in step.
            _fileDesignSizes.erase(_designSizeOrder.front() + "width");
            _fileDesignSizes.erase(_designSizeOrder.front() + "height");
            _designSizeOrder.pop_front();
        }
        _designSizeOrder.push_back(name);
    }
    _fileDesignSizes[name + "width"] = kiln::Value(size.width);
    _fileDesignSizes[name + "height"] = kiln::Value(size.height);
}

// Returns a zero size unless both keys of the name are held.
kiln::Size GUIReader::getFileDesignSize(const char* fileName) const {
    const std::string name = fileName ? fileName : "";
    auto width = _fileDesignSizes.find(name + "width");
    auto height = _fileDesignSizes.find(name + "height");
    if (width == _fileDesignSizes.end() || height == _fileDesignSizes.end()) {
        return kiln::Size::ZERO;
    }
    return kiln::Size(width->second.asFloat(), height->second.asFloat());
}

void GUIReader::registerParseCallback(const std::string& classType, kiln::Ref* target, SEL_ParseEvent callback) {
    // One target and callback per class type; registering again replaces both.
    _parseTargets[classType] = target;
    _parseCallbacks[classType] = callback;
}

bool GUIReader::runParseCallback(const std::string& classType, kiln::Ref* widget, const rapidjson::Value& options) {
    auto target = _parseTargets.find(classType);
    auto callback = _parseCallbacks.find(classType);
    // False when the type has no entry or either part is null.
    if (target == _parseTargets.end() || callback == _parseCallbacks.end() || !target->second || !callback->second) {
        return false;
    }
    (target->second->*(callback->second))(classType, widget, options);
    return true;
}

Widget* GUIReader::widgetFromJsonFile(const char* fileName) {
    // The folder is set before reading, so the readers resolve paths against this file's folder.
    setFilePath(guiFolderOf(fileName));
    const std::string text = kiln::FileUtils::getInstance()->getStringFromFile(fileName ? fileName : "");
    rapidjson::Document document;
    if (text.empty() || !kiln::parseJson(document, text.c_str(), "GUIReader")) {
        // Stop here: loading an empty document would file an empty action
        // list over the actions this file's last good read left.
        kiln::log("GUIReader: %s is missing or not valid JSON", fileName ? fileName : "(null)");
        return nullptr;
    }
    const char* version = DictionaryHelper::getInstance()->getStringValue_json(document, "version");
    Widget* widget = nullptr;
    if (version && getVersionInteger(version) > 249) {
        auto reader = newVersionReader<WidgetPropertiesReader0300>();
        widget = reader ? reader->createWidget(document, _filePath.c_str(), fileName) : nullptr;
    } else {
        auto reader = newVersionReader<WidgetPropertiesReader0250>();
        widget = reader ? reader->createWidget(document, _filePath.c_str(), fileName) : nullptr;
    }
    return widget;
}

Widget* GUIReader::widgetFromBinaryFile(const char* fileName) {
    setFilePath(guiFolderOf(fileName));
    CsbLoader loader;
    if (!loader.ReadCsbFile(fileName ? fileName : "")) {
        kiln::log("GUIReader: %s is not a readable binary UI file", fileName ? fileName : "(null)");
        return nullptr;
    }
    stExpCsbNode* root = loader.GetRootNode();
    // Only an object or array root can hold the widget tree.
    const rapidjson::Type kind = root ? root->GetType(&loader) : rapidjson::kNullType;
    if (kind != rapidjson::kObjectType && kind != rapidjson::kArrayType) {
        kiln::log("GUIReader: %s holds no document", fileName);
        return nullptr;
    }
    // With no version key the version reads as 0 and the file is refused below.
    const char* version = "";
    stExpCsbNode* children = root->GetChildArray(&loader);
    for (int i = 0; i < root->GetChildNum(); ++i) {
        if (std::strcmp(children[i].GetName(&loader), "version") == 0) {
            version = children[i].GetValue(&loader);
            break;
        }
    }
    // Same threshold as the JSON path: 250 and above.
    if (getVersionInteger(version) >= 250) {
        auto reader = newVersionReader<WidgetPropertiesReader0300>();
        return reader ? reader->createWidgetFromBinary(&loader, root, fileName) : nullptr;
    }
    kiln::log("GUIReader: %s is older than version 250, which has no binary form", fileName);
    return nullptr;
}

} // namespace kilnstudio
