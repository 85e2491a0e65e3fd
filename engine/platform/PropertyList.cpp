/*
 * Converts between XML property-list text and Value trees. parse lets tinyxml2 build a document,
 * steps past an outer plist element, and hands the top element to convertElement. convertElement
 * turns scalar elements into Values and sends dict and array elements to convertDict and
 * convertArray, which call it again one level deeper, so kMaxDepth bounds the recursion. serialize
 * writes a fixed prologue and doctype, then writeValue emits tab-indented elements, skipping any
 * value that hasPlistForm rejects.
 */
#include "platform/PropertyList.h"

#include <tinyxml2.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "core/Value.h"

namespace kiln {

namespace {

using tinyxml2::XMLElement;

const char kPrologue[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// tinyxml2 refuses deeper documents already; this keeps the recursion below
// bounded on its own.
constexpr int kMaxDepth = 128;

// Declared ahead because convertDict and convertArray call it, and it calls them.
bool convertElement(const XMLElement* element, Value* out, int depth);

// Pairs each key element with the element right after it. Non-key elements found where a key is
// expected are skipped. A repeated key keeps the value that comes last. Always succeeds: an empty
// dict gives an empty map.
bool convertDict(const XMLElement* dict, Value* out, int depth) {
    ValueMap map;
    const XMLElement* child = dict->FirstChildElement();
    while (child) {
        if (std::strcmp(child->Name(), "key") != 0) {
            child = child->NextSiblingElement();
            continue;
        }
        const char* keyText = child->GetText();
        std::string key = keyText ? keyText : "";
        const XMLElement* valueElement = child->NextSiblingElement();
        // A trailing key with no value ends the scan; the entries gathered so far are kept.
        if (!valueElement) {
            break;
        }
        Value value;
        // A value that fails to convert is dropped together with its key.
        if (convertElement(valueElement, &value, depth + 1)) {
            map[key] = std::move(value);
        }
        // Resume after the value. Example: key a, integer 1, key b gives a=1, then finds no
        // sibling after b and stops.
        child = valueElement->NextSiblingElement();
    }
    *out = Value(std::move(map));
    return true;
}

// Elements that fail to convert are dropped, so later items move down. Example: string, data,
// integer yields a two-item vector.
bool convertArray(const XMLElement* array, Value* out, int depth) {
    ValueVector vector;
    for (const XMLElement* child = array->FirstChildElement(); child; child = child->NextSiblingElement()) {
        Value value;
        if (convertElement(child, &value, depth + 1)) {
            vector.push_back(std::move(value));
        }
    }
    *out = Value(std::move(vector));
    return true;
}

// Converts one value element; false for elements with no Value form (data,
// date, unknown), which the caller drops.
bool convertElement(const XMLElement* element, Value* out, int depth) {
    // Past the limit, a nested container is dropped the same way an unknown element is.
    if (depth > kMaxDepth) {
        return false;
    }
    const char* name = element->Name();
    const char* text = element->GetText();
    if (std::strcmp(name, "dict") == 0) {
        return convertDict(element, out, depth);
    }
    if (std::strcmp(name, "array") == 0) {
        return convertArray(element, out, depth);
    }
    if (std::strcmp(name, "string") == 0) {
        *out = Value(text ? text : "");
        return true;
    }
    if (std::strcmp(name, "integer") == 0) {
        // strtoll stops at the first non-digit, and missing text gives 0. Example: 4294967297
        // keeps its low 32 bits and becomes 1.
        long long wide = text ? std::strtoll(text, nullptr, 10) : 0;
        // 32-bit integers: wider values keep their low 32 bits.
        *out = Value(static_cast<int>(static_cast<uint32_t>(static_cast<unsigned long long>(wide))));
        return true;
    }
    if (std::strcmp(name, "real") == 0) {
        *out = Value(text ? std::strtod(text, nullptr) : 0.0);
        return true;
    }
    if (std::strcmp(name, "true") == 0) {
        *out = Value(true);
        return true;
    }
    if (std::strcmp(name, "false") == 0) {
        *out = Value(false);
        return true;
    }
    // Reached for data, date and any other element name.
    return false;
}

// Tries 6 to 9 significant digits and keeps the first text that strtof reads back as the same
// float. Nine digits always round-trip an IEEE float. Example: 0.1f prints as "0.1" at precision 6
// and stops there.
std::string formatFloat(float f) {
    char buffer[32];
    for (int precision = 6; precision <= 9; ++precision) {
        std::snprintf(buffer, sizeof(buffer), "%.*g", precision, double(f));
        if (std::strtof(buffer, nullptr) == f) {
            break;
        }
    }
    return buffer;
}

// Same search for doubles, over 15 to 17 digits; 17 always round-trips.
std::string formatDouble(double d) {
    char buffer[40];
    for (int precision = 15; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof(buffer), "%.*g", precision, d);
        if (std::strtod(buffer, nullptr) == d) {
            break;
        }
    }
    return buffer;
}

// Quotes are left as they are, since the text only ever lands in element content.
void appendEscaped(std::string& out, const std::string& text) {
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;  // a raw one would be read back as a line break
        default: out += c; break;
        }
    }
}

