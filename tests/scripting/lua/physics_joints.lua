-- cc.PhysicsJoint and its eleven kinds: construction, parameters, worlds,
-- destruction, and handles that raise once their joint is gone.

local function pt(x, y) return { x = x, y = y } end
local dt = 1 / 60
local director = cc.Director:getInstance()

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

local scene, world = physicsScene()
-- Bodies on nodes of the scene, so that they live through the frames.
local function body(x, y)
    local b = cc.PhysicsBody:createBox({ width = 10, height = 10 })
    local node = cc.Node:create()
    node:setPosition(x, y)
    node:setPhysicsBody(b)
    scene:addChild(node)
    return b, node
end
local a, nodeA = body(0, 100)
local b, nodeB = body(50, 100)

local function gone(fn, functionName, what)
    T.raises(fn, "invalid 'self' in function '" .. functionName .. "'", what)
end

-- Every kind: its own type, the base names, and each parameter's round trip.
T.cases("kinds", {
    { "Pin", function() return cc.PhysicsJointPin:construct(a, b, pt(25, 100)) end, {} },
    { "Limit", function() return cc.PhysicsJointLimit:construct(a, b, pt(0, 0), pt(0, 0), 10, 60) end,
        { Min = 5, Max = 70, Anchr1 = pt(1, 2), Anchr2 = pt(3, 4) } },
    { "Distance", function() return cc.PhysicsJointDistance:construct(a, b, pt(0, 0), pt(0, 0)) end,
        { Distance = 30 } },
    { "Spring", function() return cc.PhysicsJointSpring:construct(a, b, pt(0, 0), pt(0, 0), 20, 2) end,
        { Stiffness = 40, Damping = 3, RestLength = 25, Anchr1 = pt(1, 0), Anchr2 = pt(0, 1) } },
    { "Groove", function() return cc.PhysicsJointGroove:construct(a, b, pt(-10, 0), pt(10, 0), pt(0, 0)) end,
        { GrooveA = pt(-20, 0), GrooveB = pt(20, 0), Anchr2 = pt(0, 2) } },
    { "RotarySpring", function() return cc.PhysicsJointRotarySpring:construct(a, b, 10, 1) end,
        { Stiffness = 12, Damping = 2, RestAngle = 0.5 } },
    { "RotaryLimit", function() return cc.PhysicsJointRotaryLimit:construct(a, b, -1, 1) end,
        { Min = -0.5, Max = 0.5 } },
    { "Ratchet", function() return cc.PhysicsJointRatchet:construct(a, b, 0, 0.5) end,
        { Phase = 0.25, Ratchet = 0.75, Angle = 1 } },
    { "Gear", function() return cc.PhysicsJointGear:construct(a, b, 0, 2) end, { Phase = 0.5, Ratio = 3 } },
    { "Motor", function() return cc.PhysicsJointMotor:construct(a, b, 2) end, { Rate = 4 } },
    -- Last: it moves both nodes to its anchor.
    { "Fixed", function() return cc.PhysicsJointFixed:construct(a, b, pt(25, 100)) end, {} },
}, function(row)
    local joint = row[2]()
    local kind = row[1]
    T.eq(tolua.type(joint), "cc.PhysicsJoint" .. kind, kind .. " type")
    T.eq(joint:getBodyA(), a, kind .. " body A")
    T.eq(joint:getBodyB(), b, kind .. " body B")
    joint:setTag(7)
    T.eq(joint:getTag(), 7, kind .. " tag")
    T.eq(joint:getWorld(), nil, kind .. " in no world yet")
    T.eq(joint:isEnabled(), false, kind .. " not enabled outside a world")
    for name, value in pairs(row[3]) do
        joint["set" .. name](joint, value)
        local read = joint["get" .. name](joint)
        if type(value) == "table" then
            T.near(read.x, value.x, kind .. " " .. name .. ".x")
            T.near(read.y, value.y, kind .. " " .. name .. ".y")
        else
            T.near(read, value, kind .. " " .. name)
        end
    end
    world:addJoint(joint)
    T.eq(joint:getWorld(), world, kind .. " in the world")
    T.eq(joint:isEnabled(), false, kind .. " adding leaves the switch as it was")
    cc.PhysicsJoint:destroy(joint)
    gone(function() joint:getTag() end, "lua_kiln_physics_PhysicsJoint_getTag", kind .. " destroyed")
end)

