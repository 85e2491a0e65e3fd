-- cc.PhysicsBody: creators and their defaults, shapes with mass and moment,
-- overloads, the link with nodes and worlds, and the error texts.

local function pt(x, y) return { x = x, y = y } end
local unit = { width = 1, height = 1 }

local function physicsScene()
    local director = cc.Director:getInstance()
    local scene = cc.Scene:createWithPhysics()
    if director:getRunningScene() then
        director:replaceScene(scene)
    else
        director:runWithScene(scene)
    end
    kiln_test.step()
    return scene, scene:getPhysicsWorld()
end

-- create by count: no mass, a mass, a mass and a moment.
local plain = cc.PhysicsBody:create()
T.eq(tolua.type(plain), "cc.PhysicsBody", "create answers a body")
T.eq(plain:getFirstShape(), nil, "no shape yet")
T.eq(#plain:getShapes(), 0, "getShapes of no shapes")
T.eq(plain:getWorld(), nil, "in no world")
T.eq(plain:getNode(), nil, "on no node")
T.eq(cc.PhysicsBody:create(2):getMass(), 2, "create(mass)")
local heavy = cc.PhysicsBody:create(2, 100)
T.eq(heavy:getMass() + heavy:getMoment(), 102, "create(mass, moment)")

-- The body creators' material defaults to density 0.1, not the shape's 0.
local disc = cc.PhysicsBody:createCircle(10)
local shape = disc:getFirstShape()
T.eq(tolua.type(shape), "cc.PhysicsShapeCircle", "the circle under its own type")
T.near(shape:getDensity(), 0.1, "body default density", 1e-6)
T.eq(shape:getRestitution() + shape:getFriction(), 1, "body default restitution and friction")
T.eq(shape:getOffset().x, 0, "default offset")
T.near(disc:getMass(), math.pi * 100 * 0.1, "mass from the shape", 1e-3)
T.eq(shape:getBody(), disc, "the shape knows its body")
T.eq(disc:isDynamic(), true, "solid bodies move")
local box = cc.PhysicsBody:createBox({ width = 4, height = 2 }, { density = 1 }, pt(1, 0))
T.eq(box:getMass(), 8, "box mass from its material")
T.eq(box:getFirstShape():getOffset().x, 1, "box offset")

-- Edge bodies are static; their shapes come out under their kinds.
T.cases("edge bodies", {
    { function() return cc.PhysicsBody:createEdgeBox(unit) end, 5 },
    { function() return cc.PhysicsBody:createEdgeSegment(pt(0, 0), pt(5, 0)) end, 4 },
    { function() return cc.PhysicsBody:createEdgePolygon({ pt(0, 0), pt(0, 1), pt(1, 0) }) end, 6 },
    { function() return cc.PhysicsBody:createEdgeChain({ pt(0, 0), pt(1, 1) }, {}, 2) end, 7 },
}, function(row)
    local body = row[1]()
    T.eq(body:isDynamic(), false, "static")
    T.eq(body:getFirstShape():getType(), row[2], "edge kind")
end)
local triangle = cc.PhysicsBody:createPolygon({ pt(0, 0), pt(0, 3), pt(3, 0) }, { density = 2 })
T.eq(triangle:getMass(), 9, "polygon body mass")
T.eq(triangle:getFirstShape():getPointsCount(), 3, "polygon body points")
-- Too few points: a body with no shape, never a crash.
T.eq(cc.PhysicsBody:createEdgeChain({ pt(0, 0) }):getFirstShape(), nil, "a one-point chain makes no shape")
T.eq(cc.PhysicsBody:createPolygon({}):getFirstShape(), nil, "no points make no shape")
T.eq(select("#", cc.PhysicsBody:createEdgePolygon({ pt(0, 0) }, {}, "wide")), 0, "a text for the border")

-- Shapes: added with or without their mass, removed by tag or by object.
local body = cc.PhysicsBody:create()
local a = cc.PhysicsShapeCircle:create(1, { density = 1 })
local b = cc.PhysicsShapeBox:create({ width = 2, height = 2 }, { density = 1 })
a:setTag(3)
T.eq(body:addShape(a), a, "addShape answers the same shape")
body:addShape(b, false)
T.near(body:getMass(), math.pi, "only the first shape's mass counted", 1e-4)
T.eq(#body:getShapes(), 2, "both shapes kept")
T.eq(body:getShape(3), a, "getShape by tag")
T.eq(body:getShape(99), nil, "no shape with that tag")
T.eq(body:addShape(nil), nil, "addShape(nil) answers nil")
body:removeShape(nil)
T.eq(#body:getShapes(), 2, "removeShape(nil) changes nothing")
body:removeShape(3, false)
T.near(body:getMass(), math.pi, "removed by tag without reducing the mass", 1e-4)
body:addShape(a)
body:removeShape(3)
T.eq(body:getShape(3), nil, "removed by tag")
body:removeShape(b)
T.eq(body:getFirstShape(), nil, "removed by object")
local counted = cc.PhysicsBody:create()
counted:addShape(cc.PhysicsShapeBox:create(unit, { density = 5 }))
counted:addShape(cc.PhysicsShapeBox:create(unit, { density = 3 }))
T.eq(counted:getMass(), 8, "masses add up")
counted:removeAllShapes()
T.eq(#counted:getShapes(), 0, "removeAllShapes")
T.eq(counted:getMass(), 1, "and the mass is reduced back to the default")

-- A shape moved to another body leaves the first.
local first, second = cc.PhysicsBody:create(), cc.PhysicsBody:create()
local moved = cc.PhysicsShapeCircle:create(1)
first:addShape(moved)
second:addShape(moved)
T.eq(#first:getShapes(), 0, "the first body lost the shape")
T.eq(moved:getBody(), second, "the shape is the second body's")

-- Forces, impulses and velocities.
local mover = cc.PhysicsBody:create(2)
mover:applyImpulse(pt(4, 0))
T.near(mover:getVelocity().x, 2, "impulse over mass")
mover:applyImpulse(pt(0, 2), pt(1, 0))
T.near(mover:getVelocity().y, 1, "impulse at an offset")
T.truthy(mover:getAngularVelocity() ~= 0, "an offset impulse turns the body")
mover:setVelocity(pt(0, 0))
mover:setAngularVelocity(1.5)
T.eq(mover:getAngularVelocity(), 1.5, "angular velocity")
mover:applyForce(pt(1, 0))
mover:applyForce(pt(1, 0), pt(0, 1))
mover:applyTorque(2)
mover:resetForces()
mover:setVelocityLimit(50)
T.eq(mover:getVelocityLimit(), 50, "velocity limit")
mover:setLinearDamping(0.25)
T.eq(mover:getLinearDamping(), 0.25, "linear damping")
T.eq(mover:local2World(pt(1, 0)).x, 1, "an unmoved body's local point is its world point")

-- Values the rigid-body library would end the process on are held back.
T.cases("values the library refuses", {
    { "infinite mass", function(b) b:setMass(PHYSICS_INFINITY) end },
    { "zero mass", function(b) b:setMass(0) end },
    { "zero moment", function(b) b:setMoment(0) end },
    { "negative moment", function(b) b:setMoment(-5) end },
    { "infinite moment", function(b) b:setMoment(PHYSICS_INFINITY) end },
    { "resting outside a space", function(b) b:setResting(true) end },
    { "infinite density", function(b) b:addShape(cc.PhysicsShapeCircle:create(1, { density = PHYSICS_INFINITY })) end },
    { "not a number", function(b) b:setVelocity(pt(0 / 0, 1)); b:applyForce(pt(1 / 0, 0)) end },
    { "infinite mass added", function(b) b:addMass(PHYSICS_INFINITY); b:addMass(-PHYSICS_INFINITY) end },
}, function(row)
    local b = cc.PhysicsBody:createBox(unit)
    row[2](b)
    T.truthy(b:getMass() > 0, row[1] .. ": the body still has a positive mass")
end)

-- Dead bodies raise rather than crash.
local lost = cc.PhysicsBody:create()
kiln_test.step()
T.raises(function() lost:getMass() end, "invalid 'self' in function 'lua_kiln_physics_PhysicsBody_getMass'")
T.raises(function() lost:getJoints() end, "invalid 'self' in function 'lua_kiln_physics_PhysicsBody_getJoints'")

-- Nodes carry bodies; a physics scene takes them into its world.
local scene, world = physicsScene()
local node = cc.Node:create()
local falling = cc.PhysicsBody:createBox({ width = 10, height = 10 })
node:setPosition(100, 300)
node:setPhysicsBody(falling)
T.eq(node:getPhysicsBody(), falling, "the node's body is the same handle")
T.eq(falling:getNode(), node, "the body's node")
scene:addChild(node)
T.eq(tolua.type(falling:getWorld()), "cc.PhysicsWorld", "the body joined the scene's world")
T.eq(falling:getPosition().y, 300, "the body starts where its node is")
for _ = 1, 30 do
    kiln_test.step(1 / 60)
end
T.truthy(node:getPositionY() < 300, "the node follows its falling body")
T.near(node:getPositionY(), falling:getPosition().y, "node and body agree", 1e-3)
node:setPosition(50, 50)
T.near(falling:getPosition().x, 50, "the body follows its node")
node:setPhysicsBody("not a body")
T.eq(node:getPhysicsBody(), falling, "a value that is no body changes nothing")
falling:retain()  -- the node holds the only reference
node:setPhysicsBody(nil)
T.eq(node:getPhysicsBody(), nil, "nil takes the body away")
T.eq(falling:getWorld(), nil, "and out of the world")
node:setPhysicsBody(falling)
falling:release()
T.eq(falling:getWorld() ~= nil, true, "back in the world")
node:removeFromPhysicsWorld()
T.eq(falling:getWorld(), nil, "removeFromPhysicsWorld")
node:setPhysicsBody(nil)
T.raises(function() falling:getPosition() end,
    "invalid 'self' in function 'lua_kiln_physics_PhysicsBody_getPosition'", "a body its node let go of is gone")

-- A fresh body: the frames above have emptied the pools.
local live = cc.PhysicsBody:create()
T.cases("body errors", {
    { function() cc.PhysicsBody:create("x") end, T.countOverloaded("cc.PhysicsBody:create", 1, 2) },
    { function() cc.PhysicsBody:create(1, 2, 3) end, T.countOverloaded("cc.PhysicsBody:create", 3, 2) },
    { function() cc.PhysicsBody:createCircle(1, "soft") end, T.invalid("lua_kiln_physics_PhysicsBody_createCircle") },
    { function() cc.PhysicsBody:createCircle() end, T.countStatic("cc.PhysicsBody:createCircle", 0, 1) },
    { function() cc.PhysicsBody:createEdgeBox(unit, {}, 1, pt(0, 0), 1) end,
        T.countStatic("cc.PhysicsBody:createEdgeBox", 5, 1) },
    { function() cc.PhysicsBody:createEdgeSegment(pt(0, 0)) end,
        T.countStatic("cc.PhysicsBody:createEdgeSegment", 1, 2) },
    { function() live:applyImpulse(pt(1, 0), 5) end, T.countInstance("cc.PhysicsBody:applyImpulse", 2, 1) },
    { function() live:applyForce() end, T.countInstance("cc.PhysicsBody:applyForce", 0, 1) },
    { function() live:removeShape("x") end, T.countInstance("cc.PhysicsBody:removeShape", 1, 1) },
    { function() live:removeShape(1, 2, 3) end, T.countInstance("cc.PhysicsBody:removeShape", 3, 1) },
    { function() live:addShape("x") end, T.invalid("lua_kiln_physics_PhysicsBody_addShape") },
    { function() live:removeAllShapes(true, 1) end, T.countInstance("cc.PhysicsBody:removeAllShapes", 2, 0) },
    { function() live:setMass() end, T.countInstance("cc.PhysicsBody:setMass", 0, 1) },
    { function() live:setVelocity(3) end, T.invalid("lua_kiln_physics_PhysicsBody_setVelocity") },
    { function() live:getJoints(1) end, T.countInstance("getJoints", 1, 0) },
    { function() cc.PhysicsBody:createPolygon() end, T.countStatic("createPolygon", 0, 2) },
    { function() cc.PhysicsBody:createEdgeChain({}, {}, 1, 2) end, T.countStatic("createEdgeChain", 4, 2) },
    { function() cc.PhysicsBody.getMass(cc.Node:create()) end,
        "invalid 'self' in function 'lua_kiln_physics_PhysicsBody_getMass'" },
}, function(row)
    T.raises(row[1], row[2])
end)
