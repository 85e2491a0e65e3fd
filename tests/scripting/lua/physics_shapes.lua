-- cc.PhysicsShape and its kinds: creators with their defaults, materials,
-- masks, the point-table additions and the error texts.

local function pt(x, y) return { x = x, y = y } end
local square = { pt(0, 0), pt(0, 2), pt(2, 2), pt(2, 0) }  -- clockwise

local function samePoints(actual, expected, what)
    T.eq(#actual, #expected, what .. ": count")
    for i = 1, math.min(#actual, #expected) do
        T.near(actual[i].x, expected[i].x, what .. " x" .. i)
        T.near(actual[i].y, expected[i].y, what .. " y" .. i)
    end
end

-- Each kind comes out under its own type with its own type code.
T.cases("kinds", {
    { "cc.PhysicsShapeCircle", 1, function() return cc.PhysicsShapeCircle:create(10) end },
    { "cc.PhysicsShapeBox", 2, function() return cc.PhysicsShapeBox:create({ width = 2, height = 4 }) end },
    { "cc.PhysicsShapePolygon", 3, function() return cc.PhysicsShapePolygon:create(square) end },
    { "cc.PhysicsShapeEdgeSegment", 4, function() return cc.PhysicsShapeEdgeSegment:create(pt(0, 0), pt(4, 0)) end },
    { "cc.PhysicsShapeEdgeBox", 5, function() return cc.PhysicsShapeEdgeBox:create({ width = 4, height = 2 }) end },
    { "cc.PhysicsShapeEdgePolygon", 6, function() return cc.PhysicsShapeEdgePolygon:create(square) end },
    { "cc.PhysicsShapeEdgeChain", 7, function() return cc.PhysicsShapeEdgeChain:create(square) end },
}, function(row)
    local shape = row[3]()
    T.eq(tolua.type(shape), row[1], row[1] .. " type")
    T.eq(shape:getType(), row[2], row[1] .. " code")
    T.eq(shape:getBody(), nil, row[1] .. " belongs to no body")
end)

-- Circle defaults: the shape material and the origin.
local circle = cc.PhysicsShapeCircle:create(10)
T.eq(circle:getRadius(), 10, "radius")
local m = circle:getMaterial()
T.eq(m.density, 0, "default density")
T.eq(m.restitution, 0.5, "default restitution")
T.eq(m.friction, 0.5, "default friction")
T.eq(circle:getOffset().x, 0, "default offset")
T.near(circle:getArea(), math.pi * 100, "area", 1e-2)
T.near(cc.PhysicsShapeCircle:calculateArea(10), circle:getArea(), "calculateArea creates nothing", 1e-2)
T.eq(cc.PhysicsShapeCircle:calculateMoment(2, 3), cc.PhysicsShapeCircle:calculateMoment(2, 3, pt(0, 0)),
    "the moment's offset defaults to the origin")
T.truthy(cc.PhysicsShapeCircle:calculateMoment(2, 3, pt(5, 0)) > cc.PhysicsShapeCircle:calculateMoment(2, 3),
    "an offset adds to the moment")
local shifted = cc.PhysicsShapeCircle:create(1, { density = 2 }, pt(3, 4))
T.eq(shifted:getOffset().x, 3, "offset given")
T.eq(shifted:getCenter().y, 4, "centre follows the offset")

-- A material table starts from zeros: missing keys are 0, not the default's.
local rough = cc.PhysicsShapeCircle:create(10, { friction = 1 })
local rm = rough:getMaterial()
T.eq(rm.density + rm.restitution, 0, "missing keys read 0")
T.eq(rm.friction, 1, "given key")

-- getMaterial answers a fresh table; only setMaterial changes the shape.
local table1 = circle:getMaterial()
table1.friction = 9
T.eq(circle:getFriction(), 0.5, "changing the answered table changes nothing")
T.truthy(circle:getMaterial() ~= circle:getMaterial(), "a new table each call")
circle:setMaterial({ density = 3, restitution = 0.25, friction = 0.75 })
T.eq(circle:getDensity(), 3, "setMaterial density")
T.eq(circle:getRestitution(), 0.25, "setMaterial restitution")
T.near(circle:getMass(), 3 * math.pi * 100, "mass follows the density", 0.1)

-- Masks are signed 32-bit values; groups and tags round-trip.
circle:setCategoryBitmask(-1)
T.eq(circle:getCategoryBitmask(), -1, "all bits set read back as -1")
circle:setCollisionBitmask(6)
circle:setContactTestBitmask(3)
circle:setGroup(-2)
circle:setTag(42)
T.eq(circle:getCollisionBitmask() + circle:getContactTestBitmask(), 9, "collision and contact masks")
T.eq(circle:getGroup(), -2, "group")
T.eq(circle:getTag(), 42, "tag")
T.eq(circle:containsPoint(pt(1, 1)), true, "containsPoint inside")
T.eq(circle:containsPoint(pt(20, 0)), false, "containsPoint outside")

-- Boxes and polygons keep the points as the caller gave them.
local box = cc.PhysicsShapeBox:create({ width = 2, height = 4 })
T.eq(box:getSize().height, 4, "box size")
T.eq(box:getPointsCount(), 4, "box corners")
samePoints(box:getPoints(), { pt(-1, -2), pt(-1, 2), pt(1, 2), pt(1, -2) }, "box getPoints")
T.eq(box:getPoint(2).x, 1, "getPoint by index")
local polygon = cc.PhysicsShapePolygon:create(square, { density = 1 }, pt(10, 0))
samePoints(polygon:getPoints(), { pt(10, 0), pt(10, 2), pt(12, 2), pt(12, 0) }, "polygon points with the offset")
T.eq(polygon:getMass(), 4, "polygon mass from its area")
local reversed = { square[4], square[3], square[2], square[1] }
T.eq(cc.PhysicsShapePolygon:create(reversed, { density = 1 }):getArea(), 4, "a shape's area is positive either way")

-- Polygon helpers on the class.
samePoints(cc.PhysicsShape:recenterPoints(square), { pt(-1, -1), pt(-1, 1), pt(1, 1), pt(1, -1) }, "recenterPoints")
samePoints(cc.PhysicsShape:recenterPoints(square, pt(5, 5)), { pt(4, 4), pt(4, 6), pt(6, 6), pt(6, 4) },
    "recenterPoints about a centre")
samePoints(square, { pt(0, 0), pt(0, 2), pt(2, 2), pt(2, 0) }, "the caller's table is left alone")
local center = cc.PhysicsShape:getPolyonCenter(square)
T.eq(center.x + center.y, 2, "getPolyonCenter")
T.eq(cc.PhysicsShapePolygon:calculateArea(square), 4, "signed area of a clockwise square")
T.eq(cc.PhysicsShapePolygon:calculateArea(reversed), -4, "the opposite order")
T.near(cc.PhysicsShapePolygon:calculateMoment(6, square), cc.PhysicsShapePolygon:calculateMoment(6, reversed),
    "moment does not depend on the order")
T.eq(cc.PhysicsShapePolygon:calculateMoment(PHYSICS_INFINITY, square), PHYSICS_INFINITY, "infinite mass")

-- Edge kinds.
local segment = cc.PhysicsShapeEdgeSegment:create(pt(1, 2), pt(5, 2))
T.eq(segment:getMass(), PHYSICS_INFINITY, "edges have infinite mass")
T.eq(segment:getCenter().x, 3, "segment centre")
local edgeBox = cc.PhysicsShapeEdgeBox:create({ width = 4, height = 2 })
T.eq(edgeBox:getPointsCount(), 4, "edge box points")
T.eq(#edgeBox:getPoints(), 4, "edge box getPoints")
local edges = cc.PhysicsShapeEdgePolygon:create(square)
samePoints(edges:getPoints(), square, "edge polygon points")
local chain = cc.PhysicsShapeEdgeChain:create({ pt(0, 0), pt(1, 1), pt(2, 0) })
T.eq(chain:getPointsCount(), 3, "chain points")
samePoints(chain:getPoints(), { pt(0, 0), pt(1, 1), pt(2, 0) }, "chain getPoints")

-- What makes no shape answers nil; an unreadable point table answers nothing.
T.eq(cc.PhysicsShapeEdgeChain:create({ pt(0, 0) }), nil, "a chain needs two points")
T.eq(cc.PhysicsShapePolygon:create({}), nil, "no points, no polygon")
T.eq(cc.PhysicsShapePolygon:create({ pt(0, 0), pt(1, 0), pt(2, 0) }), nil, "collinear points")
T.eq(cc.PhysicsShape:getPolyonCenter({}).x, 0, "centre of no points")
T.eq(select("#", cc.PhysicsShapePolygon:create({ pt(0, 0), 5, pt(1, 1) })), 0, "a number among the points")
T.eq(select("#", cc.PhysicsShapePolygon:create(square, 5)), 0, "a number for the material")
T.eq(select("#", cc.PhysicsShapeEdgeChain:create("x")), 0, "a text for the points")
T.eq(select("#", cc.PhysicsShapePolygon:calculateMoment("heavy", square)), 0, "a text for the mass")

T.cases("shape errors", {
    { function() circle:setGroup() end, T.countInstance("cc.PhysicsShape:setGroup", 0, 1) },
    { function() circle:getArea(1) end, T.countInstance("cc.PhysicsShape:getArea", 1, 0) },
    { function() circle:setMaterial(5) end, T.invalid("lua_kiln_physics_PhysicsShape_setMaterial") },
    { function() circle:containsPoint(5) end, T.invalid("lua_kiln_physics_PhysicsShape_containsPoint") },
    { function() cc.PhysicsShapeCircle:create(10, 5) end, T.invalid("lua_kiln_physics_PhysicsShapeCircle_create") },
    { function() cc.PhysicsShapeCircle:create(1, {}, pt(0, 0), 4) end,
        T.countStatic("cc.PhysicsShapeCircle:create", 4, 1) },
    { function() cc.PhysicsShapeCircle:create() end, T.countStatic("cc.PhysicsShapeCircle:create", 0, 1) },
    { function() cc.PhysicsShapeCircle:calculateMoment(1) end,
        T.countStatic("cc.PhysicsShapeCircle:calculateMoment", 1, 2) },
    { function() cc.PhysicsShapeBox:create({ width = 1, height = 1 }, {}, pt(0, 0), 1) end,
        T.countStatic("cc.PhysicsShapeBox:create", 4, 1) },
    { function() cc.PhysicsShapeEdgeSegment:create(pt(0, 0)) end,
        T.countStatic("cc.PhysicsShapeEdgeSegment:create", 1, 2) },
    { function() cc.PhysicsShapeEdgeBox:create("wide") end, T.invalid("lua_kiln_physics_PhysicsShapeEdgeBox_create") },
    { function() box:getPoint() end, T.countInstance("cc.PhysicsShapePolygon:getPoint", 0, 1) },
    -- The additions name only their Lua name.
    { function() box:getPoints(1) end, T.countInstance("getPoints", 1, 0) },
    { function() chain:getPoints(1, 2) end, T.countInstance("getPoints", 2, 0) },
    { function() cc.PhysicsShapePolygon:create() end, T.countStatic("create", 0, 2) },
    { function() cc.PhysicsShapeEdgeChain:create(square, {}, 1, 1) end, T.countStatic("create", 4, 2) },
    { function() cc.PhysicsShape:recenterPoints(square, pt(0, 0), 1) end, T.countStatic("recenterPoints", 3, 2) },
    { function() cc.PhysicsShape:getPolyonCenter() end, T.countStatic("getPolyonCenter", 0, 1) },
    { function() cc.PhysicsShapePolygon:calculateArea(square, 1) end, T.countStatic("calculateArea", 2, 1) },
    { function() cc.PhysicsShapePolygon:calculateMoment(square) end, T.countStatic("calculateMoment", 1, 2) },
}, function(row)
    T.raises(row[1], row[2])
end)

-- A shape that nothing keeps goes with the frame's pool; its handle raises.
local gone = cc.PhysicsShapeBox:create({ width = 1, height = 1 })
kiln_test.step()
T.raises(function() gone:getArea() end, "invalid 'self' in function 'lua_kiln_physics_PhysicsShape_getArea'")
T.raises(function() gone:getPoints() end, "invalid 'self' in function 'lua_kiln_physics_PhysicsShapeBox_getPoints'")

-- Restitutions and frictions the physics library refuses (it ended the
-- process, even inside pcall) are clamped: negative and NaN to 0, infinite
-- to the largest float. Also from materials, and in scenes that step.
local hostileScene = cc.Scene:createWithPhysics()
local director = cc.Director:getInstance()
if director:getRunningScene() then
    director:replaceScene(hostileScene)
else
    director:runWithScene(hostileScene)
end
kiln_test.step()
local maxFloat = 3.4028234663852886e38
T.cases("hostile coefficients", { { -1, 0 }, { 0 / 0, 0 }, { -math.huge, 0 }, { math.huge, maxFloat }, { 0.5, 0.5 } }, function(row)
    local shape = cc.PhysicsShapeCircle:create(10)
    shape:setFriction(row[1])
    shape:setRestitution(row[1])
    T.eq(shape:getFriction(), row[2], "friction " .. tostring(row[1]))
    T.eq(shape:getRestitution(), row[2], "restitution " .. tostring(row[1]))
    local body = cc.PhysicsBody:createCircle(5, { density = 1, restitution = row[1], friction = row[1] })
    T.eq(body:getShapes()[1]:getRestitution(), row[2], "material restitution " .. tostring(row[1]))
    local node = cc.Node:create()
    node:setPhysicsBody(body)
    node:setPosition(100, 100)
    hostileScene:addChild(node)
end)
for _ = 1, 30 do
    kiln_test.step(1 / 60)  -- the bodies fall onto each other
end
