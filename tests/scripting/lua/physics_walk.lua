-- Every entry of the physics module is registered, answers a nil object or a
-- count no signature takes with a Lua error, and runs once with valid
-- arguments (contacts and solve views inside the contact handlers that hand
-- them out).

local function pt(x, y) return { x = x, y = y } end
local V = pt(1, 1)
local size = { width = 4, height = 4 }
local square = { pt(0, 0), pt(0, 2), pt(2, 2), pt(2, 0) }
local manifest = kiln_test.manifest("physics")
T.truthy(manifest ~= nil and #manifest > 0, "the physics manifest")

-- Registration and the two errors.
local extra = {}
for i = 1, 25 do
    extra[i] = i
end
local classes, entries = 0, {}
for _, item in ipairs(manifest) do
    local luaType, name = item[1], item[2]
    local class = cc[luaType:sub(4)]
    if name == "" then
        classes = classes + 1
        T.truthy(type(class) == "table", "class table " .. luaType)
    else
        entries[#entries + 1] = item
        local fn = class and rawget(class, name)
        if type(fn) ~= "function" then
            T.fail("entry missing: " .. luaType .. ":" .. name)
        else
            local message = T.errorOf(fn, nil, unpack(extra)) or ""
            if not (message:find("^invalid 'self' in function '")
                    or message:find("has wrong number of arguments: 25, was expecting")) then
                T.fail("entry " .. luaType .. ":" .. name .. " answered " .. message)
            end
        end
    end
end
T.eq(classes, 30, "classes")
T.eq(#entries, 225, "entries")

-- A physics scene with two boxes above a floor.
local director = cc.Director:getInstance()
local function stage()
    local scene = cc.Scene:createWithPhysics()
    if director:getRunningScene() then
        director:replaceScene(scene)
    else
        director:runWithScene(scene)
    end
    kiln_test.step(1 / 60)
    local function onNode(body, x, y)
        local node = cc.Node:create()
        node:setPosition(x, y)
        body:setContactTestBitmask(-1)
        node:setPhysicsBody(body)
        scene:addChild(node)
        return body
    end
    onNode(cc.PhysicsBody:createEdgeSegment(pt(-100, 0), pt(100, 0)), 0, 0)
    return scene:getPhysicsWorld(), onNode(cc.PhysicsBody:createBox(size), 0, 100),
        onNode(cc.PhysicsBody:createBox(size), 20, 100)
end
local world, a, b = stage()
local shapeA, shapeB = a:getFirstShape(), b:getFirstShape()

local jointArgs = {
    PhysicsJointFixed = { a, b, V },
    PhysicsJointLimit = { a, b, V, V, 1, 2 },
    PhysicsJointPin = { a, b, V },
    PhysicsJointDistance = { a, b, V, V },
    PhysicsJointSpring = { a, b, V, V, 1, 1 },
    PhysicsJointGroove = { a, b, V, pt(3, 3), V },
    PhysicsJointRotarySpring = { a, b, 1, 1 },
    PhysicsJointRotaryLimit = { a, b, 0, 1 },
    PhysicsJointRatchet = { a, b, 0, 1 },
    PhysicsJointGear = { a, b, 0, 1 },
    PhysicsJointMotor = { a, b, 1 },
}
local function newJoint(kind)
    kind = kind == "PhysicsJoint" and "PhysicsJointPin" or kind
    return cc[kind]:construct(unpack(jointArgs[kind]))
end

-- The object a class's instance entries are called on (made fresh per
-- class: some entries remove or reset what they are called on).
local instances = {
    ["cc.PhysicsBody"] = function() return cc.PhysicsBody:createBox(size) end,
    ["cc.PhysicsWorld"] = function() return world end,
    ["cc.PhysicsShape"] = function() return cc.PhysicsShapeCircle:create(2) end,
    ["cc.PhysicsShapeCircle"] = function() return cc.PhysicsShapeCircle:create(2) end,
    ["cc.PhysicsShapePolygon"] = function() return cc.PhysicsShapePolygon:create(square) end,
    ["cc.PhysicsShapeBox"] = function() return cc.PhysicsShapeBox:create(size) end,
    ["cc.PhysicsShapeEdgeSegment"] = function() return cc.PhysicsShapeEdgeSegment:create(V, pt(3, 3)) end,
    ["cc.PhysicsShapeEdgePolygon"] = function() return cc.PhysicsShapeEdgePolygon:create(square) end,
    ["cc.PhysicsShapeEdgeBox"] = function() return cc.PhysicsShapeEdgeBox:create(size) end,
    ["cc.PhysicsShapeEdgeChain"] = function() return cc.PhysicsShapeEdgeChain:create(square) end,
    ["cc.EventListenerPhysicsContact"] = function() return cc.EventListenerPhysicsContact:create() end,
    ["cc.EventListenerPhysicsContactWithBodies"] = function()
        return cc.EventListenerPhysicsContactWithBodies:create(a, b)
    end,
    ["cc.EventListenerPhysicsContactWithShapes"] = function()
        return cc.EventListenerPhysicsContactWithShapes:create(shapeA, shapeB)
    end,
    ["cc.EventListenerPhysicsContactWithGroup"] = function() return cc.EventListenerPhysicsContactWithGroup:create(1) end,
}

local statics = { create = true, construct = true, destroy = true, calculateArea = true, calculateMoment = true }
local vectors = { setVelocity = true, setPositionOffset = true, setGravity = true, setAnchr1 = true, setAnchr2 = true,
    setGrooveA = true, setGrooveB = true, setSurfaceVelocity = true, local2World = true, world2Local = true,
    getVelocityAtLocalPoint = true, getVelocityAtWorldPoint = true, containsPoint = true }
local switches = { setGravityEnable = true, setEnable = true, setRotationEnable = true, setResting = true,
    setDynamic = true, setAutoStep = true, setCollisionEnable = true }

-- Arguments by entry, where the name alone does not tell them.
local special = {
    ["cc.PhysicsBody:applyImpulse"] = { V }, ["cc.PhysicsBody:applyForce"] = { V },
    ["cc.PhysicsBody:addShape"] = { cc.PhysicsShapeCircle:create(1) },
    ["cc.PhysicsBody:applyTorque"] = { 1 }, ["cc.PhysicsBody:removeShape"] = { 1 },
    ["cc.PhysicsBody:getShape"] = { 0 }, ["cc.PhysicsBody:removeAllShapes"] = {},
    ["cc.PhysicsBody:createBox"] = { size }, ["cc.PhysicsBody:createEdgeBox"] = { size },
    ["cc.PhysicsBody:createEdgeSegment"] = { V, pt(3, 3) }, ["cc.PhysicsBody:createCircle"] = { 2 },
    ["cc.PhysicsBody:create"] = {},
    ["cc.PhysicsWorld:addJoint"] = { newJoint("PhysicsJointMotor") },
    ["cc.PhysicsWorld:removeJoint"] = { newJoint("PhysicsJointGear") },
    ["cc.PhysicsWorld:removeBody"] = { 12345 }, ["cc.PhysicsWorld:getShapes"] = { V },
    ["cc.PhysicsWorld:getShape"] = { V }, ["cc.PhysicsWorld:getBody"] = { 1 }, ["cc.PhysicsWorld:step"] = { 1 / 60 },
    ["cc.PhysicsWorld:setDebugDrawMask"] = { 0 },
    ["cc.PhysicsShape:setMaterial"] = { { density = 1 } },
    ["cc.PhysicsShapePolygon:getPoint"] = { 0 },
    ["cc.PhysicsShapeCircle:create"] = { 2 }, ["cc.PhysicsShapeCircle:calculateArea"] = { 2 },
    ["cc.PhysicsShapeCircle:calculateMoment"] = { 1, 2 },
    ["cc.PhysicsShapeBox:create"] = { size }, ["cc.PhysicsShapeEdgeBox:create"] = { size },
    ["cc.PhysicsShapeEdgeSegment:create"] = { V, pt(3, 3) },
    ["cc.EventListenerPhysicsContact:create"] = {},
    ["cc.EventListenerPhysicsContactWithBodies:create"] = { a, b },
    ["cc.EventListenerPhysicsContactWithShapes:create"] = { shapeA, shapeB },
    ["cc.EventListenerPhysicsContactWithGroup:create"] = { 1 },
    ["cc.PhysicsJoint:destroy"] = { newJoint("PhysicsJointPin") },
    -- A bounce of restitution 1 would end the boxes' contacts for the rest of the run.
    ["cc.PhysicsContactPreSolve:setRestitution"] = { 0 },
}

local function argsFor(luaType, name)
    local given = special[luaType .. ":" .. name]
    if given then
        return given
    end
    if name:find("hitTest") then
        return { shapeA, shapeB }
    end
    if name == "construct" then
        return jointArgs[luaType:sub(4)]
    end
    if vectors[name] then
        return { V }
    end
    if switches[name] then
        return { true }
    end
    if name:find("^set") or name:find("^add") then
        return { 1 }
    end
    return {}
end

local called = {}
local function call(luaType, name, object)
    local class = cc[luaType:sub(4)]
    local args = argsFor(luaType, name)
    local ok, message
    if statics[name] then
        ok, message = pcall(class[name], class, unpack(args))
    else
        ok, message = pcall(class[name], object, unpack(args))
    end
    if ok then
        called[luaType .. ":" .. name] = true
    else
        T.fail(luaType .. ":" .. name .. " raised " .. tostring(message))
    end
end

-- Everything but the contact classes, class by class.
local byClass = {}
for _, item in ipairs(entries) do
    byClass[item[1]] = byClass[item[1]] or {}
    table.insert(byClass[item[1]], item[2])
end
for luaType, names in pairs(byClass) do
    if not luaType:find("^cc.PhysicsContact") then
        local make = instances[luaType]
        local object = make and make() or (luaType:find("^cc.PhysicsJoint") and newJoint(luaType:sub(4)))
        for _, name in ipairs(names) do
            call(luaType, name, object)
        end
    end
end

-- The contact, pre- and post-solve entries inside the handlers.
local contactTypes = { [53] = "cc.PhysicsContact", [54] = "cc.PhysicsContactPreSolve",
    [55] = "cc.PhysicsContactPostSolve" }
local listener = cc.EventListenerPhysicsContact:create()
for kind, luaType in pairs(contactTypes) do
    listener:registerScriptHandler(function(contact, solve)
        for _, name in ipairs(byClass[luaType]) do
            -- An ignored pair is never post-solved: ignore waits for one that was.
            if name ~= "ignore" or called["cc.PhysicsContactPostSolve:getFriction"] then
                call(luaType, name, solve or contact)
            end
        end
        return true
    end, kind)
end
director:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
-- A fresh scene: the walk above emptied and changed the first world.
stage()
for _ = 1, 120 do
    kiln_test.step(1 / 60)
end
director:getEventDispatcher():removeEventListener(listener)

local missed = {}
for _, item in ipairs(entries) do
    if not called[item[1] .. ":" .. item[2]] then
        missed[#missed + 1] = item[1] .. ":" .. item[2]
    end
end
T.eq(table.concat(missed, " "), "", "entries the walk did not call")
