#pragma once

#include <cstddef>
#include <string>

namespace kiln {

class Value;

// The XML property-list format: dictionaries, arrays, strings, integers,
// reals and booleans; data and date elements are skipped.
class PropertyList {
public:
    // Parses a document into its root value (a map or a vector). False, with
    // a log line naming `what`, when the text is not a property list.
    static bool parse(const char* bytes, size_t length, Value* root, const char* what);

    // The document for a map or vector root. Values without a property-list
    // form (none, byte, integer-keyed maps) are left out with their keys.
    static std::string serialize(const Value& root);
};

} // namespace kiln
