#pragma once

// The skeleton reader's own small JSON parser.
namespace spine {

enum { Json_False, Json_True, Json_NULL, Json_Number, Json_String, Json_Array, Json_Object };

// One value; a node owns its texts, its children and the siblings after it.
struct Json {
    Json* next;
    Json* child;
    int type;
    int size;                 // children of an array or object
    const char* valueString;  // strings only
    int valueInt;             // a number truncated toward zero; 1 for true
    float valueFloat;         // numbers only
    const char* name;         // the key of an object member
};

// Parses one value after white space (whatever follows is ignored); null for
// a null text or with the error position set.
Json* Json_create(const char* text);
void Json_dispose(Json* node);
// The first child whose key equals `name` ignoring case.
Json* Json_getItem(const Json* object, const char* name);
// The default when the key is absent; a value of another kind reads as null
// (texts) or 0 (numbers).
const char* Json_getString(const Json* object, const char* name, const char* defaultValue);
float Json_getFloat(const Json* object, const char* name, float defaultValue);
int Json_getInt(const Json* object, const char* name, int defaultValue);
// Where in the text the last parse failed.
const char* Json_getError();

} // namespace spine
