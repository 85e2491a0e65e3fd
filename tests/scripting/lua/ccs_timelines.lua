-- Timelines, the timeline action and its cache from scripts: tracks of key
-- frames moving a node (frames out of order too), the action playing them on
-- a tagged tree stepped by hand and by the director, the last-frame and
-- frame-event callbacks as Lua functions, the cache's JSON files and copies,
-- the exact error texts, a walk over every entry, and dead objects.

local FRAME = 1 / 60
local dir = kiln_test.tmp_dir
local scene = T.runningScene()

local function positionFrame(index, x, tween)
    local frame = ccs.PositionFrame:create()
    frame:setFrameIndex(index)
    frame:setX(x)
    if tween ~= nil then
        frame:setTween(tween)
    end
    return frame
end

local function eventTimeline(tag, keys)
    local timeline = ccs.Timeline:create()
    timeline:setActionTag(tag)
    for _, key in ipairs(keys) do
        local frame = ccs.EventFrame:create()
        frame:setFrameIndex(key[1])
        frame:setEvent(key[2])
        timeline:addFrame(frame)
    end
    return timeline
end

local function step(action, frames)
    for _ = 1, frames do
        action:step(FRAME)
    end
end

-- The classes ----------------------------------------------------------------------
T.cases("new and create", {
    { "Timeline", new = true, create = true },
    { "ActionTimeline", new = true, create = true },
    { "ActionTimelineData" },
    { "ActionTimelineCache" },
}, function(row)
    local class, luaType = ccs[row[1]], "ccs." .. row[1]
    T.eq(rawget(class, "new") ~= nil, row.new == true, row[1] .. " has new")
    if row.new then
        T.eq(tolua.type(class:new()), luaType, row[1] .. " new")
        T.raises(function() class:new(1) end, T.countInstance(luaType .. ":" .. row[1], 1, 0), row[1] .. " new(1)")
    end
    if row.create then
        T.eq(tolua.type(class:create()), luaType, row[1] .. " create")
        T.raises(function() class:create(1) end, T.countStatic(luaType .. ":create", 1, 0), row[1] .. " create(1)")
    end
end)
T.eq(ccs.ActionTimeline.startWithTarget, cc.Action.startWithTarget, "the action has the names of cc.Action")
T.eq(ccs.Timeline.retain, cc.Ref.retain, "timelines are references")
T.eq(ccs.ActionTimelineCache.retain, nil,
    "the cache class has no base")