void indent(std::string& out, int depth) { out.append(size_t(depth), '\t'); }

// Types with no property-list element. Containers use this to skip an entry, and its key along
// with it.
bool hasPlistForm(const Value& value) {
    switch (value.getType()) {
    case Value::Type::NONE:
    case Value::Type::BYTE:
    case Value::Type::INT_KEY_MAP:
        return false;
    default:
        return true;
    }
}

// Writes one element per line, indented by depth tabs. Floats and doubles both become real. A
// NONE, BYTE or INT_KEY_MAP value reaching here writes nothing.
void writeValue(std::string& out, const Value& value, int depth) {
    switch (value.getType()) {
    case Value::Type::FLOAT:
        indent(out, depth);
        out += "<real>" + formatFloat(value.asFloat()) + "</real>\n";
        break;
    case Value::Type::DOUBLE:
        indent(out, depth);
        out += "<real>" + formatDouble(value.asDouble()) + "</real>\n";
        break;
    case Value::Type::BOOLEAN:
        indent(out, depth);
        out += value.asBool() ? "<true/>\n" : "<false/>\n";
        break;
    case Value::Type::INTEGER:
        indent(out, depth);
        out += "<integer>" + std::to_string(value.asInt()) + "</integer>\n";
        break;
    case Value::Type::STRING:
        indent(out, depth);
        out += "<string>";
        appendEscaped(out, value.asString());
        out += "</string>\n";
        break;
    case Value::Type::VECTOR:
        indent(out, depth);
        out += "<array>\n";
        for (const Value& element : value.asValueVector()) {
            if (hasPlistForm(element)) {
                writeValue(out, element, depth + 1);
            }
        }
        indent(out, depth);
        out += "</array>\n";
        break;
    case Value::Type::MAP:
        indent(out, depth);
        out += "<dict>\n";
        for (const auto& entry : value.asValueMap()) {
            if (!hasPlistForm(entry.second)) {
                continue;
            }
            indent(out, depth + 1);
            out += "<key>";
            appendEscaped(out, entry.first);
            out += "</key>\n";
            writeValue(out, entry.second, depth + 1);
        }
        indent(out, depth);
        out += "</dict>\n";
        break;
    default:
        break;
    }
}

} // namespace

// root is reset first, so every failure leaves an empty Value.
bool PropertyList::parse(const char* bytes, size_t length, Value* root, const char* what) {
    *root = Value();
    if (!bytes || length == 0) {
        kiln::log("PropertyList: %s is empty", what);
        return false;
    }
    tinyxml2::XMLDocument document;
    if (document.Parse(bytes, length) != tinyxml2::XML_SUCCESS) {
        kiln::log("PropertyList: %s is malformed: %s", what, document.ErrorStr());
        return false;
    }
    const XMLElement* top = document.RootElement();
    // Accepts a plist wrapper or a bare top element; inside a wrapper, only its first child
    // element is read.
    if (top && std::strcmp(top->Name(), "plist") == 0) {
        top = top->FirstChildElement();
    }
    // Scalar roots, and top elements that don't convert, count as failures.
    if (!top || !convertElement(top, root, 0) ||
        (root->getType() != Value::Type::MAP && root->getType() != Value::Type::VECTOR)) {
        kiln::log("PropertyList: %s holds no dictionary or array", what);
        *root = Value();
        return false;
    }
    return true;
}

// The root is not checked: a scalar root comes out as a single element, and a root with no
// property-list form leaves the plist element empty.
std::string PropertyList::serialize(const Value& root) {
    std::string out = kPrologue;
    out +=
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    writeValue(out, root, 0);
    out += "</plist>\n";
    return out;
}

} // namespace kiln
