#include "editor-support/studio-files/node/EditorXmlValues.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "editor-support/studio-files/readers/ReaderContext.h"

namespace kilnstudio {
namespace editorxml {

namespace {

// Skips the leading white space and tells whether a decimal number follows
// (an optional sign, then a digit or a point and a digit). Hexadecimal forms,
// "inf" and "nan" are not decimal numbers.
const char* decimalStart(const char* text, bool allowPoint) {
    if (text == nullptr) {
        return nullptr;
    }
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') {
        ++p;
    }
    const char* start = p;
    if (*p == '+' || *p == '-') {
        ++p;
    }
    if (*p >= '0' && *p <= '9') {
        return start;
    }
    if (allowPoint && *p == '.' && p[1] >= '0' && p[1] <= '9') {
        return start;
    }
    return nullptr;
}

} // namespace

int32_t toInt(const char* text) {
    const char* start = decimalStart(text, false);
    if (start == nullptr) {
        return 0;
    }
    // Low 32 bits of the value, as a 64-bit long would give them; the digits
    // are folded by hand so that long runs of digits wrap instead of saturating.
    const char* p = start;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    uint32_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10u + static_cast<uint32_t>(*p - '0');
        ++p;
    }
    if (negative) {
        value = 0u - value;
    }
    return static_cast<int32_t>(value);
}

float toFloat(const char* text) {
    const char* start = decimalStart(text, true);
    if (start == nullptr) {
        return 0.0f;
    }
    // "0x..." reads as its leading "0".
    const char* digits = start + ((*start == '+' || *start == '-') ? 1 : 0);
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        return 0.0f;
    }
    double value = std::strtod(start, nullptr);
    if (std::isnan(value)) {
        return 0.0f;
    }
    if (value > FLT_MAX) {
        return FLT_MAX;
    }
    if (value < -FLT_MAX) {
        return -FLT_MAX;
    }
    return static_cast<float>(value);
}

int32_t truncateToInt(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0f) {
        return INT32_MAX;
    }
    if (value <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

bool isTrue(const char* text) {
    return text != nullptr && std::strcmp(text, "True") == 0;
}

std::string text(const char* value) {
    return value != nullptr ? std::string(value) : std::string();
}

FileDataRef scanFileData(const tinyxml2::XMLElement* objectData) {
    return scanFileData(objectData, [](const FileDataRef&) {});
}

int32_t FileDataRef::resourceType() const {
    return hasType ? ReaderContext::resourceTypeFromXml(type.c_str()) : 0;
}

} // namespace editorxml
} // namespace kilnstudio
