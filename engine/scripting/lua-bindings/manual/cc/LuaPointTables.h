#pragma once

#include <vector>

#include "core/math/Vec2.h"

struct lua_State;

namespace kiln {
class PointArray;
}

// Point lists that scripts pass as tables of {x =, y =} tables.
namespace kiln::manual {

// Entries 1..count of the table at `index` (read with lua_gettable), each a
// table converted as a Vec2. Stops at the first entry that is not one and
// answers false: the list grows only as far as the table really holds points,
// so a count larger than the table allocates nothing for the missing ones.
bool readCountedPoints(lua_State* L, int index, unsigned int count, std::vector<Vec2>* out);

// The whole table as a new autoreleased point array of control points; null
// when an entry is no point table, or (with a log line naming `function`)
// when the table holds no point: a spline needs at least one.
PointArray* pointArrayFromTable(lua_State* L, int index, const char* function);

}  // namespace kiln::manual
