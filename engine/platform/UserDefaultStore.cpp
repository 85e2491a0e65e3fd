/*
 * Keeps every setting in one ValueMap, loaded from the property-list file when the store is built
 * and written back whole by synchronize. setObject only changes the map and marks it dirty; the
 * file changes when synchronize runs, whether called directly, through UserDefault::flush, during
 * migration, or from destroyInstance. The typed readers convert whatever type is stored. Strings
 * are parsed, floating values are clamped into int range, and numbers are formatted as the
 * shortest text that reads back equal. A file that cannot be parsed, or whose root is not a map,
 * is logged and ignored, so the store starts empty and the next write after a change replaces it.
 */
#include "platform/UserDefaultStore.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Data.h"
#include "core/Log.h"
#include "platform/AtomicFile.h"
#include "platform/FileUtils.h"
#include "platform/PropertyList.h"

namespace kiln {

namespace {

UserDefaultStore* s_store = nullptr;

const char* kStoreFileName = "UserDefaults.plist";

// Text read as a flag: a leading sign and zeroes are skipped, then Y, y, T, t
// or a digit 1-9 means true (the usual preferences rule).
bool textAsBool(const std::string& text) {
    // Leading whitespace is skipped as well. For example, " -007" is true because of the '7',
    // while "", "0" and "no" are false.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    while (i < text.size() && text[i] == '0') {
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::string numberText(const Value& value) {
    char buffer[40];
    switch (value.getType()) {
    case Value::Type::BOOLEAN:
        // Booleans become "1" or "0", so a stored true read as a string gives "1".
        return value.asBool() ? "1" : "0";
    case Value::Type::INTEGER:
    case Value::Type::BYTE:
        return std::to_string(value.asInt());
    case Value::Type::FLOAT:
        // Tries 6 to 9 significant digits and keeps the first text that strtof reads back as the
        // same float; 0.1f stops at 6 as "0.1". If no precision matches, the 9-digit text remains.
        for (int precision = 6; precision <= 9; ++precision) {
            std::snprintf(buffer, sizeof(buffer), "%.*g", precision, double(value.asFloat()));
            if (std::strtof(buffer, nullptr) == value.asFloat()) {
                break;
            }
        }
        return buffer;
    case Value::Type::DOUBLE:
        // Does the same for doubles with 15 to 17 digits; 17 digits reproduce any finite double.
        for (int precision = 15; precision <= 17; ++precision) {
            std::snprintf(buffer, sizeof(buffer), "%.*g", precision, value.asDouble());
            if (std::strtod(buffer, nullptr) == value.asDouble()) {
                break;
            }
        }
        return buffer;
    default:
        return "";
    }
}

// These are the types whose values the readers convert as numbers. Strings are handled on their
// own, and every other type reads as zero, false or missing.
bool isScalar(const Value* v) {
    switch (v->getType()) {
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
    case Value::Type::BOOLEAN:
        return true;
    default:
        return false;
    }
}

} // namespace

UserDefaultStore* UserDefaultStore::getInstance() {
    if (!s_store) {
        s_store = new UserDefaultStore();
    }
    return s_store;
}

void UserDefaultStore::destroyInstance() {
    if (s_store) {
        s_store->synchronize();
        delete s_store;
        s_store = nullptr;
    }
}

UserDefaultStore::UserDefaultStore() {
    FileUtils* fileUtils = FileUtils::getInstance();
    _filePath = fileUtils->getWritablePath() + kStoreFileName;
    // A flush the program was killed in the middle of left its temporary.
    AtomicFile::removeCutWrites(_filePath);
    // A null result, for example when the file does not exist yet, leaves the store empty without
    // logging.
    Data data = fileUtils->getDataFromFile(_filePath);
    if (data.isNull()) {
        return;
    }
    Value root;
    if (PropertyList::parse(reinterpret_cast<const char*>(data.getBytes()), size_t(data.getSize()), &root,
                            _filePath.c_str()) &&
        root.getType() == Value::Type::MAP) {
        // The parsed map is moved out of root rather than copied.
        _values = std::move(root.asValueMap());
    } else {
        kiln::log("UserDefault: ignoring the unreadable store %s", _filePath.c_str());
    }
}

const Value* UserDefaultStore::objectForKey(const std::string& key) const {
    auto it = _values.find(key);
    return it == _values.end() ? nullptr : &it->second;
}

bool UserDefaultStore::boolForKey(const std::string& key) const {
    const Value* v = objectForKey(key);
    if (!v) {
        return false;
    }
    if (v->getType() == Value::Type::STRING) {
        return textAsBool(v->asString());
    }
    // Any non-zero number is true, including a bool that asDouble turns into 1.0; maps and other
    // types are false.
    return isScalar(v) && v->asDouble() != 0.0;
}

int UserDefaultStore::integerForKey(const std::string& key) const {
    const Value* v = objectForKey(key);
    if (!v) {
        return 0;
    }
    if (v->getType() == Value::Type::STRING) {
        return int(std::strtol(v->asString().c_str(), nullptr, 10));
    }
    if (v->getType() == Value::Type::FLOAT || v->getType() == Value::Type::DOUBLE) {
        const double d = v->asDouble();
        // Converting an out-of-range double to int is undefined, so the value is clamped first:
        // 3e9 gives 2147483647, and -2.7 truncates to -2.
        return d >= 2147483647.0 ? 2147483647 : d <= -2147483648.0 ? int(-2147483647 - 1) : int(d);
    }
    return isScalar(v) ? v->asInt() : 0;
}

float UserDefaultStore::floatForKey(const std::string& key) const { return float(doubleForKey(key)); }

double UserDefaultStore::doubleForKey(const std::string& key) const {
    const Value* v = objectForKey(key);
    if (!v) {
        return 0.0;
    }
    if (v->getType() == Value::Type::STRING) {
        return std::strtod(v->asString().c_str(), nullptr);
    }
    // The float is widened directly to double.
    if (v->getType() == Value::Type::FLOAT) {
        return double(v->asFloat());
    }
    return isScalar(v) ? v->asDouble() : 0.0;
}

bool UserDefaultStore::stringForKey(const std::string& key, std::string* out) const {
    const Value* v = objectForKey(key);
    if (!v) {
        return false;
    }
    if (v->getType() == Value::Type::STRING) {
        *out = v->asString();
        return true;
    }
    if (isScalar(v)) {
        *out = numberText(*v);
        return true;
    }
    return false;
}

void UserDefaultStore::setObject(const std::string& key, const Value& value) {
    // Replaces a value of any type and marks the map for the next synchronize.
    _values[key] = value;
    _dirty = true;
}

bool UserDefaultStore::synchronize() {
    // An unchanged store returns true without touching the disk.
    if (!_dirty) {
        return true;
    }
    // The folder was made when the store was loaded (getWritablePath makes
    // it); the file utilities may be gone already when the director purges.
    if (!AtomicFile::write(_filePath, PropertyList::serialize(Value(_values)))) {
        kiln::log("UserDefault: cannot save %s", _filePath.c_str());
        return false;
    }
    // The dirty flag is cleared only after a successful write, so a failed write is tried again by
    // the next synchronize.
    _dirty = false;
    return true;
}

} // namespace kiln