nodeA:setPosition(0, 100)
nodeB:setPosition(50, 100)
T.eq(b:getPosition().x, 50, "the bodies are back in place")

-- Parameters read back as numbers and point tables.
local spring = cc.PhysicsJointSpring:construct(a, b, pt(1, 2), pt(3, 4), 20, 2)
T.eq(type(spring:getRestLength()), "number", "rest length")
T.eq(spring:getAnchr1().y, 2, "anchor 1 as a point table")
spring:setMaxForce(1000)
T.eq(spring:getMaxForce(), 1000, "max force")
spring:setCollisionEnable(false)
T.eq(spring:isCollisionEnabled(), false, "collision switch")
T.eq(cc.PhysicsJointRotaryLimit:construct(a, b) ~= nil, true, "rotary limit from two bodies alone")
T.eq(cc.PhysicsJointLimit:construct(a, b, pt(0, 0), pt(0, 0)) ~= nil, true, "limit from anchors alone")

-- A body's joints, each under its kind.
local joints = a:getJoints()
T.truthy(#joints >= 3, "the body lists its joints")
local kinds = {}
for _, j in ipairs(joints) do
    kinds[tolua.type(j)] = true
end
T.truthy(kinds["cc.PhysicsJointSpring"] and kinds["cc.PhysicsJointRotaryLimit"], "typed by kind")

-- Bodies a joint cannot hold: none, the same twice; a dead one raises as
-- an argument whose object is gone.
local dead = cc.PhysicsBody:create()
kiln_test.step(dt)
T.cases("refused bodies", {
    { "nil A", function() return cc.PhysicsJointPin:construct(nil, b, pt(0, 0)) end },
    { "nil B", function() return cc.PhysicsJointDistance:construct(a, nil, pt(0, 0), pt(0, 0)) end },
    { "same body", function() return cc.PhysicsJointGear:construct(a, a, 0, 1) end },
    { "nil pair", function() return cc.PhysicsJointRotaryLimit:construct(nil, nil) end },
}, function(row)
    T.eq(row[2](), nil, row[1])
end)
T.raises(function() return cc.PhysicsJointMotor:construct(a, dead, 1) end,
    "invalid argument #3 (cc.PhysicsBody) in function 'lua_kiln_physics_PhysicsJointMotor_construct': the object is gone",
    "dead body")

-- Out of the world and back, detached or destroyed.
local pin = cc.PhysicsJointPin:construct(a, b, pt(25, 100))
world:addJoint(pin)
pin:removeFormWorld()
T.eq(pin:getWorld(), nil, "removeFormWorld keeps the joint")
world:addJoint(pin)
world:removeJoint(pin, false)
T.eq(pin:getWorld(), nil, "removeJoint(joint, false) detaches")
world:addJoint(pin)
world:removeJoint(pin)
gone(function() pin:getBodyA() end, "lua_kiln_physics_PhysicsJoint_getBodyA", "removeJoint destroys")
local kept = cc.PhysicsJointMotor:construct(a, b, 1)
local dropped = cc.PhysicsJointGear:construct(a, b, 0, 1)
world:addJoint(kept)
world:removeAllJoints(false)
T.eq(kept:getWorld(), nil, "removeAllJoints(false) only detaches")
world:addJoint(kept)
world:addJoint(dropped)
world:removeAllJoints()
gone(function() kept:getRate() end, "lua_kiln_physics_PhysicsJointMotor_getRate", "removeAllJoints destroys")
gone(function() dropped:getRatio() end, "lua_kiln_physics_PhysicsJointGear_getRatio", "every joint")
world:addJoint(nil)
world:removeJoint(nil)
cc.PhysicsJoint:destroy(nil)

-- A joint holds its bodies: the distance stays while they fall.
local distance = cc.PhysicsJointDistance:construct(a, b, pt(0, 0), pt(0, 0))
world:addJoint(distance)
local start = distance:getDistance()
b:applyImpulse(pt(0, 500))
steps(30)
local pa, pb = a:getPosition(), b:getPosition()
T.truthy(pa.y < 100, "the bodies fell")
T.near(math.sqrt((pa.x - pb.x) ^ 2 + (pa.y - pb.y) ^ 2), start, "the distance held", 0.5)

-- Joints destroyed from inside the library's step wait for it to end; their
-- handles are cut at once.
local listener = cc.EventListenerPhysicsContact:create()
local floor = cc.PhysicsBody:createEdgeSegment(pt(-500, 0), pt(500, 0))
floor:setContactTestBitmask(-1)
a:setContactTestBitmask(-1)
local floorNode = cc.Node:create()
floorNode:setPhysicsBody(floor)
scene:addChild(floorNode)
-- The joints outside the world stay; the distance joint and this one go.
local loose = #a:getJoints() - 1
local inCallback = cc.PhysicsJointMotor:construct(a, b, 1)
world:addJoint(inCallback)
local destroyedInside = false
listener:registerScriptHandler(function()
    if not destroyedInside then
        destroyedInside = true
        cc.PhysicsJoint:destroy(inCallback)
        world:removeAllJoints()
        local ok = pcall(function() inCallback:getRate() end)
        T.eq(ok, false, "cut inside the callback")
    end
    return true
end, 53)
cc.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
steps(120)
T.eq(destroyedInside, true, "the contact came")
T.eq(#a:getJoints(), loose, "the world's joints are gone")
cc.Director:getInstance():getEventDispatcher():removeEventListener(listener)

-- Joints die with their bodies, and with the scene's world.
local c = body(200, 100)
local d = body(250, 100)
local orphan = cc.PhysicsJointSpring:construct(c, d, pt(0, 0), pt(0, 0), 1, 1)
local held = cc.PhysicsJointPin:construct(a, b, pt(25, 100))
world:addJoint(held)
c:getNode():removeFromParent()
steps(1)
gone(function() orphan:getDamping() end, "lua_kiln_physics_PhysicsJointSpring_getDamping", "a joint of a dead body")
T.eq(#d:getJoints(), 0, "the other body lets it go")
physicsScene()
steps(2)
gone(function() held:getTag() end, "lua_kiln_physics_PhysicsJoint_getTag", "a joint of a destroyed world")
gone(function() nodeA:getPhysicsBody():getMass() end, "lua_kiln_Node_getPhysicsBody", "and its node went too")

local _, world2 = physicsScene()
local e = cc.PhysicsBody:create()
local f = cc.PhysicsBody:create()
T.cases("joint errors", {
    { function() cc.PhysicsJointLimit:construct(e, f, pt(0, 0), pt(0, 0), 1) end,
        T.countOverloaded("cc.PhysicsJointLimit:construct", 5, 4) },
    { function() cc.PhysicsJointLimit:construct(e, f, 3, pt(0, 0)) end,
        T.countOverloaded("cc.PhysicsJointLimit:construct", 4, 4) },
    { function() cc.PhysicsJointRotaryLimit:construct(e, f, 1) end,
        T.countOverloaded("cc.PhysicsJointRotaryLimit:construct", 3, 4) },
    { function() cc.PhysicsJointSpring:construct(e, f, pt(0, 0), pt(0, 0), 1) end,
        T.countStatic("cc.PhysicsJointSpring:construct", 5, 6) },
    { function() cc.PhysicsJointPin:construct(e, f, 5) end, T.invalid("lua_kiln_physics_PhysicsJointPin_construct") },
    { function() cc.PhysicsJointFixed:construct(e, "f", pt(0, 0)) end,
        T.invalid("lua_kiln_physics_PhysicsJointFixed_construct") },
    { function() cc.PhysicsJoint:destroy("x") end, T.invalid("lua_kiln_physics_PhysicsJoint_destroy") },
    { function() cc.PhysicsJoint:destroy() end, T.countStatic("cc.PhysicsJoint:destroy", 0, 1) },
    { function() cc.PhysicsJointMotor:construct(e, f, 1):setRate() end,
        T.countInstance("cc.PhysicsJointMotor:setRate", 0, 1) },
    { function() cc.PhysicsJointGroove:construct(e, f, pt(0, 0), pt(1, 0), pt(0, 0)):setGrooveA(1) end,
        T.invalid("lua_kiln_physics_PhysicsJointGroove_setGrooveA") },
    { function() world2:addJoint(5) end, T.invalid("lua_kiln_physics_PhysicsWorld_addJoint") },
    { function() cc.PhysicsJoint.getTag(e) end, "invalid 'self' in function 'lua_kiln_physics_PhysicsJoint_getTag'" },
}, function(row)
    T.raises(row[1], row[2])
end)
