-- cc.AABB, cc.OBB and cc.Ray: Lua-owned value classes of the 3D module.

-- Boxes: construction, properties, operations.
local empty = cc.AABB:new()
T.eq(empty:isEmpty(), true, "a new box is empty")
local box = cc.AABB:new({ x = -1, y = -1, z = -1 }, { x = 1, y = 1, z = 1 })
T.eq(box:isEmpty(), false, "a box from two corners")
T.eq(tolua.type(box), "cc.AABB", "its type")
T.eq(box:containPoint({ x = 1, y = 0, z = 0 }), true, "a point on the surface is inside")
T.eq(box:containPoint({ x = 2 }), false, "missing fields read as 0")
local c = box:getCenter()
T.eq(c.x + c.y + c.z, 0, "centre")

box._min = { x = 1, y = 2, z = 3 }
local m = box._min
T.eq(m.x, 1, "_min.x written")
T.eq(m.z, 3, "_min.z written")
m.x = 50
T.eq(box._min.x, 1, "a changed table does not write back")
box._min = 7
T.eq(box._min.y, 2, "assigning a number leaves the field")

box:set({ x = -1, y = -1, z = -1 }, { x = 1, y = 1, z = 1 })
box:transform({ 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 10, 0, 0, 1 })
T.eq(box._max.x, 12, "transform scales and moves")
box:transform({ 1, 2, 3 })  -- not a matrix: no change
T.eq(box._max.x, 12, "a short matrix is refused silently")
box:reset()
T.eq(box:isEmpty(), true, "reset")
box:getCorners({})  -- there is no cc.Vec3 object type: nothing happens
box:updateMinMax({}, 2)
T.eq(box:isEmpty(), true, "updateMinMax finds no points")

-- Oriented boxes.
local unit = cc.AABB:new({ x = -1, y = -1, z = -1 }, { x = 1, y = 1, z = 1 })
local a = cc.OBB:new(unit)
T.eq(a._extents.x, 1, "an oriented box from an axis-aligned one")
T.eq(a._xAxis.x, 1, "its x axis")
local b = cc.OBB:new()
b:set({ x = 1.9 }, { x = 1 }, { y = 1 }, { z = 1 }, { x = 1, y = 1, z = 1 })
T.eq(a:intersects(b), true, "1.9 apart they intersect")
b._center = { x = 2.1 }
T.eq(a:intersects(b), false, "2.1 apart they do not")
T.eq(a:containPoint({ x = 0.5, y = 0.5, z = -1 }), true, "containPoint")
local empties = {}
for i = 1, 9 do empties[i] = {} end
empties[9] = { x = 4, y = 5, z = 6 }
local corners = a:getCorners(empties)
T.eq(#corners, 9, "one vector per entry")
T.eq(corners[1].x, -1, "corner 0 is left")
T.eq(corners[1].y, 1, "top")
T.eq(corners[1].z, 1, "front")
T.eq(corners[9].y, 5, "entries past the eighth come back converted")
a:transform({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1 })
T.eq(a._center.z, 5, "transform moves the centre")
a:reset()
T.eq(a._extents.x, 0, "reset")

-- Rays.
local ray = cc.Ray:new({ x = 0, y = 0, z = -5 }, { x = 0, y = 0, z = 2 })
T.eq(ray._direction.z, 2, "the direction is kept as given")
T.eq(ray:intersects(cc.OBB:new(unit)), true, "hits the box in front")
T.eq(ray:intersects(nil), nil, "nil gives nothing")
ray:set({ x = 0, y = 0, z = 5 }, { x = 0, y = 0, z = 1 })
T.eq(ray:intersects(cc.OBB:new(unit)), false, "pointing away")
ray:transform({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1 })
T.eq(ray._origin.z, -5, "transform moves the origin")
T.eq(cc.Ray:new()._direction.z, 1, "a default ray points along +z")

T.cases("value class errors", {
    { function() cc.AABB:new({ x = 1 }) end, T.countInstance("cc.AABB:AABB", 1, 0) },
    { function() cc.AABB:new({}, 5) end, T.countInstance("cc.AABB:AABB", 2, 0) },
    { function() box:set({}) end, T.countInstance("cc.AABB:set", 1, 2) },
    { function() box:isEmpty(1) end, T.countInstance("cc.AABB:isEmpty", 1, 0) },
    { function() cc.OBB:new({}, 8) end, T.countInstance("cc.OBB:OBB", 2, 2) },
    { function() cc.OBB:new(1, 2, 3) end, T.countInstance("cc.OBB:OBB", 3, 2) },
    { function() b:getCorners({}) end, "Table's len equal 0" },
    { function() b:set({}, {}) end, T.countInstance("cc.OBB:set", 2, 5) },
    { function() cc.Ray:new({}) end, T.countInstance("cc.Ray:Ray", 1, 0) },
    { function() ray:intersects() end, T.countInstance("cc.Ray:intersects", 0, 1) },
    { function() cc.AABB.isEmpty(ray) end, "invalid 'self' in function 'lua_kiln_3d_AABB_isEmpty'" },
}, function(row) T.raises(row[1], row[2]) end)

-- Lua owns what "new" made: collecting drops it (the sanitizers see leaks).
box, a, b, ray, unit, empty = nil, nil, nil, nil, nil, nil
collectgarbage("collect")
T.truthy(cc.AABB ~= nil, "the class stays registered")
