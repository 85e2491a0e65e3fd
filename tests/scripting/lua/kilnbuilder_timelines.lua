-- The builder's animation manager from scripts: a script-controlled document
-- written here runs its sequences under a fixed step, its timeline callbacks
-- reach the call-functions bound by name, sequences chain, the easing
-- message is spelled as the engine spells it; the generated entries of
-- cc.CCBAnimationManager and cc.CCBReader answer their values and error
-- texts, and each is called once.

local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local ccbi = dofile(here .. "/harness/ccbi_files.lua")
local dir = kiln_test.tmp_dir
local scene = T.runningScene()

local function logged(text)
    local n = 0
    for _, line in ipairs(kiln_test.log_lines()) do
        if line:gsub("%s+$", "") == text then
            n = n + 1
        end
    end
    return n
end

-- "intro" (1 s) turns the sprite from 0 to 90 and chains to "outro"; "odd"
-- has a key of an easing type the engine does not know.
local function timelineDocument()
    local w = ccbi.writer(true)
    w:sequences({
        { name = "intro", duration = 1, id = 0, chained = 1,
          callbacks = { { 0.5, "onHalf", 1 }, { 1, "onEnd", 2 } } },
        { name = "outro", duration = 0.5, id = 1, chained = -1, callbacks = { { 0.25, "onOut", 1 } } },
        { name = "odd", duration = 0.5, id = 2, chained = -1 },
    }, -1)
    w:node("CCNode", 0, "", "Timeline"):noAnimation():props(0):u(1)
    w:node("CCSprite", 2, "hero", "")
    w:u(2)
    w:u(0):u(1):str("rotation"):u(ccbi.DEGREES):u(2)
    w:f(0):u(1):f(0)
    w:f(1):u(1):f(90)
    w:u(2):u(1):str("rotation"):u(ccbi.DEGREES):u(2)
    w:f(0):u(14):f(0)
    w:f(0.5):u(1):f(45)
    w:props(1):prop(ccbi.DEGREES, "rotation"):f(0)
    w:u(0)
    return ccbi.save(dir .. "/timeline.ccbi", w:bytes())
end

local proxy = cc.CCBProxy:create()
proxy:retain()
local reader = proxy:createCCBReader()
reader:retain()
local root = proxy:readCCBFromFile(timelineDocument(), reader)
scene:addChild(root)
local manager = reader:getActionManager()
local hero = reader:getOwnerOutletNodes()[1]
T.eq(tolua.type(hero), "cc.Sprite", "the animated sprite")

