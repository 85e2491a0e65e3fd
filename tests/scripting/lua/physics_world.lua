-- cc.PhysicsWorld, contacts and contact listeners: settings, bodies, the
-- four contact events through script handlers, queries with Lua callbacks,
-- the constants and the error texts. Scenes step with a fixed delta.

local function pt(x, y) return { x = x, y = y } end
local dt = 1 / 60
local director = cc.Director:getInstance()
local dispatcher = director:getEventDispatcher()

local function physicsScene()
    local scene = cc.Scene:createWithPhysics()
    if director:getRunningScene() then
        director:replaceScene(scene)
    else
        director:runWithScene(scene)
    end
    kiln_test.step(dt)
    return scene, scene:getPhysicsWorld()
end

local function steps(n)
    for _ = 1, n do
        kiln_test.step(dt)
    end
end

-- A node at (x, y) carrying `body`, reporting every contact.
local function place(scene, body, x, y)
    local node = cc.Node:create()
    node:setPosition(x, y)
    body:setContactTestBitmask(-1)
    node:setPhysicsBody(body)
    scene:addChild(node)
    return node
end

-- A static floor along y = 0 and a box resting on it after a second.
local function floorAndBox(scene)
    local floor = cc.PhysicsBody:createEdgeSegment(pt(-200, 0), pt(200, 0))
    place(scene, floor, 0, 0)
    local box = cc.PhysicsBody:createBox({ width = 10, height = 10 })
    local boxNode = place(scene, box, 0, 20)
    return floor, box, boxNode
end

T.eq(cc.PhysicsWorld.DEBUGDRAW_NONE, 0, "DEBUGDRAW_NONE")
T.eq(cc.PhysicsWorld.DEBUGDRAW_SHAPE + cc.PhysicsWorld.DEBUGDRAW_JOINT + cc.PhysicsWorld.DEBUGDRAW_CONTACT, 7,
    "the single flags")
T.eq(cc.PhysicsWorld.DEBUGDRAW_ALL, 7, "DEBUGDRAW_ALL")
T.truthy(PHYSICS_INFINITY > 1e308 and PHYSICS_INFINITY == math.huge, "PHYSICS_INFINITY")

-- Settings.
local scene, world = physicsScene()
T.eq(tolua.type(world), "cc.PhysicsWorld", "the scene's world")
T.eq(world:getScene(), scene, "the world's scene")
T.eq(director:getRunningScene():getPhysicsWorld(), world, "one handle per world")
T.eq(world:getGravity().y, -98, "default gravity")
world:setGravity(pt(0, -10))
T.eq(world:getGravity().y, -10, "gravity set")
world:setGravity(pt(0, -98))
world:setSpeed(-1)
T.eq(world:getSpeed(), 1, "a negative speed is refused")
world:setSpeed(0)
T.eq(world:getSpeed(), 0, "speed 0 is taken")
world:setSpeed(1)
world:setUpdateRate(0)
T.eq(world:getUpdateRate(), 1, "rate 0 is refused")
world:setUpdateRate(2)
T.eq(world:getUpdateRate(), 2, "rate set")
world:setUpdateRate(1)
world:setSubsteps(3)
T.eq(world:getSubsteps(), 3, "substeps")
-- A huge count is bounded: each substep is a library step every frame, and
-- this one froze the program.
world:setSubsteps(1e9)
T.eq(world:getSubsteps(), 64, "substeps are bounded")
kiln_test.step()
world:setSubsteps(1)
world:setDebugDrawMask(cc.PhysicsWorld.DEBUGDRAW_ALL)
T.eq(world:getDebugDrawMask(), 7, "debug-draw mask")
world:setDebugDrawMask(cc.PhysicsWorld.DEBUGDRAW_NONE)
T.eq(world:isAutoStep(), true, "steps itself")

