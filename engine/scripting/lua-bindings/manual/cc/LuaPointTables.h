#pragma once

#include <vector>

#include "core/math/Vec2.h"

struct lua_State;

namespace kiln {
class PointArray;
}

namespace kiln::bind {
struct BindError;
}

// Point lists that scripts pass as tables of {x =, y =} tables. Their entries
// are looked up with lua_gettable, whose metamethods may raise: each reader
// runs guarded (bind::argGuarded) into a list its caller owns, so a Lua error
// inside is recorded in `err` (kind Rethrow, the answer false) and raised by
// the caller's frame once the list is gone.
namespace kiln::manual {

// Entries 1..count of the table at `index`, each a table converted as a Vec2;
// false when the value is no table. Stops at the first entry that is not one
// and answers false: the list grows only as far as the table really holds
// points, so a count larger than the table allocates nothing for the missing
// ones.
bool readCountedPoints(lua_State* L, bind::BindError& err, int index, unsigned int count, std::vector<Vec2>* out);

// A whole point table as luaval_to_array_of_vec2 reads it, freed with the list.
struct PointList {
    Vec2* data = nullptr;
    int count = 0;

    PointList() = default;
    PointList(const PointList&) = delete;
    PointList& operator=(const PointList&) = delete;
    ~PointList() { delete[] data; }
};

// The whole table at `index` into an empty `out`; false when it is no table
// or an entry is no point table (an empty table reads as no points).
bool readPointList(lua_State* L, bind::BindError& err, int index, PointList* out);

// The whole table as a new autoreleased point array of control points; null
// when an entry is no point table, after a Lua error inside the read, or
// (with a log line naming `function`) when the table holds no point: a
// spline needs at least one.
PointArray* pointArrayFromTable(lua_State* L, bind::BindError& err, int index, const char* function);

}  // namespace kiln::manual
