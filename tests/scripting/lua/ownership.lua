-- Lifetimes: autoreleased objects die at the end of the frame and their
-- userdata then holds nothing; retained ones live until released.

local made = {
    { name = "node", make = function() return cc.Node:create() end, use = "getTag",
      fn = "lua_kiln_Node_getTag" },
    { name = "touch", make = function() return cc.Touch:new() end, use = "getId", fn = "lua_kiln_Touch_getID" },
    { name = "scheduler", make = function() return cc.Scheduler:new() end, use = "getTimeScale",
      fn = "lua_kiln_Scheduler_getTimeScale" },
    { name = "custom event", make = function() return cc.EventCustom:new("e") end, use = "getEventName",
      fn = "lua_kiln_EventCustom_getEventName" },
    { name = "listener", make = function() return cc.EventListenerKeyboard:create() end, use = "isEnabled",
      fn = "lua_kiln_EventListener_isEnabled" },
}

T.cases("autoreleased objects die with the frame", made, function(row)
    local object = row.make()
    T.eq(object:getReferenceCount(), 1, row.name .. " starts with one reference")
    object[row.use](object)
    kiln_test.step()
    T.raises(function() object[row.use](object) end, "invalid 'self' in function '" .. row.fn .. "'", row.name .. " dead")
end)

T.cases("retained objects survive until released", made, function(row)
    local object = row.make()
    object:retain()
    T.eq(object:getReferenceCount(), 2, row.name .. " retained")
    kiln_test.step()
    object[row.use](object)
    T.eq(object:getReferenceCount(), 1, row.name .. " after the frame")
    object:release()
    T.raises(function() object[row.use](object) end, "invalid 'self' in function '" .. row.fn .. "'", row.name .. " released")
end)

-- A parent keeps its children; the same object always gives the same userdata.
local scene = T.runningScene()
local child = cc.Node:create()
scene:addChild(child)
kiln_test.step()
T.eq(child:getParent(), scene, "kept by its parent")
local listed = false
for _, c in ipairs(scene:getChildren()) do
    listed = listed or c == child
end
T.truthy(listed, "getChildren gives the same userdata")
child:removeFromParent()
kiln_test.step()
T.raises(function() child:getParent() end, "invalid 'self' in function 'lua_kiln_Node_getParent'", "dropped child dies")

-- A node's handlers end with the node: the cleanup event comes, then nothing.
local events = {}
local node = cc.Node:create()
node:registerScriptHandler(function(e) events[#events + 1] = e end)
scene:addChild(node)
node:removeFromParent()
T.eq(events[#events], "cleanup", "cleanup on removal")
kiln_test.step()
T.eq(table.concat(events, ","), "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup", "life-cycle events")
