#pragma once

#include <string>

namespace kiln {

// Persistent settings under text keys: booleans, integers, floats, doubles
// and strings. Values live in UserDefaultStore; keys still found in the old
// "UserDefault.xml" (in the user's caches folder) move into the store on
// first use and leave the old file, which is deleted once empty.
class UserDefault {
public:
    bool getBoolForKey(const char* key);
    bool getBoolForKey(const char* key, bool defaultValue);
    int getIntegerForKey(const char* key);
    int getIntegerForKey(const char* key, int defaultValue);
    float getFloatForKey(const char* key);
    float getFloatForKey(const char* key, float defaultValue);
    double getDoubleForKey(const char* key);
    double getDoubleForKey(const char* key, double defaultValue);
    std::string getStringForKey(const char* key);
    std::string getStringForKey(const char* key, const std::string& defaultValue);

    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);
    void setFloatForKey(const char* key, float value);
    void setDoubleForKey(const char* key, double value);
    void setStringForKey(const char* key, const std::string& value);

    // Writes the store to disk.
    void flush();

    // The instance; the first call also fixes the old file's path.
    static UserDefault* getInstance();
    // Deletes the instance and writes and drops the store (the path stays).
    static void destroyInstance();

    // Whether the old XML file opens for reading (false before getInstance).
    static bool isXMLFileExist();
    static const std::string& getXMLFilePath();

    // Points the old-file path elsewhere (tests, tools); fixes it as the
    // first getInstance would.
    static void setXMLFilePath(const std::string& path);

private:
    UserDefault() = default;
    static void initXMLFilePath();

    static UserDefault* _userDefault;
    static std::string _filePath;
    static bool _isFilePathInitialized;
};

} // namespace kiln
