#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/Geometry.h"

namespace kiln {

// A named screen size offered by a desktop simulator.
struct SimulatorScreenSize {
    std::string title;
    int width = 0;
    int height = 0;

    SimulatorScreenSize(const std::string& title_, int width_, int height_)
        : title(title_), width(width_), height(height_) {}
};

// The game's launch configuration: "config.json", searched in the writable
// folder before the bundle and read once on first use. Every value has a
// built-in default, kept when the file is missing or does not parse.
class ConfigParser {
public:
    static ConfigParser* getInstance();
    // Drops the instance; the next getInstance reads the file again.
    static void purge();

    void readConfig();

    Size getInitViewSize() const { return _initViewSize; }
    std::string getInitViewName() const { return _viewName; }
    std::string getEntryFile() const { return _entryfile; }
    bool isLanscape() const { return _isLandscape; }
    bool isWindowTop() const { return _isWindowTop; }
    int getConsolePort() const { return _consolePort; }
    int getUploadPort() const { return _uploadPort; }
    const std::vector<SimulatorScreenSize>& getScreenSizes() const { return _screenSizeArray; }

    ~ConfigParser();

private:
    ConfigParser();

    struct Document;

    std::vector<SimulatorScreenSize> _screenSizeArray;
    Size _initViewSize{960, 640};
    std::string _viewName = "Tarn";
    std::string _entryfile = "src/main.lua";
    bool _isLandscape = true;
    bool _isWindowTop = false;
    int _consolePort = 6010;
    int _uploadPort = 6020;
    std::unique_ptr<Document> _docRootjson;

    static ConfigParser* s_sharedConfigParserInstance;
};

} // namespace kiln
