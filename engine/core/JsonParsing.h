#pragma once

#include <cstddef>
#include <string>

#include <rapidjson/document.h>

// The one way the engine parses JSON text: iteratively (the parser's own
// recursion cannot exhaust the stack) and no deeper than readers that walk
// the values recursively can follow.
namespace kiln {

// Arrays and objects nested deeper than this are refused. Editor files nest
// about two levels per node (an object, its "children" array), and node
// trees may be 256 nodes deep.
constexpr size_t kJsonMaxDepth = 1024;
// For readers whose walks stop at a depth of their own (the node loader, the
// scene reader and the timeline cache cut deep trees with a log line and
// keep the rest): the parse alone, which never recurses.
constexpr size_t kJsonAnyDepth = static_cast<size_t>(-1);

// The deepest nesting of arrays and objects in the text (brackets inside
// strings do not count); stops counting past `limit`.
size_t jsonNestingDepth(const char* text, size_t length, size_t limit = kJsonMaxDepth);

// Parses the text into `document`. False when it is not JSON, or nests
// deeper than `maxDepth` (with a log line naming `what`); the document then
// reports a parse error for the caller's own message. A leading UTF-8 byte
// order mark is skipped.
bool parseJson(rapidjson::Document& document, const char* text, size_t length, const char* what,
               size_t maxDepth = kJsonMaxDepth);
bool parseJson(rapidjson::Document& document, const std::string& text, const char* what,
               size_t maxDepth = kJsonMaxDepth);
// The text up to its terminating zero.
bool parseJson(rapidjson::Document& document, const char* text, const char* what, size_t maxDepth = kJsonMaxDepth);
// The same in place: the document's strings point into `text`, which must
// end with a zero and outlive it.
bool parseJsonInPlace(rapidjson::Document& document, char* text, const char* what);

} // namespace kiln
