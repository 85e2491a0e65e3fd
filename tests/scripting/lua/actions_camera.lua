-- Camera actions, the action manager and the property tween.

-- A fresh camera action: default eye, centre and up.
local camera = cc.ActionCamera:new()
T.eq(tolua.type(camera), "cc.ActionCamera", "new")
local eye = camera:getEye()
T.eq(eye.x, 0, "eye x")
T.truthy(eye.z > 0 and eye.z < 1e-6, "eye z is the float epsilon")
local epsilon = eye.z
T.eq(camera:getCenter().z, 0, "centre")
T.eq(camera:getUp().y, 1, "up")
camera:setEye({ x = 1, y = 2, z = 3 })
local byTable = camera:getEye()
camera:setEye(1, 2, 3)
local byNumbers = camera:getEye()
T.eq(byTable.z, 3, "setEye with a table")
T.eq(byNumbers.x, byTable.x, "setEye with three numbers sets the same eye")
T.eq(byNumbers.y, byTable.y, "same y")
camera:setCenter({ x = 4, y = 5, z = 6 })
T.eq(camera:getCenter().y, 5, "setCenter")
camera:setUp({ x = 1, y = 0, z = 0 })
T.eq(camera:getUp().x, 1, "setUp")
local reversed = camera:reverse()
T.truthy(reversed ~= nil, "reverse answers an action")
T.near(reversed:getDuration(), camera:getDuration(), "the reverse lasts as long", 1e-6)
T.cases("camera errors", {
    { function() camera:setEye(1, 2) end, T.countInstance("cc.ActionCamera:setEye", 2, 1) },
    { function() camera:setEye("x", 2, 3) end, T.countInstance("cc.ActionCamera:setEye", 3, 1) },
    { function() camera:setUp() end, T.countInstance("cc.ActionCamera:setUp", 0, 1) },
    { function() camera:setUp(1) end, T.invalid("lua_kiln_ActionCamera_setUp") },
    { function() cc.ActionCamera:new(1) end, T.countInstance("cc.ActionCamera:ActionCamera", 1, 0) },
    { function() camera:reverse(1) end, T.countInstance("cc.ActionCamera:reverse", 1, 0) },
}, function(row) T.raises(row[1], row[2]) end)

-- Orbit camera: sphericalRadius answers the camera's state, whatever it is given.
local orbit = cc.OrbitCamera:create(1, 10, 0, 0, 90, 0, 0)
T.eq(tolua.type(orbit), "cc.OrbitCamera", "OrbitCamera create")
T.eq(orbit:getDuration(), 1, "orbit duration")
T.eq(orbit:reverse():getDuration(), 1, "reverse of an orbit lasts as long")
local r, zenith, azimuth = orbit:sphericalRadius(0, 0, 0)
T.near(r, 1, "radius of the default eye", 1e-4)
T.near(zenith, 0, "zenith", 1e-6)
T.near(azimuth, 0, "azimuth", 1e-6)
orbit:setEye({ x = 0, y = 0, z = epsilon * 5 })
T.near((orbit:sphericalRadius(7, 7, 7)), 5, "radius follows the eye", 1e-3)
T.raises(function() orbit:sphericalRadius(1, 2) end, T.countInstance("cc.OrbitCamera:sphericalRadius", 2, 3), "count")
T.raises(function() cc.OrbitCamera:create(1, 2, 3, 4, 5, 6) end, T.countStatic("cc.OrbitCamera:create", 6, 7),
    "orbit count")
T.raises(function() cc.OrbitCamera:create(1, 2, 3, 4, 5, 6, "x") end, T.invalid("lua_kiln_OrbitCamera_create"),
    "orbit invalid")

