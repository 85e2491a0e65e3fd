-- cc.Node rows: tree, transforms, colours, order, callbacks; and the
-- hand-written node additions.

local root = cc.Node:create()
local a, b, c = cc.Node:create(), cc.Node:create(), cc.Node:create()
root:addChild(a)
root:addChild(b, 5)
root:addChild(c, 1, 42)

local children = root:getChildren()
T.eq(#children, 3, "getChildren")
T.eq(root:getChildrenCount(), 3, "getChildrenCount")
T.eq(root:getChildByTag(42), c, "getChildByTag")
b:setName("bee")
T.eq(root:getChildByName("bee"), b, "getChildByName")
T.eq(a:getParent(), root, "getParent")
root:reorderChild(a, 9)
T.eq(a:getLocalZOrder(), 9, "reorderChild")
root:sortAllChildren()
T.eq(root:getChildren()[3], a, "sorted by z order")

T.cases("removal", {
    { name = "removeChild", run = function() root:removeChild(a) end, left = 2 },
    { name = "removeChildByName", run = function() root:removeChildByName("bee", false) end, left = 1 },
    { name = "removeFromParent", run = function() c:removeFromParent() end, left = 0 },
}, function(row)
    row.run()
    T.eq(root:getChildrenCount(), row.left, row.name)
end)
root:addChild(a)
root:addChild(b)
root:removeAllChildren(true)
T.eq(root:getChildrenCount(), 0, "removeAllChildren with a cleanup flag")
root:addChild(a)
root:removeAllChildren()
T.eq(root:getChildrenCount(), 0, "removeAllChildren")
root:addChild(a)
a:removeFromParent(false)
T.eq(a:getParent(), nil, "removeFromParent with a cleanup flag")

-- Position forms and their errors.
local n = cc.Node:create()
n:setPosition(10, 20)
T.eq(n:getPositionX(), 10, "setPosition(x, y)")
n:setPosition({ x = 3, y = 4 })
T.eq(n:getPositionY(), 4, "setPosition(point)")
T.raises(function() n:setPosition({ x = 1 }, 2) end, T.countInstance("cc.Node:setPosition", 2, 1), "point and number")
local x, y = n:getPosition()
T.eq(x, 3, "getPosition gives two numbers")
T.eq(y, 4, "getPosition y")
T.raises(function() n:getPosition(1, 2, 3) end,
    "cc.Node:getPosition function in Node has wrong number of arguments: 3, was expecting 0\n", "getPosition count")

-- Hand-written size and anchor forms give the same result.
T.cases("size and anchor forms", {
    { name = "size numbers", run = function() n:setContentSize(100, 50) end },
    { name = "size table", run = function() n:setContentSize({ width = 100, height = 50 }) end },
}, function(row)
    n:setContentSize(1, 1)
    row.run()
    local size = n:getContentSize()
    T.eq(size.width, 100, row.name .. " width")
    T.eq(size.height, 50, row.name .. " height")
end)
n:setAnchorPoint(0.25, 0.75)
T.eq(n:getAnchorPoint().x, 0.25, "setAnchorPoint numbers")
n:setAnchorPoint({ x = 0.5, y = 0.5 })
T.eq(n:getAnchorPointInPoints().x, 50, "anchor in points")
T.raises(function() n:setContentSize(1, 2, 3) end, T.countInstance("cc.Node:setContentSize", 3, 1), "setContentSize count")
n:setContentSize("a", 2)
T.eq(n:getContentSize().width, 100, "failed conversion changes nothing")

-- Scale, rotation, skew, colours and the rest of the accessors.
T.cases("accessors", {
    { "setScale", 2, "getScale" }, { "setScaleX", 3, "getScaleX" }, { "setScaleY", 4, "getScaleY" },
    { "setScaleZ", 5, "getScaleZ" }, { "setRotation", 30, "getRotation" },
    { "setRotationSkewX", 10, "getRotationSkewX" }, { "setRotationSkewY", 20, "getRotationSkewY" },
    { "setSkewX", 7, "getSkewX" }, { "setSkewY", 8, "getSkewY" }, { "setPositionZ", 6, "getPositionZ" },
    { "setLocalZOrder", 4, "getLocalZOrder" }, { "setGlobalZOrder", 2.5, "getGlobalZOrder" },
    { "setOrderOfArrival", 11, "getOrderOfArrival" }, { "setVisible", false, "isVisible" },
    { "setCascadeColorEnabled", true, "isCascadeColorEnabled" },
    { "setCascadeOpacityEnabled", true, "isCascadeOpacityEnabled" },
    { "ignoreAnchorPointForPosition", true, "isIgnoreAnchorPointForPosition" },
    { "setCameraMask", 4, "getCameraMask" },
}, function(row)
    n[row[1]](n, row[2])
    T.eq(n[row[3]](n), row[2], row[1])
end)
n:setScale(2, 3)
T.eq(n:getScaleY(), 3, "setScale(x, y)")
n:setColor({ r = 10, g = 20, b = 300 })
T.eq(n:getColor().b, 44, "colour bytes keep their low 8 bits")
n:setPosition3D({ x = 1, y = 2, z = 3 })
T.eq(n:getPosition3D().z, 3, "position 3D")
n:setRotation3D({ x = 0, y = 0, z = 45 })
T.near(n:getRotation3D().z, 45, "rotation 3D")
n:setNormalizedPosition({ x = 0.5, y = 0.5 })
T.eq(n:getNormalizedPosition().x, 0.5, "normalized position")

-- Transforms: matrices as 16 numbers, affine transforms as tables.
local m = n:getNodeToParentTransform()
T.eq(#m, 16, "matrix result")
local affine = n:getNodeToWorldAffineTransform()
T.eq(type(affine.tx), "number", "affine result")
T.eq(#n:getWorldToNodeTransform(), 16, "world to node")
n:setNodeToParentTransform({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1 })
T.eq(n:getNodeToParentTransform()[13], 5, "setNodeToParentTransform")
T.raises(function() n:setNodeToParentTransform({ 1, 2, 3 }) end, T.invalid("lua_kiln_Node_setNodeToParentTransform"),
    "a matrix needs sixteen numbers")
local plain = cc.Node:create()
plain:setAdditionalTransform({ a = 1, b = 0, c = 0, d = 1, tx = 7, ty = 0 })
T.eq(plain:getNodeToParentTransform()[13], 7, "additional affine transform")
plain:setAdditionalTransform({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 9, 0, 1 })
T.eq(plain:getNodeToParentTransform()[14], 9, "additional matrix")
T.raises(function() plain:setAdditionalTransform({ 1 }) end,
    T.countInstance("cc.Node:setAdditionalTransform", 1, 1), "neither form")
local p = cc.Node:create()
p:setPosition(100, 100)
local q = cc.Node:create()
p:addChild(q)
T.eq(q:convertToWorldSpace({ x = 1, y = 2 }).x, 101, "convertToWorldSpace")
T.eq(q:convertToNodeSpace({ x = 101, y = 102 }).y, 2, "convertToNodeSpace")
T.eq(p:getBoundingBox().x, 100, "bounding box")

-- Callback setters clear the callback and never call the function.
local called = false
n:setOnExitCallback(function() called = true end)
n:setOnEnterCallback(nil)
n:setonEnterTransitionDidFinishCallback(1)
n:setonExitTransitionDidStartCallback("x")
T.eq(called, false, "callback setters keep no Lua function")
T.raises(function() n:setOnExitCallback() end, T.countInstance("cc.Node:setOnExitCallback", 0, 1), "callback count")

-- Services the node reaches.
T.eq(tolua.type(n:getScheduler()), "cc.Scheduler", "getScheduler")
T.eq(tolua.type(n:getEventDispatcher()), "cc.EventDispatcher", "getEventDispatcher")
T.eq(tolua.type(n:getActionManager()), "cc.ActionManager", "getActionManager")
T.eq(n:getNumberOfRunningActions(), 0, "no actions")
T.eq(n:isScheduled("nothing"), false, "isScheduled")
T.eq(n:getComponent("none"), nil, "getComponent")
T.eq(n:removeComponent("none"), false, "removeComponent by name")
T.eq(n:getGLProgram(), nil, "no program")
T.eq(n:getScene(), nil, "no scene")
T.eq(type(n:getDescription()), "string", "description")
n:visit()
n:draw()
T.raises(function() n:visit(1) end, T.countInstance("cc.Node:visit", 1, 3), "visit count")

-- enumerateChildren calls the function per match until it answers true.
local holder = cc.Node:create()
for i = 1, 3 do
    local k = cc.Node:create()
    k:setName("kid")
    holder:addChild(k)
end
local seen = 0
holder:enumerateChildren("kid", function(node) seen = seen + 1 end)
T.eq(seen, 3, "every match")
seen = 0
holder:enumerateChildren("kid", function(node) seen = seen + 1; return true end)
T.eq(seen, 1, "stops at true")
T.raises(function() holder:enumerateChildren("kid") end, T.countInstance("enumerateChildren", 1, 2), "enumerate count")

-- The physics accessors: no physics engine in this build.
T.eq(n:getPhysicsBody(), nil, "no body")
T.eq(cc.Scene:create():getPhysicsWorld(), nil, "no world")
local physicsScene = cc.Scene:createWithPhysics()
T.eq(physicsScene == nil or tolua.type(physicsScene) == "cc.Scene", true, "createWithPhysics")
T.eq(select("#", cc.Scene:createWithPhysics(1)), 0, "createWithPhysics with arguments answers nothing")
T.eq(select("#", n:getPhysicsBody(1)), 0, "getPhysicsBody with arguments answers nothing")