-- Bodies by tag and by object; shapes at a point.
local floor, box = floorAndBox(scene)
box:setTag(7)
T.eq(#world:getAllBodies(), 2, "both bodies in the world")
T.eq(world:getBody(7), box, "getBody by tag")
T.eq(world:getBody(8), nil, "no body with that tag")
world:removeBody(8)
T.eq(#world:getAllBodies(), 2, "removing an absent tag does nothing")
world:removeBody(nil)
T.eq(#world:getAllBodies(), 2, "removing nil does nothing")
steps(60)
T.near(box:getPosition().y, 6, "the box rests on the floor (the edge is 1 thick)", 0.5)
local found = world:getShapes(box:getPosition())
T.eq(#found, 1, "one shape at the box")
T.eq(found[1], box:getFirstShape(), "and it is the box's")
T.eq(world:getShape(box:getPosition()), box:getFirstShape(), "getShape")
T.eq(#world:getShapes(pt(500, 500)), 0, "nothing out there")
T.eq(world:getShape(pt(500, 500)), nil, "getShape of nothing")
local segment = floor:getFirstShape()
T.eq(segment:getPointA().x + segment:getPointB().x, 0, "an edge in a world reports its world ends")

-- Queries call their Lua function per shape; the answer decides whether the
-- cast goes on.
local other = cc.PhysicsBody:createBox({ width = 10, height = 10 })
other:setDynamic(false)
place(scene, other, 0, 40)
steps(1)
local hits = {}
world:rayCast(function(w, info)
    T.eq(w, world, "the ray's world")
    hits[#hits + 1] = info
    return true
end, pt(0, 100), pt(0, -100))
T.eq(#hits, 3, "a true answer sees every hit")
local floorHit
for _, info in ipairs(hits) do
    if info.shape == segment then
        floorHit = info
    end
end
T.truthy(floorHit ~= nil, "the floor was hit")
if floorHit then
    -- The edge's border of 1 is hit first.
    T.near(floorHit.fraction, 0.495, "fraction of the way")
    T.near(floorHit.contact.y, 1, "hit point")
    T.near(floorHit.normal.y, 1, "normal")
    T.eq(floorHit.start.y + floorHit.ended.y, 0, "start and end")
end
local count = 0
world:rayCast(function() count = count + 1 end, pt(0, 100), pt(0, -100))
T.eq(count, 1, "answering nothing ends the cast")
count = 0
world:queryRect(function(w, shape)
    count = count + 1
    T.truthy(shape == segment or shape == box:getFirstShape() or shape == other:getFirstShape(), "a shape found")
    return 1
end, { x = -20, y = -5, width = 40, height = 60 })
T.eq(count, 3, "a non-zero number goes on")
count = 0
world:queryRect(function() count = count + 1; return 0 end, { x = -20, y = -5, width = 40, height = 60 })
T.eq(count, 1, "zero stops")
local atPoint
world:queryPoint(function(w, shape) atPoint = shape; return true end, other:getPosition())
T.eq(atPoint, other:getFirstShape(), "queryPoint")
world:queryPoint("not a function", other:getPosition())
world:rayCast(function() error("broken callback") end, pt(0, 100), pt(0, -100))
T.eq(select("#", world:queryRect(function() end, 5)), 0, "an unreadable rectangle answers nothing")
world:removeBody(other)
T.eq(other:getWorld(), nil, "removeBody by object")

-- Contacts reach the four script handlers.
local scene2, world2 = physicsScene()
local _, box2 = floorAndBox(scene2)
local seen = { [53] = 0, [54] = 0, [55] = 0, [56] = 0 }
local firstBegin, keptPre
local listener = cc.EventListenerPhysicsContact:create()
listener:registerScriptHandler(function(contact)
    seen[53] = seen[53] + 1
    T.eq(contact:getEventCode(), 1, "begin code")
    T.eq(tolua.type(contact), "cc.PhysicsContact", "the contact's type")
    firstBegin = firstBegin or {
        data = contact:getContactData(),
        pre = contact:getPreContactData(),
        shapes = { contact:getShapeA(), contact:getShapeB() },
    }
    -- Stepping and removing from inside the library's callback are refused
    -- or wait for the step to end.
    world2:step(dt)
    return true
end, 53)
listener:registerScriptHandler(function(contact, pre)
    seen[54] = seen[54] + 1
    T.eq(contact:getEventCode(), 2, "pre-solve code")
    T.eq(tolua.type(pre), "cc.PhysicsContactPreSolve", "the pre-solve view")
    pre:setFriction(0.9)
    T.near(pre:getFriction(), 0.9, "pre-solve friction")
    pre:setRestitution(0)
    pre:setSurfaceVelocity(pt(0, 0))
    T.eq(pre:getSurfaceVelocity().x, 0, "surface velocity")
    keptPre = pre
    return true
end, 54)
listener:registerScriptHandler(function(contact, post)
    seen[55] = seen[55] + 1
    T.eq(contact:getEventCode(), 3, "post-solve code")
    T.eq(tolua.type(post), "cc.PhysicsContactPostSolve", "the post-solve view")
    T.near(post:getFriction(), 0.9, "post-solve friction")
    T.eq(post:getRestitution() + post:getSurfaceVelocity().x, 0, "post-solve values")
end, 55)
listener:registerScriptHandler(function(contact)
    seen[56] = seen[56] + 1
    T.eq(contact:getEventCode(), 4, "separate code")
end, 56)
listener:registerScriptHandler(function() seen.other = true end, 57)
dispatcher:addEventListenerWithFixedPriority(listener, 1)
steps(60)
T.eq(seen[53], 1, "one begin")
T.truthy(seen[54] > 1 and seen[55] > 1, "pre- and post-solve every step of the contact")
T.eq(seen.other, nil, "kind 57 stored nothing")
T.near(box2:getPosition().y, 6, "a true begin answer lets the box rest", 0.5)
if firstBegin then
    T.eq(firstBegin.pre, nil, "no previous data at the first begin")
    T.eq(firstBegin.data.POINT_MAX, 4, "POINT_MAX")
    T.truthy(#firstBegin.data.points >= 1, "contact points")
    T.near(math.abs(firstBegin.data.normal.y), 1, "contact normal")
    T.truthy(firstBegin.shapes[1] == box2:getFirstShape() or firstBegin.shapes[2] == box2:getFirstShape(),
        "the box is one of the shapes")
end
T.raises(function() keptPre:getFriction() end,
    "invalid 'self' in function 'lua_kiln_physics_PhysicsContactPreSolve_getFriction'",
    "a pre-solve view kept past its call")
box2:setVelocity(pt(0, 400))
steps(10)
T.eq(seen[56], 1, "separate when the box leaves")
dispatcher:removeEventListener(listener)

-- A begin function that answers nothing makes the contact false: the box
-- falls through the floor.
local scene3 = physicsScene()
local _, box3 = floorAndBox(scene3)
local silent = cc.EventListenerPhysicsContact:create()
silent:registerScriptHandler(function() end, 53)
dispatcher:addEventListenerWithFixedPriority(silent, 1)
steps(60)
T.truthy(box3:getPosition().y < 0, "no collision after a silent begin")
dispatcher:removeEventListener(silent)
local separated = 0
local watcher = cc.EventListenerPhysicsContact:create()
watcher:registerScriptHandler(function() separated = separated + 1 end, 56)
dispatcher:addEventListenerWithFixedPriority(watcher, 1)
-- The box rests on a second floor when the scene goes: no separate event
-- reaches scripts from a world that is being destroyed.
local world3 = scene3:getPhysicsWorld()
box3:setVelocity(pt(0, 0))
box3:getFirstShape():setRestitution(0)
local floor3 = cc.PhysicsBody:createEdgeSegment(pt(-200, 0), pt(200, 0), { friction = 1 })
place(scene3, floor3, 0, box3:getPosition().y - 8)
steps(60)
T.near(box3:getVelocity().y, 0, "resting on the second floor", 0.5)
local before = separated
physicsScene()
steps(3)
T.eq(separated, before, "no separate events while the scene goes")
T.raises(function() world3:getGravity() end, "invalid 'self' in function 'lua_kiln_physics_PhysicsWorld_getGravity'",
    "the world of a destroyed scene")
T.raises(function() world3:rayCast(function() end, pt(0, 0), pt(1, 1)) end,
    "invalid 'self' in function 'lua_kiln_physics_PhysicsWorld_rayCast'", "its additions too")
dispatcher:removeEventListener(watcher)

-- A world stepped by the script: stepping again, removing bodies and moving
-- shapes from inside the library's callback wait for the step to end.
local scene5, world5 = physicsScene()
world5:setAutoStep(false)
local _, box5, boxNode5 = floorAndBox(scene5)
local keeper = cc.PhysicsBody:create()
place(scene5, keeper, 300, 300)
local shape5 = box5:getFirstShape()
local inside = 0
local locked = cc.EventListenerPhysicsContact:create()
locked:registerScriptHandler(function()
    inside = inside + 1
    world5:step(dt)
    keeper:addShape(shape5)
    world5:removeBody(box5)
    boxNode5:setPosition(0, 500)
    return true
end, 53)
dispatcher:addEventListenerWithFixedPriority(locked, 1)
for _ = 1, 60 do
    world5:step(dt)
end
T.eq(inside, 1, "one begin reached the script")
T.eq(box5:getWorld(), nil, "the body left the world")
T.eq(shape5:getBody(), keeper, "the shape moved to the other body")
T.eq(#world5:getShapes(box5:getPosition()), 0, "and out of the space where the box was")
dispatcher:removeEventListener(locked)

-- The filtered listeners' hit tests.
local b1, b2 = cc.PhysicsBody:createCircle(1), cc.PhysicsBody:createCircle(1)
local s1, s2 = b1:getFirstShape(), b2:getFirstShape()
local s3 = cc.PhysicsShapeCircle:create(1)
s1:setGroup(-1)
T.cases("hit tests", {
    { cc.EventListenerPhysicsContactWithBodies:create(b1, b2), s2, s1, true },
    { cc.EventListenerPhysicsContactWithBodies:create(b1, b2), s1, s3, false },
    { cc.EventListenerPhysicsContactWithShapes:create(s1, s3), s3, s1, true },
    { cc.EventListenerPhysicsContactWithShapes:create(s1, s3), s1, s2, false },
    { cc.EventListenerPhysicsContactWithGroup:create(-1), s2, s1, true },
    { cc.EventListenerPhysicsContactWithGroup:create(-1), s2, s3, false },
    { cc.EventListenerPhysicsContactWithGroup:create(-1), nil, nil, false },
}, function(row)
    T.eq(row[1]:hitTest(row[2], row[3]), row[4], tolua.type(row[1]))
end)

local scene4, world4 = physicsScene()
-- Objects alive for the rows below (those of the scenes above are gone).
local live1, live2 = cc.PhysicsBody:createCircle(1), cc.PhysicsBody:createCircle(1)
local liveShape = live1:getFirstShape()
T.cases("world and listener errors", {
    { function() world4:setGravity(3) end, T.invalid("lua_kiln_physics_PhysicsWorld_setGravity") },
    { function() world4:setGravity() end, T.countInstance("cc.PhysicsWorld:setGravity", 0, 1) },
    { function() world4:removeBody("x") end, T.countInstance("cc.PhysicsWorld:removeBody", 1, 1) },
    { function() world4:removeJoint() end, T.countInstance("cc.PhysicsWorld:removeJoint", 0, 1) },
    { function() world4:removeAllJoints(true, 1) end, T.countInstance("cc.PhysicsWorld:removeAllJoints", 2, 0) },
    { function() world4:getScene(1) end, T.countInstance("getScene", 1, 0) },
    { function() world4:rayCast(function() end, pt(0, 0)) end, T.countInstance("rayCast", 2, 3) },
    { function() world4:queryRect(function() end) end, T.countInstance("queryRect", 1, 2) },
    { function() world4:queryPoint() end, T.countInstance("queryPoint", 0, 2) },
    { function() cc.EventListenerPhysicsContact:create(1) end,
        T.countStatic("cc.EventListenerPhysicsContact:create", 1, 0) },
    { function() cc.EventListenerPhysicsContactWithGroup:create("a") end,
        T.invalid("lua_kiln_physics_EventListenerPhysicsContactWithGroup_create") },
    { function() cc.EventListenerPhysicsContactWithGroup:create() end,
        T.countStatic("cc.EventListenerPhysicsContactWithGroup:create", 0, 1) },
    { function() cc.EventListenerPhysicsContactWithBodies:create(b1) end,
        T.countStatic("cc.EventListenerPhysicsContactWithBodies:create", 1, 2) },
    { function() cc.EventListenerPhysicsContactWithBodies:create(live1, live2):hitTest(liveShape) end,
        T.countInstance("cc.EventListenerPhysicsContactWithBodies:hitTest", 1, 2) },
    { function() cc.EventListenerPhysicsContactWithShapes:create(liveShape, liveShape):hitTest(liveShape, 4) end,
        T.invalid("lua_kiln_physics_EventListenerPhysicsContactWithShapes_hitTest") },
    { function() cc.EventListenerPhysicsContact:create():registerScriptHandler(function() end) end,
        T.countManual("'registerScriptHandler'", 1, 2) },
}, function(row)
    T.raises(row[1], row[2])
end)
T.eq(world4:getScene(), scene4, "world4 stays usable")