-- A manager of the script's own: only its update advances it.
local manager = cc.ActionManager:new()
manager:retain()
local node, other = cc.Node:create(), cc.Node:create()
node:retain()
other:retain()
local move = cc.MoveBy:create(1, { x = 10, y = 0 })
move:setTag(3)
manager:addAction(move, node, false)
manager:addAction(cc.DelayTime:create(5), other, nil)
T.eq(manager:getNumberOfRunningActionsInTarget(node), 1, "one action")
T.eq(manager:getNumberOfRunningActionsInTarget(cc.Node:create()), 0, "an unknown target")
T.eq(manager:getActionByTag(3, node), move, "by tag")
T.eq(tolua.type(manager:getActionByTag(3, node)), "cc.MoveBy", "under its own class")
T.eq(manager:getActionByTag(4, node), nil, "no such tag")
manager:update(0)
manager:update(0.5)
T.near(node:getPositionX(), 5, "update advances", 1e-3)
local pausedTargets = manager:pauseAllRunningActions()
T.eq(#pausedTargets, 2, "both targets paused (nil read as not paused)")
T.eq(#manager:pauseAllRunningActions(), 0, "nothing left to pause")
manager:update(0.25)
T.near(node:getPositionX(), 5, "paused targets stay", 1e-3)
manager:resumeTargets(pausedTargets)
manager:update(0.25)
T.near(node:getPositionX(), 7.5, "resumed", 1e-3)
manager:pauseTarget(node)
manager:update(0.1)
T.near(node:getPositionX(), 7.5, "pauseTarget", 1e-3)
manager:resumeTarget(node)
manager:removeActionByTag(3, node)
T.eq(manager:getNumberOfRunningActionsInTarget(node), 0, "removeActionByTag")
local d1, d2 = cc.DelayTime:create(1), cc.DelayTime:create(1)
d1:setTag(9)
d2:setTag(9)
manager:addAction(d1, node, false)
manager:addAction(d2, node, false)
manager:removeAllActionsByTag(9, node)
T.eq(manager:getNumberOfRunningActionsInTarget(node), 0, "removeAllActionsByTag")
manager:addAction(d1, node, true)
manager:removeAction(d1)
manager:removeAction(d1)
T.eq(manager:getNumberOfRunningActionsInTarget(node), 0, "removeAction")
manager:addAction(d2, node, false)
manager:removeAllActionsFromTarget(node)
T.eq(manager:getNumberOfRunningActionsInTarget(node), 0, "removeAllActionsFromTarget")
manager:addAction(nil, node, false)
manager:addAction(d2, nil, false)
T.eq(manager:getNumberOfRunningActionsInTarget(node), 0, "nil action or target adds nothing")
manager:removeAllActions()
T.eq(manager:getNumberOfRunningActionsInTarget(other), 0, "removeAllActions")
T.cases("manager errors", {
    { function() manager:addAction(move) end, T.countInstance("cc.ActionManager:addAction", 1, 3) },
    { function() manager:addAction(move, node, 1) end, T.invalid("lua_kiln_ActionManager_addAction") },
    { function() manager:getActionByTag("x", node) end, T.invalid("lua_kiln_ActionManager_getActionByTag") },
    { function() manager:resumeTargets(1) end, T.invalid("lua_kiln_ActionManager_resumeTargets") },
    { function() cc.ActionManager:new(1) end, T.countInstance("cc.ActionManager:ActionManager", 1, 0) },
}, function(row) T.raises(row[1], row[2]) end)
manager:release()
node:release()
other:release()

-- The property tween: made, and harmless on a node that takes no tween values.
local tween = cc.ActionTween:create(1, "width", 0, 10)
T.eq(tolua.type(tween), "cc.ActionTween", "ActionTween create")
local plain = cc.Node:create()
tween:startWithTarget(plain)
tween:update(0.5)
T.raises(function() cc.ActionTween:create(1, "k", 0) end, T.countStatic("cc.ActionTween:create", 3, 4), "tween count")
T.raises(function() cc.ActionTween:create(1, "k", 0, {}) end, T.invalid("lua_kiln_ActionTween_create"), "tween invalid")
