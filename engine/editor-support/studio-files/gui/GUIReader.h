#pragma once

#include <deque>
#include <map>
#include <string>

#include <rapidjson/document.h>

#include "core/Geometry.h"
#include "core/Ref.h"
#include "core/Value.h"

namespace kiln::ui {
class Widget;
}

namespace kilnstudio {

// A custom property parser: (class name, widget, custom options).
using SEL_ParseEvent = void (kiln::Ref::*)(const std::string&, kiln::Ref*, const rapidjson::Value&);
#define KILN_PARSE_SELECTOR(_SELECTOR) static_cast<kilnstudio::SEL_ParseEvent>(&_SELECTOR)

// Reads the older editor's UI files (JSON, or the old binary format) into
// widget trees, choosing the version reader by the document's "version".
class GUIReader : public kiln::Ref {
public:
    static GUIReader* getInstance();
    static void destroyInstance();

    // The root widget of a JSON UI file (autoreleased), or null.
    kiln::ui::Widget* widgetFromJsonFile(const char* fileName);
    // The root widget of an old binary UI file, or null; files before
    // version 250 have no binary form and give null.
    kiln::ui::Widget* widgetFromBinaryFile(const char* fileName);

    // "a.b.c.d" as a*1000 + b*100 + c*10 + d; 0 for texts under 7 characters.
    int getVersionInteger(const char* str);

    // Keeps the design size of a file under fileName + "width" and + "height".
    // Only the last kMaxDesignSizes files are kept.
    void storeFileDesignSize(const char* fileName, const kiln::Size& size);
    // The stored design size of a file; zero when none is stored.
    kiln::Size getFileDesignSize(const char* fileName) const;
    const kiln::ValueMap& getFileDesignSizes() const { return _fileDesignSizes; }
    static constexpr size_t kMaxDesignSizes = 256;

    // The folder of the file being read; widget readers put it in front of
    // local resource names.
    void setFilePath(const std::string& path);
    const std::string& getFilePath() const { return _filePath; }

    // The parser of a custom widget class's "customProperty", called on target.
    void registerParseCallback(const std::string& classType, kiln::Ref* target, SEL_ParseEvent callback);
    // Runs the parser registered for the class; false when none is.
    bool runParseCallback(const std::string& classType, kiln::Ref* widget, const rapidjson::Value& options);

    ~GUIReader() override;

protected:
    GUIReader();

private:
    std::string _filePath;
    kiln::ValueMap _fileDesignSizes;
    // File names in the order their design sizes were first stored.
    std::deque<std::string> _designSizeOrder;
    std::map<std::string, SEL_ParseEvent> _parseCallbacks;
    std::map<std::string, kiln::Ref*> _parseTargets;

    static GUIReader* s_sharedReader;
};

} // namespace kilnstudio
