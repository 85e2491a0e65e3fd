-- Instant action rows and the call-function action made from a Lua function.

local scene = T.runningScene()

local function finish(action, node)
    node = node or cc.Node:create()
    action:startWithTarget(node)
    action:update(1)
    return node
end

-- Node-state actions.
local node = cc.Node:create()
T.eq(finish(cc.Hide:create(), node):isVisible(), false, "Hide")
T.eq(finish(cc.Show:create(), node):isVisible(), true, "Show")
T.eq(finish(cc.ToggleVisibility:create(), node):isVisible(), false, "ToggleVisibility")
T.eq(finish(cc.Place:create({ x = 3, y = 4 }), node):getPositionY(), 4, "Place")
local rt = cc.RenderTexture:create(4, 4)
local sprite = cc.Sprite:createWithTexture(rt:getSprite():getTexture())
T.eq(finish(cc.FlipX:create(true), sprite):isFlippedX(), true, "FlipX")
T.eq(finish(cc.FlipY:create(true), sprite):isFlippedY(), true, "FlipY")
T.cases("instant classes", {
    { "cc.Hide", cc.Hide:create() }, { "cc.Show", cc.Show:create() },
    { "cc.ToggleVisibility", cc.ToggleVisibility:create() }, { "cc.RemoveSelf", cc.RemoveSelf:create() },
    { "cc.FlipX", cc.FlipX:create(false) }, { "cc.FlipY", cc.FlipY:create(false) },
    { "cc.Place", cc.Place:create({}) },
}, function(row) T.eq(tolua.type(row[2]), row[1], row[1]) end)

-- RemoveSelf: cleanup by default and with true, none with false or nil.
T.cases("RemoveSelf cleanup", {
    { "no argument", function() return cc.RemoveSelf:create() end, 0 },
    { "true", function() return cc.RemoveSelf:create(true) end, 0 },
    { "false", function() return cc.RemoveSelf:create(false) end, 1 },
    { "nil reads as false", function() return cc.RemoveSelf:create(nil) end, 1 },
}, function(row)
    local child = cc.Node:create()
    scene:addChild(child)
    child:runAction(cc.RepeatForever:create(cc.DelayTime:create(1)))
    finish(row[2](), child)
    T.eq(child:getParent(), nil, row[1] .. ": removed")
    T.eq(child:getNumberOfRunningActions(), row[3], row[1] .. ": actions left")
    -- A node removed without cleanup keeps its endless action (and the action
    -- manager keeps the node): stop it so nothing outlives the test.
    child:stopAllActions()
end)

T.cases("instant errors", {
    { function() cc.Show:create(1) end, T.countStatic("cc.Show:create", 1, 0) },
    { function() cc.Hide:create(1) end, T.countStatic("cc.Hide:create", 1, 0) },
    { function() cc.RemoveSelf:create(true, 1) end, T.countStatic("cc.RemoveSelf:create", 2, 0) },
    { function() cc.RemoveSelf:create("x") end, T.invalid("lua_kiln_RemoveSelf_create") },
    { function() cc.FlipX:create() end, T.countStatic("cc.FlipX:create", 0, 1) },
    { function() cc.FlipY:create({}) end, T.invalid("lua_kiln_FlipY_create") },
    { function() cc.Place:create(1) end, T.invalid("lua_kiln_Place_create") },
    { function() cc.Place:create() end, T.countStatic("cc.Place:create", 0, 1) },
}, function(row) T.raises(row[1], row[2]) end)

-- Call-function actions: the target, then the extra table on every run, by
-- every clone.
local calls = {}
local function record(...) calls[#calls + 1] = { n = select("#", ...), ... } end
local extra = { key = "value" }
local withTable = cc.CallFunc:create(record, extra)
T.eq(tolua.type(withTable), "cc.CallFunc", "CallFunc create")
local target = cc.Node:create()
withTable:startWithTarget(target)
withTable:execute()
withTable:execute()
T.eq(#calls, 2, "execute calls the function each time")
T.eq(calls[1].n, 2, "first call: target and table")
T.eq(calls[1][1], target, "the target")
T.eq(calls[1][2], extra, "the very table")
T.eq(calls[2].n, 2, "later calls: the table again")
T.eq(calls[2][2], extra, "the same table")
calls = {}
local cloneRunner = cc.Node:create()
scene:addChild(cloneRunner)
cloneRunner:runAction(withTable:clone())
kiln_test.step()
T.eq(calls[1] and calls[1][2], extra, "a clone of a used action still hands the table")

calls = {}
local withNumber = cc.CallFunc:create(record, 5)
-- A live target: the first one went at the frame's end.
withNumber:startWithTarget(cc.Node:create())
withNumber:execute()
T.eq(calls[1].n, 1, "a non-table extra is dropped")

-- Run by a node through the action manager.
calls = {}
local runner = cc.Node:create()
scene:addChild(runner)
runner:runAction(cc.CallFunc:create(record))
kiln_test.step()
T.eq(#calls, 1, "ran once")
T.eq(calls[1][1], runner, "with the running node")

-- A copy keeps calling after the action it was copied from is gone.
calls = {}
local original = cc.CallFunc:create(record, { 1 })
local sequenceCopy = cc.Sequence:create(original, cc.DelayTime:create(0)):clone()
sequenceCopy:retain()
original = nil
collectgarbage()
kiln_test.step()
kiln_test.step()
runner:runAction(sequenceCopy)
sequenceCopy:release()
kiln_test.step()
kiln_test.step()
T.eq(#calls, 1, "the copy called the function")
T.eq(calls[1] and calls[1].n, 2, "and handed over the shared extra value")

-- No function: nothing is called, nothing fails.
local silent = cc.CallFunc:create(5)
silent:execute()
T.eq(#calls, 1, "a non-function handler calls nothing")

-- Generated rows of cc.CallFunc.
local holder = cc.Node:create()
local action = cc.CallFunc:create(record)
T.eq(action:getTargetCallback(), nil, "no target object")
action:setTargetCallback(holder)
T.eq(action:getTargetCallback(), holder, "setTargetCallback")
local count = holder:getReferenceCount()
action:setTargetCallback(holder)
T.eq(holder:getReferenceCount(), count, "the same target keeps its count")
action:setTargetCallback(nil)
T.eq(action:getTargetCallback(), nil, "nil clears")
T.eq(holder:getReferenceCount(), count - 1, "and releases")

T.cases("call-function errors", {
    { function() cc.CallFunc:create() end, T.countManual("cc.CallFunc:create", 0, 1) },
    { function() cc.CallFunc:create(record, 1, 2) end, T.countManual("cc.CallFunc:create", 3, 1) },
    { function() action:execute(1) end, T.countInstance("cc.CallFunc:execute", 1, 0) },
    { function() action:setTargetCallback() end, T.countInstance("cc.CallFunc:setTargetCallback", 0, 1) },
    { function() action:setTargetCallback(1) end, T.invalid("lua_kiln_CallFunc_setTargetCallback") },
}, function(row) T.raises(row[1], row[2]) end)

-- Drain the autorelease pool while the script engine still lives, so the
-- call-function actions made here go with it.
kiln_test.step()