-- Timeline ----------------------------------------------------------------------------
local timeline = ccs.Timeline:create()
T.eq(type(timeline:getFrames()), "table", "frames as a table")
T.eq(#timeline:getFrames(), 0, "no frames")
T.eq(timeline:getNode(), nil, "no node")
T.eq(timeline:getActionTimeline(), nil, "outside an action")
T.eq(timeline:getActionTag(), 0, "action tag initially")
timeline:setActionTag(3)
T.eq(timeline:getActionTag(), 3, "action tag set")

-- Frames added out of order are put in order before the search: the node
-- still gets a key frame.
local moved = cc.Node:create()
local late, early = positionFrame(10, 100), positionFrame(0, 0)
timeline:addFrame(late)
timeline:addFrame(early)
local mid = ccs.VisibleFrame:create()
timeline:insertFrame(mid, 1)
timeline:removeFrame(mid)
T.eq(mid:getTimeline(), nil, "a removed frame leaves its timeline")
T.eq(late:getTimeline(), timeline, "an added frame knows its timeline")
timeline:setNode(moved)
T.eq(timeline:getNode(), moved, "the timeline's node")
T.eq(early:getNode(), moved, "the frames get the node")
timeline:gotoFrame(5)
T.eq(moved:getPositionX(), 50, "frames out of order: the key frame of 5")
local frames = timeline:getFrames()
T.eq(#frames, 2, "two frames")
T.eq(frames[1], early, "sorted: the first frame")
T.eq(tolua.type(frames[2]), "ccs.PositionFrame", "frames keep their kind")
timeline:stepToFrame(8)
T.eq(moved:getPositionX(), 80, "stepping interpolates")
-- An untweened key frame holds its value.
early:setTween(false)
timeline:gotoFrame(12)
T.eq(moved:getPositionX(), 100, "past the last frame")
timeline:gotoFrame(5)
T.eq(moved:getPositionX(), 0, "without tween the frame holds its value")
-- insertFrame outside the list adds nothing.
timeline:insertFrame(ccs.ZOrderFrame:create(), 9)
T.eq(#timeline:getFrames(), 2, "insert past the end is ignored")
local copy = timeline:clone()
T.eq(tolua.type(copy), "ccs.Timeline", "clone type")
T.eq(copy:getActionTag(), 3, "clone tag")
T.eq(#copy:getFrames(), 2, "clone frames")
T.truthy(copy:getFrames()[1] ~= early, "clone frames are copies")
T.eq(copy:getNode(), nil, "clone has no node")

-- ActionTimelineData -----------------------------------------------------------------------
local data = ccs.ActionTimelineData:create(7)
T.eq(tolua.type(data), "ccs.ActionTimelineData", "data type")
T.eq(data:getActionTag(), 7, "data tag")
data:setActionTag(8)
T.eq(data:getActionTag(), 8, "data tag set")
T.raises(function() ccs.ActionTimelineData:create() end, T.countStatic("ccs.ActionTimelineData:create", 0, 1),
    "data create()")

-- ActionTimeline ------------------------------------------------------------------------------
local action = ccs.ActionTimeline:create()
T.cases("action defaults", {
    { "getDuration", 0 }, { "getTimeSpeed", 1 }, { "isPlaying", false }, { "getCurrentFrame", 0 },
    { "getStartFrame", 0 }, { "getEndFrame", 0 }, { "init", true },
}, function(row)
    T.eq(action[row[1]](action), row[2], row[1])
end)
T.eq(#action:getTimelines(), 0, "no timelines")

-- A tagged tree: the root and a child carry action tags.
local root = cc.Node:create()
root:setUserObject(ccs.ActionTimelineData:create(1))
local child = cc.Node:create()
child:setUserObject(ccs.ActionTimelineData:create(2))
root:addChild(child)
scene:addChild(root)

local rootTrack = ccs.Timeline:create()
rootTrack:setActionTag(1)
rootTrack:addFrame(positionFrame(0, 0))
rootTrack:addFrame(positionFrame(10, 100))
local events = eventTimeline(2, { { 2, "a" }, { 8, "b" } })
action:addTimeline(rootTrack)
action:addTimeline(events)
action:addTimeline(events)
T.eq(#action:getTimelines(), 2, "a timeline is added once")
T.eq(action:getTimelines()[2], events, "timelines in order")
T.eq(events:getActionTimeline(), action, "the timeline's action")
action:setDuration(10)
action:setTimeSpeed(1)

local heard, lastFrames = {}, 0
action:setFrameEventCallFunc(function(frame)
    T.eq(tolua.type(frame), "ccs.EventFrame", "the callback gets the frame as its kind")
    heard[#heard + 1] = frame:getEvent()
end)
action:setLastFrameCallFunc(function(...)
    T.eq(select("#", ...), 0, "the last-frame callback has no arguments")
    lastFrames = lastFrames + 1
end)
root:runAction(action)
T.eq(events:getNode(), child, "starting binds the child's timelines")
T.eq(rootTrack:getNode(), root, "and the root's")

action:gotoFrameAndPlay(0)
T.eq(action:isPlaying(), true, "gotoFrameAndPlay(0) plays")
T.eq(action:getEndFrame(), 10, "to the duration")
step(action, 5)
T.eq(root:getPositionX(), 50, "the root moves with the steps")
T.eq(table.concat(heard, " "), "a", "event frames in order")
step(action, 6)
T.eq(lastFrames, 1, "the last frame was passed once")
T.eq(action:isPlaying(), true, "and it loops")
local steps = 0
while lastFrames < 2 and steps < 30 do
    action:step(FRAME)
    steps = steps + 1
end
T.eq(table.concat(heard, " "), "a b a b", "events in order round after round, the last frame once per round")

-- Another function replaces the first; clearing leaves none; a value that
-- is no function runs nothing.
local other = 0
action:setLastFrameCallFunc(function() other = other + 1 end)
step(action, 11)
T.eq(lastFrames .. "/" .. other, "2/1", "the new function runs instead")
action:clearLastFrameCallFunc()
step(action, 11)
T.eq(other, 1, "nothing after clearLastFrameCallFunc")
T.eq(select("#", action:setLastFrameCallFunc(42)), 0, "a number is taken")
step(action, 11)
T.eq(other, 1, "and runs nothing")
action:clearFrameEventCallFunc()
heard = {}
step(action, 11)
T.eq(#heard, 0, "no events after clearFrameEventCallFunc")
action:setFrameEventCallFunc(function(frame) heard[#heard + 1] = frame:getEvent() end)
action:setFrameEventCallFunc(false)
step(action, 11)
T.eq(#heard, 0, "a value that is no function stops the events")

-- The play range overloads.
T.cases("gotoFrameAndPlay overloads", {
    { { 2 }, 2, 10, 2, true },
    { { 3, false }, 3, 10, 3, false },
    { { 1, 6, true }, 1, 6, 1, true },
    { { 1, 6, 4, false }, 1, 6, 4, false },
}, function(row)
    action:gotoFrameAndPlay(unpack(row[1]))
    T.eq(action:getStartFrame(), row[2], "start")
    T.eq(action:getEndFrame(), row[3], "end")
    T.eq(action:getCurrentFrame(), row[4], "current")
    step(action, 12)
    T.eq(action:isPlaying(), row[5], "loops")
end)
action:gotoFrameAndPause(4)
T.eq(action:isPlaying(), false, "paused")
T.eq(root:getPositionX(), 40, "showing the frame")
action:resume()
T.eq(action:isPlaying(), true, "resumed")
action:pause()
action:setCurrentFrame(6)
T.eq(action:getCurrentFrame(), 6, "current frame within the range")
action:setCurrentFrame(60)
T.eq(action:getCurrentFrame(), 6, "outside the range it stays")

-- Played by the director: the scene's frames move the root.
action:removeTimeline(events)
T.eq(#action:getTimelines(), 1, "removed")
T.eq(events:getActionTimeline(), nil, "a removed timeline leaves its action")
action:gotoFrameAndPlay(0, 10, false)
for _ = 1, 4 do
    kiln_test.step()
end
T.truthy(root:getPositionX() > 0, "the director steps the action")

-- The frames hold the root: the tree goes, the kept action steps on safely.
action:retain()
child:removeFromParent()
root:removeFromParent()
child, root = nil, nil
collectgarbage()
kiln_test.step()
action:gotoFrameAndPlay(0)
step(action, 12)

-- Errors ------------------------------------------------------------------------------------
T.cases("errors of the timeline entries", {
    { function() action:gotoFrameAndPlay() end, T.countInstance("ccs.ActionTimeline:gotoFrameAndPlay", 0, 4) },
    { function() action:gotoFrameAndPlay("x") end, T.countInstance("ccs.ActionTimeline:gotoFrameAndPlay", 1, 4) },
    { function() action:gotoFrameAndPlay(1, 2, 3, 4, 5) end,
      T.countInstance("ccs.ActionTimeline:gotoFrameAndPlay", 5, 4) },
    { function() action:setLastFrameCallFunc() end, T.countInstance("ccs.ActionTimeline:setLastFrameCallFunc", 0, 1) },
    { function() action:setLastFrameCallFunc(print, print) end,
      T.countInstance("ccs.ActionTimeline:setLastFrameCallFunc", 2, 1) },
    { function() action:setFrameEventCallFunc() end,
      T.countManual("'setFrameEventCallFunc' function of ActionTimeline", 0, 1) },
    { function() action:addTimeline(cc.Node:create()) end, T.invalid("lua_kiln_studio_ActionTimeline_addTimeline") },
    { function() action:setDuration() end, T.countInstance("ccs.ActionTimeline:setDuration", 0, 1) },
    { function() ccs.Timeline:create():insertFrame(ccs.ZOrderFrame:create()) end, T.countInstance("ccs.Timeline:insertFrame", 1, 2) },
    { function() ccs.Timeline:create():addFrame(ccs.Timeline:create()) end, T.invalid("lua_kiln_studio_Timeline_addFrame") },
    { function() ccs.Timeline:create():gotoFrame("x") end, T.invalid("lua_kiln_studio_Timeline_gotoFrame") },
    { function() ccs.ActionTimelineData:create(1):setActionTag({}) end, T.invalid("lua_kiln_studio_ActionTimelineData_setActionTag") },
    { function() ccs.ActionTimeline.setFrameEventCallFunc(ccs.Timeline:create(), print) end,
      "invalid 'self' in function 'setFrameEventCallFunc'" },
}, function(row)
    T.raises(row[1], row[2])
end)

-- The cache ------------------------------------------------------------------------------------
T.eq(type(rawget(ccs.ActionTimelineCache, "getInstance")), "function", "getInstance is added by hand")
local cache = ccs.ActionTimelineCache:getInstance()
T.eq(tolua.type(cache), "ccs.ActionTimelineCache", "cache type")
T.eq(ccs.ActionTimelineCache:getInstance(), cache, "one cache")
T.raises(function() ccs.ActionTimelineCache:getInstance(1) end,
    T.countStatic("ccs.ActionTimelineCache:getInstance", 1, 0), "getInstance(1)")

local file = dir .. "/walk.json"
local out = assert(io.open(file, "w"))
out:write('{"action": {"duration": 10, "speed": 0.5, "timelines": [{"frameType": "PositionFrame", "actionTag": 1, ' ..
    '"frames": [{"frameIndex": 10, "x": 100}, {"frameIndex": 0, "x": 0, "tween": true}]}, ' ..
    '{"frameType": "EventFrame", "actionTag": 1, "frames": [{"frameIndex": 3, "value": "go"}]}]}}')
out:close()
local first, second = ccs.ActionTimelineCache:createAction(file), cache:createActionFromJson(file)
T.eq(tolua.type(first), "ccs.ActionTimeline", "createAction type")
T.truthy(first ~= second, "every user gets a copy")
T.eq(first:getDuration(), 10, "duration read")
T.eq(first:getTimeSpeed(), 0.5, "speed read")
T.truthy(first:getTimelines()[1] ~= second:getTimelines()[1], "copies have their own timelines")
local cached = cache:loadAnimationActionWithFile(file)
T.eq(cache:loadAnimationActionWithFile(file), cached, "the cached action itself")
T.truthy(cached ~= first, "which is no copy")

-- A copy plays its JSON frames (out of order in the file) on a tagged node.
local jsonNode = cc.Node:create()
jsonNode:setUserObject(ccs.ActionTimelineData:create(1))
local jsonHeard = {}
first:setFrameEventCallFunc(function(frame) jsonHeard[#jsonHeard + 1] = frame:getEvent() end)
jsonNode:runAction(first)
first:gotoFrameAndPlay(0, false)
step(first, 10)
T.eq(jsonNode:getPositionX(), 50, "half speed: frame 5 after 10 steps")
T.eq(table.concat(jsonHeard, " "), "go", "the file's event")
jsonNode:stopAllActions()

local content = cache:loadAnimationActionWithContent("inline.json", '{"action": {"duration": 4}}')
T.eq(content:getDuration(), 4, "content read")
T.eq(cache:loadAnimationActionWithContent("inline.json", '{"action": {"duration": 9}}'), content,
    "cached under the name")
cache:removeAction("inline.json")
T.eq(cache:loadAnimationActionWithContent("inline.json", '{"action": {"duration": 9}}'):getDuration(), 9,
    "read again after removeAction")
cache:purge()
T.truthy(cache:loadAnimationActionWithFile(file) ~= cached, "read again after purge")
cache:init()
T.cases("no action", {
    { "unknown suffix", function() return ccs.ActionTimelineCache:createAction(dir .. "/walk.txt") end },
    { "missing file", function() return cache:createActionFromJson(dir .. "/none.json") end },
    { "binary file without a reader", function() return ccs.ActionTimelineCache:createAction(dir .. "/walk.csb") end },
    { "binary load", function() return cache:loadAnimationActionWithFlatBuffersFile(dir .. "/walk.csb") end },
    { "binary copy", function() return cache:createActionWithFlatBuffersFile(dir .. "/walk.csb") end },
    { "editor file", function() return cache:createActionWithFlatBuffersForSimulator(dir .. "/walk.csd") end },
    { "broken JSON", function() return cache:loadAnimationActionWithContent("broken.json", "{") end },
}, function(row)
    T.eq(row[2](), nil, row[1])
end)
T.raises(function() ccs.ActionTimelineCache:createAction() end,
    T.countStatic("ccs.ActionTimelineCache:createAction", 0, 1), "createAction()")
T.raises(function() cache:loadAnimationActionWithContent("x") end,
    T.countInstance("ccs.ActionTimelineCache:loadAnimationActionWithContent", 1, 2), "content without text")

-- A walk that calls every entry once with arguments that fit.
local walkTimeline = ccs.Timeline:create()
local walkAction = ccs.ActionTimeline:create()
local ARGS = {
    ["ccs.Timeline:gotoFrame"] = { 1 }, ["ccs.Timeline:setNode"] = { cc.Node:create() },
    ["ccs.Timeline:insertFrame"] = { ccs.ZOrderFrame:create(), 0 }, ["ccs.Timeline:setActionTag"] = { 1 },
    ["ccs.Timeline:addFrame"] = { ccs.ZOrderFrame:create() }, ["ccs.Timeline:removeFrame"] = { ccs.ZOrderFrame:create() },
    ["ccs.Timeline:setActionTimeline"] = { walkAction }, ["ccs.Timeline:stepToFrame"] = { 2 },
    ["ccs.ActionTimelineData:setActionTag"] = { 1 }, ["ccs.ActionTimelineData:create"] = { 1 },
    ["ccs.ActionTimeline:setFrameEventCallFunc"] = { print }, ["ccs.ActionTimeline:addTimeline"] = { walkTimeline },
    ["ccs.ActionTimeline:removeTimeline"] = { walkTimeline }, ["ccs.ActionTimeline:setLastFrameCallFunc"] = { print },
    ["ccs.ActionTimeline:gotoFrameAndPause"] = { 0 }, ["ccs.ActionTimeline:gotoFrameAndPlay"] = { 0 },
    ["ccs.ActionTimeline:setTimeSpeed"] = { 1 }, ["ccs.ActionTimeline:setDuration"] = { 5 },
    ["ccs.ActionTimeline:setCurrentFrame"] = { 0 },
    ["ccs.ActionTimelineCache:createActionFromJson"] = { file },
    ["ccs.ActionTimelineCache:createActionWithFlatBuffersFile"] = { "a.csb" },
    ["ccs.ActionTimelineCache:loadAnimationActionWithFlatBuffersFile"] = { "a.csb" },
    ["ccs.ActionTimelineCache:loadAnimationActionWithFile"] = { file },
    ["ccs.ActionTimelineCache:loadAnimationActionWithContent"] = { "w.json", "{}" },
    ["ccs.ActionTimelineCache:removeAction"] = { file },
    ["ccs.ActionTimelineCache:createActionWithFlatBuffersForSimulator"] = { "a.csd" },
    ["ccs.ActionTimelineCache:createAction"] = { file },
}
local OBJECTS = { ["ccs.Timeline"] = walkTimeline, ["ccs.ActionTimeline"] = walkAction,
    ["ccs.ActionTimelineData"] = ccs.ActionTimelineData:create(1), ["ccs.ActionTimelineCache"] = cache }
local walked, destroy = 0, nil
for _, item in ipairs(kiln_test.manifest("studio")) do
    local luaType, name = item[1], item[2]
    if OBJECTS[luaType] and name ~= "" then
        local class = ccs[luaType:sub(5)]
        local target = (name == "new" or name == "create" or name == "createAction") and class or OBJECTS[luaType]
        if luaType .. ":" .. name == "ccs.ActionTimelineCache:destroyInstance" then
            destroy = class
        else
            local args = ARGS[luaType .. ":" .. name] or {}
            local ok, err = pcall(class[name], target, unpack(args))
            if not ok then
                T.fail("walk " .. luaType .. ":" .. name .. ": " .. tostring(err))
            end
            walked = walked + 1
        end
    end
end
T.eq(walked + 1, 52, "every timeline entry walked")

-- Destroying the cache empties its userdata; the next getInstance makes a
-- new one.
destroy:destroyInstance()
T.raises(function() cache:purge() end, "invalid 'self' in function 'lua_kiln_studio_ActionTimelineCache_purge'",
    "destroyed cache")
T.eq(tolua.type(ccs.ActionTimelineCache:getInstance()), "ccs.ActionTimelineCache", "a new cache")

-- Objects made by "new" answer every entry, fitting or not.
local sets = { {}, { 0 }, { -1 }, { 1, true }, { 1, 2, true }, { 1, 2, 3, true }, { "s" }, { {} }, { print },
    { "timeline" }, { "frame" } }
local calls = 0
for _, luaType in ipairs({ "ccs.Timeline", "ccs.ActionTimeline" }) do
    local class = ccs[luaType:sub(5)]
    local names = {}
    for _, item in ipairs(kiln_test.manifest("studio")) do
        if item[1] == luaType and item[2] ~= "" then
            names[#names + 1] = item[2]
        end
    end
    for _, base in ipairs({ "startWithTarget", "step", "update", "stop", "isDone", "clone", "reverse", "getTarget" }) do
        if luaType == "ccs.ActionTimeline" and class[base] then
            names[#names + 1] = base
        end
    end
    for _, name in ipairs(names) do
        for _, set in ipairs(sets) do
            local args = {}
            for i, value in ipairs(set) do
                if value == "timeline" then
                    value = ccs.Timeline:new()
                elseif value == "frame" then
                    value = ccs.EventFrame:new()
                end
                args[i] = value
            end
            local object = class:new()
            pcall(object[name], object, unpack(args, 1, #set))
            pcall(object.step, object, FRAME)
            calls = calls + 1
        end
    end
    kiln_test.step()
end
T.truthy(calls > 200, "entries called on objects made by new")

-- Dead objects --------------------------------------------------------------------------------
local looseTimeline, looseAction, looseData = ccs.Timeline:create(), ccs.ActionTimeline:create(),
    ccs.ActionTimelineData:create(1)
kiln_test.step()
T.cases("objects released by the pool", {
    { function() looseTimeline:getFrames() end, "lua_kiln_studio_Timeline_getFrames" },
    { function() looseAction:gotoFrameAndPlay(0) end, "lua_kiln_studio_ActionTimeline_gotoFrameAndPlay" },
    { function() looseAction:setLastFrameCallFunc(print) end, "lua_kiln_studio_ActionTimeline_setLastFrameCallFunc" },
    { function() looseAction:setFrameEventCallFunc(print) end, "setFrameEventCallFunc" },
    { function() looseData:getActionTag() end, "lua_kiln_studio_ActionTimelineData_getActionTag" },
}, function(row)
    T.raises(row[1], "invalid 'self' in function '" .. row[2] .. "'")
end)
action:release()