T.eq(table.concat(manager:getKeyframeCallbacks(), ","), "1:onHalf,2:onEnd,1:onOut", "keyframe callback keys")
T.eq(manager:getSequenceId("outro"), 1, "id by name")
T.eq(manager:getSequenceId("none"), -1, "no such name")
T.near(manager:getSequenceDuration("intro"), 1, "duration")
T.eq(manager:getSequenceDuration("none"), 0, "duration of no sequence")
T.eq(manager:getRunningSequenceName(), nil, "nothing autoplays")
T.eq(#manager:getSequences(), 0, "sequences have no script class")

-- Callbacks bound by name run at their keys' times.
local clock = 0
local calls = {}
local function bind(key, name)
    manager:setCallFuncForLuaCallbackNamed(cc.CallFunc:create(function()
        calls[#calls + 1] = string.format("%s@%.1f", name, clock)
    end), key)
end
bind("1:onHalf", "half")
bind("2:onEnd", "end")
bind("1:onOut", "out")
-- A call-function that is gone is refused before the key lets its own go:
-- "half" still runs below.
local goneCall = cc.CallFunc:create(function() end)
kiln_test.step()
local callOk, callMessage = pcall(manager.setCallFuncForLuaCallbackNamed, manager, goneCall, "1:onHalf")
T.eq(callOk, false, "a gone call-function raises")
T.eq(callMessage, "invalid argument #2 (cc.CallFunc) in function " ..
    "'lua_kiln_CCBAnimationManager_setCallFuncForLuaCallbackNamed': the object is gone", "the gone call-function's error")
local function runFor(seconds)
    local stop = clock + seconds
    while clock + 0.05 < stop do
        clock = clock + 0.1
        kiln_test.step(0.1)
    end
end

manager:runAnimationsForSequenceNamed("intro")
T.eq(manager:getRunningSequenceName(), "intro", "running")
T.near(hero:getRotation(), 0, "first key at once")
runFor(0.5)
T.truthy(hero:getRotation() > 20 and hero:getRotation() < 70, "turning: " .. hero:getRotation())
runFor(0.6)
T.eq(manager:getLastCompletedSequenceName(), "intro", "intro completed")
T.eq(manager:getRunningSequenceName(), "outro", "chained to outro")
runFor(1)
T.eq(manager:getLastCompletedSequenceName(), "outro", "outro completed")
T.eq(manager:getRunningSequenceName(), nil, "nothing runs")
-- The first frame of an action spends no time: a step of slack, and one more
-- for the chained sequence's key.
local expected = { { "half", 0.5, 0.21 }, { "end", 1.0, 0.21 }, { "out", 1.25, 0.31 } }
T.eq(#calls, 3, "three callbacks: " .. table.concat(calls, ","))
for i, want in ipairs(expected) do
    local name, at = (calls[i] or ""):match("^(%a+)@([%d.]+)$")
    T.eq(name, want[1], "callback " .. i)
    T.truthy(at and tonumber(at) >= want[2] - 0.01 and tonumber(at) <= want[2] + want[3],
        "callback " .. i .. " at " .. tostring(at))
end

manager:runAnimationsForSequenceIdTweenDuration(2, 0)
T.eq(logged("CCBReader: Unkown easing type 14"), 1, "unknown easing logged as spelled")
runFor(0.7)
T.near(hero:getRotation(), 45, "an unknown easing runs linearly to its end")
-- A tween moves from where the property is.
manager:runAnimationsForSequenceNamedTweenDuration("intro", 0.5)
runFor(0.3)
T.truthy(hero:getRotation() > 0 and hero:getRotation() < 45, "tweening back to the first key: " .. hero:getRotation())

-- The generated entries: values and error texts.
local fresh = cc.CCBAnimationManager:new()
T.eq(tolua.type(fresh), "cc.CCBAnimationManager", "new manager")
T.eq(fresh:getRunningSequenceName(), nil, "a new manager runs nothing")
T.eq(fresh:getAutoPlaySequenceId(), 0, "autoplay id of a new manager")
T.eq(fresh:init(), true, "init")
fresh:setRootContainerSize({ width = 30, height = 40 })
T.eq(fresh:getContainerSize(nil).height, 40, "the root container for no node")
T.eq(fresh:getContainerSize(hero).width, hero:getContentSize().width, "a node's own size")
fresh:addDocumentOutletName("a")
fresh:addDocumentCallbackName("b")
fresh:addDocumentCallbackControlEvents(4)
fresh:setDocumentControllerName("C")
T.eq(table.concat(fresh:getDocumentOutletNames(), ","), "a", "outlet names")
T.eq(table.concat(fresh:getDocumentCallbackNames(), ","), "b", "callback names")
T.eq(table.concat(fresh:getDocumentCallbackControlEvents(), ","), "4", "callback events")
T.eq(fresh:getDocumentControllerName(), "C", "controller name")
T.raises(function() fresh:setBaseValue(1, hero) end,
    T.countInstance("cc.CCBAnimationManager:setBaseValue", 2, 3), "setBaseValue count")
T.raises(function() fresh:setBaseValue(1, hero, {}) end,
    T.invalid("lua_kiln_kilnbuilder_CCBAnimationManager_setBaseValue"), "setBaseValue name")
T.raises(function() reader:setActionManager() end,
    T.countInstance("cc.CCBReader:setAnimationManager", 0, 1), "setActionManager count")
T.raises(function() reader:getActionManager(1) end,
    T.countInstance("cc.CCBReader:getAnimationManager", 1, 0), "getActionManager count")
T.raises(function() cc.CCBReader:new("x") end, T.countInstance("cc.CCBReader:CCBReader", 1, 0), "new with a string")
T.raises(function() cc.CCBReader:new(nil, nil, nil, nil, nil) end,
    T.countInstance("cc.CCBReader:CCBReader", 5, 0), "new with five")
T.raises(function() cc.CCBReader:setResolutionScale() end,
    T.countStatic("cc.CCBReader:setResolutionScale", 0, 1), "setResolutionScale count")
T.cases("reader constructors", { { 0 }, { 1 }, { 2 }, { 3 }, { 4 } }, function(row)
    local made = cc.CCBReader:new(unpack({ nil, nil, nil, nil }, 1, row[1]))
    T.eq(tolua.type(made), "cc.CCBReader", "new with " .. row[1])
end)
T.eq(tolua.type(cc.CCBReader:new(reader)), "cc.CCBReader", "a reader made from another")
-- A reader made by new has no loaders: nothing loads, nothing breaks.
T.eq(cc.CCBReader:new():load(dir .. "/timeline"), nil, "no loaders")
T.eq(cc.CCBReader:new():readUTF8(), "", "no data to read")

-- Every entry once with valid arguments.
local m = cc.CCBAnimationManager:new()
local r = proxy:createCCBReader()
local node = cc.Node:create()
local walk = {
    function() m:moveAnimationsFromNode(node, cc.Node:create()) end,
    function() m:setAutoPlaySequenceId(2); T.eq(m:getAutoPlaySequenceId(), 2, "autoplay id") end,
    function() m:getDocumentCallbackNames() end,
    function() T.eq(m:actionForSoundChannel(nil), nil, "no channel, no sounds") end,
    function() m:setBaseValue(5, node, "rotation") end,
    function() m:getDocumentOutletNodes() end,
    function() T.eq(m:getLastCompletedSequenceName(), "", "nothing completed") end,
    function() m:setRootNode(node); T.eq(m:getRootNode(), node, "root node") end,
    function() m:runAnimationsForSequenceNamedTweenDuration("none", 0.5) end,
    function() m:addDocumentOutletName("o") end,
    function() T.eq(#m:getSequences(), 0, "no sequences") end,
    function() T.eq(m:getRootContainerSize().width, 0, "root container") end,
    function() m:setDocumentControllerName("c") end,
    function() m:setObject(cc.Node:create(), node, "child") end,
    function() m:getContainerSize(node) end,
    function() T.eq(m:actionForCallbackChannel(nil), nil, "no channel, no callbacks") end,
    function() m:getDocumentOutletNames() end,
    function() m:addDocumentCallbackControlEvents(1) end,
    function() m:init() end,
    function() m:getKeyframeCallbacks() end,
    function() m:getDocumentCallbackControlEvents() end,
    function() m:setRootContainerSize({ width = 1, height = 2 }) end,
    function() m:runAnimationsForSequenceIdTweenDuration(7, 0) end,
    function() m:getRunningSequenceName() end,
    function() m:getAutoPlaySequenceId() end,
    function() m:addDocumentCallbackName("n") end,
    function() m:getRootNode() end,
    function() m:addDocumentOutletNode(cc.Node:create()); T.eq(#m:getDocumentOutletNodes(), 1, "outlet node") end,
    function() m:getSequenceDuration("none") end,
    function() m:addDocumentCallbackNode(cc.Node:create()); T.eq(#m:getDocumentCallbackNodes(), 1, "callback node") end,
    function() m:runAnimationsForSequenceNamed("none") end,
    function() m:getSequenceId("none") end,
    function() m:getDocumentCallbackNodes() end,
    function() m:setSequences({}) end,
    function() m:debug() end,
    function() m:getDocumentControllerName() end,
    function() m:setCallFuncForLuaCallbackNamed(cc.CallFunc:create(function() end), "1:x") end,
    function() r:addOwnerOutletName("o"); T.eq(table.concat(r:getOwnerOutletNames(), ","), "o", "owner outlet") end,
    function() r:getOwnerCallbackNames() end,
    function() r:addDocumentCallbackControlEvents(2) end,
    function() r:setCCBRootPath("ui/"); T.eq(r:getCCBRootPath(), "ui/", "root path") end,
    function() r:addOwnerOutletNode(cc.Node:create()); T.eq(#r:getOwnerOutletNodes(), 1, "owner outlet node") end,
    function() r:getOwnerCallbackNodes() end,
    function() T.eq(r:readSoundKeyframesForSeq(nil), false, "no sequence") end,
    function() r:getCCBRootPath() end,
    function() r:getOwnerCallbackControlEvents() end,
    function() r:getOwnerOutletNodes() end,
    function() r:readUTF8() end,
    function() r:addOwnerCallbackControlEvents(1); T.eq(r:getOwnerCallbackControlEvents()[1], 1, "owner events") end,
    function() r:getOwnerOutletNames() end,
    function() r:setActionManager(m); T.eq(r:getActionManager(), m, "manager set") end,
    function() T.eq(r:readCallbackKeyframesForSeq(nil), false, "no sequence") end,
    function() r:getAnimationManagersForNodes() end,
    function() r:getNodesWithAnimationManagers() end,
    function() r:getActionManager() end,
    function() cc.CCBReader:setResolutionScale(1) end,
    function() r:load(dir .. "/timeline") end,
}
T.cases("walk", walk, function(call) call() end)
T.eq(#walk, 57, "one call per entry and addition but the constructors")

-- Dead objects raise.
kiln_test.step()
T.truthy(T.errorOf(function() m:getSequenceId("x") end) ~= nil, "a freed manager raises")
T.truthy(T.errorOf(function() m:setCallFuncForLuaCallbackNamed(cc.CallFunc:create(function() end), "k") end) ~= nil,
    "a freed manager's addition raises")
root:removeFromParent()
reader:release()
proxy:release()
