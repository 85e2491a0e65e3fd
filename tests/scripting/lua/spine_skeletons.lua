-- The "sp" module: skeleton and atlas files written here are loaded into
-- renderer and animation nodes; the generated entries answer their values
-- and error texts; animations are set, queued and mixed (read back through
-- the skeleton's bounding box); the start, end, complete and event tables
-- reach the script handlers.

local scene = T.runningScene()
local dir = kiln_test.tmp_dir

local function write(name, text)
    local path = dir .. "/" .. name
    local handle = io.open(path, "wb")
    handle:write(text)
    handle:close()
    return path
end

-- The page image: a red 32 x 16 picture drawn and saved by the engine.
local rt = cc.RenderTexture:create(32, 16)
scene:addChild(rt)
rt:beginWithClear(1, 0, 0, 1)
rt["end"](rt)
kiln_test.step()
local image = rt:newImage()
T.eq(image:saveToFile(dir .. "/page.png"), true, "page image written")
image:release()
rt:removeFromParent()

local function region(name, x, w, h)
    return name .. "\n  rotate: false\n  xy: " .. x .. ", 0\n  size: " .. w .. ", " .. h .. "\n  orig: " .. w .. ", " ..
        h .. "\n  offset: 0, 0\n  index: -1\n"
end
local ATLAS = write("body.atlas", "page.png\nsize: 32,16\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n" ..
    region("box", 0, 20, 10) .. region("small", 20, 4, 2) .. region("big", 0, 32, 16))

-- One bone, one slot showing a 20 x 10 box centred on the bone. "big" swaps
-- the box for a 32 x 16 one; "left" and "right" hold the bone at x -100 and
-- 100; "walk" moves it from 0 to 100 in one second with an event half-way;
-- "shrink" shows the 4 x 2 attachment.
local SKELETON = write("body.json", [[
{"skeleton":{"width":20,"height":10},
 "bones":[{"name":"root"}],
 "slots":[{"name":"body","bone":"root","attachment":"box"}],
 "skins":{
   "default":{"body":{"box":{"width":20,"height":10},"small":{"width":4,"height":2}}},
   "big":{"body":{"box":{"path":"big","width":32,"height":16}}}},
 "events":{"hit":{"int":4,"float":0.5,"string":"left"}},
 "animations":{
   "left":{"bones":{"root":{"translate":[{"time":0,"x":-100,"y":0},{"time":1,"x":-100,"y":0}]}}},
   "right":{"bones":{"root":{"translate":[{"time":0,"x":100,"y":0},{"time":1,"x":100,"y":0}]}}},
   "walk":{"bones":{"root":{"translate":[{"time":0,"x":0,"y":0},{"time":1,"x":100,"y":0}]}},
           "events":[{"time":0.5,"name":"hit","int":7}]},
   "shrink":{"slots":{"body":{"attachment":[{"time":0,"name":"small"}]}}}}}
]])

-- The skeleton's bounds as "x y width height" (the node sits at 200, 100).
local function box(node)
    local r = node:getBoundingBox()
    return string.format("%g %g %g %g", r.x, r.y, r.width, r.height)
end

local function animationNode(scale)
    local node = scale and sp.SkeletonAnimation:create(SKELETON, ATLAS, scale)
        or sp.SkeletonAnimation:create(SKELETON, ATLAS)
    node:setPosition(200, 100)
    scene:addChild(node)
    kiln_test.step()
    return node
end

---------------------------------------------------------------------------
-- Creation.
local renderer = sp.SkeletonRenderer:createWithFile(SKELETON, ATLAS)
scene:addChild(renderer)
T.eq(tolua.type(renderer), "sp.SkeletonRenderer", "createWithFile with two files")
T.eq(tolua.type(sp.SkeletonRenderer:createWithFile(SKELETON, ATLAS, 2)), "sp.SkeletonRenderer", "with a scale")
T.eq(sp.SkeletonRenderer:createWithFile(dir .. "/missing.json", ATLAS), nil, "a missing skeleton file gives nil")
T.eq(sp.SkeletonRenderer:createWithFile(write("broken.json", '{"bones":[{"name":'), ATLAS), nil,
    "a truncated skeleton gives nil")
T.eq(sp.SkeletonRenderer:createWithFile(SKELETON, write("empty.atlas", "")), nil,
    "regions missing from the atlas give nil")
T.eq(sp.SkeletonAnimation:create(SKELETON, dir .. "/missing.atlas"), nil, "a missing atlas gives nil")
T.cases("createWithFile count errors", {
    { function() sp.SkeletonRenderer:createWithFile(SKELETON) end, 1 },
    { function() sp.SkeletonRenderer:createWithFile(SKELETON, ATLAS, 1, 2) end, 4 },
    -- The second form's atlas has no script form: a failed conversion is a count error too.
    { function() sp.SkeletonRenderer:createWithFile(SKELETON, {}) end, 2 },
    { function() sp.SkeletonRenderer:createWithFile(SKELETON, ATLAS, "big") end, 3 },
}, function(row)
    T.raises(row[1], T.countOverloaded("sp.SkeletonRenderer:createWithFile", row[2], 2))
end)

local node = animationNode()
T.eq(tolua.type(node), "sp.SkeletonAnimation", "the hand-written create")
T.eq(box(node), "190 95 20 10", "the setup pose after one update")
T.eq(type(node.setPosition), "function", "cc.Node's entries are inherited")
T.eq(type(node.setTimeScale), "function", "sp.SkeletonRenderer's entries are inherited")
T.eq(box(animationNode(2)), "180 90 40 20", "the scale reaches the attachments")

---------------------------------------------------------------------------
-- The renderer's entries: values, defaults and errors.
T.eq(renderer:getTimeScale(), 1, "time scale starts at 1")
renderer:setTimeScale(0.5)
T.eq(renderer:getTimeScale(), 0.5, "setTimeScale")
T.eq(renderer:isOpacityModifyRGB(), true, "opacity modifies RGB at first")
renderer:setOpacityModifyRGB(false)
T.eq(renderer:isOpacityModifyRGB(), false, "setOpacityModifyRGB")
T.eq(renderer:getDebugSlotsEnabled(), false, "debug slots off")
renderer:setDebugSlotsEnabled(true)
T.eq(renderer:getDebugSlotsEnabled(), true, "setDebugSlotsEnabled")
T.eq(renderer:getDebugBonesEnabled(), false, "debug bones off")
renderer:setDebugBonesEnabled(true)
T.eq(renderer:getDebugBonesEnabled(), true, "setDebugBonesEnabled")
T.eq(renderer:getSkeleton(), nil, "the skeleton record has no script form")
T.eq(select("#", renderer:getSkeleton()), 1, "getSkeleton still answers one value")
T.eq(renderer:setSkin("big"), true, "a skin of the data")
T.eq(renderer:setSkin("nobody"), false, "a skin the data lacks")
renderer:setToSetupPose()
renderer:setBonesToSetupPose()
renderer:setSlotsToSetupPose()

T.cases("renderer errors", {
    { function() renderer:getSkeleton(1) end, T.countInstance("sp.SkeletonRenderer:getSkeleton", 1, 0) },
    { function() renderer:setTimeScale() end, T.countInstance("sp.SkeletonRenderer:setTimeScale", 0, 1) },
    { function() renderer:setSkin("a", "b") end, T.countInstance("sp.SkeletonRenderer:setSkin", 2, 1) },
    { function() renderer:setTimeScale("fast") end, T.invalid("lua_kiln_spine_SkeletonRenderer_setTimeScale") },
    { function() renderer:setSkin({}) end, T.invalid("lua_kiln_spine_SkeletonRenderer_setSkin") },
    { function() renderer:setDebugBonesEnabled({}) end,
        T.invalid("lua_kiln_spine_SkeletonRenderer_setDebugBonesEnabled") },
    { function() sp.SkeletonRenderer.getTimeScale(cc.Node:create()) end,
        "invalid 'self' in function 'lua_kiln_spine_SkeletonRenderer_getTimeScale'" },
    { function() sp.SkeletonAnimation.clearTracks(renderer) end,
        "invalid 'self' in function 'lua_kiln_spine_SkeletonAnimation_clearTracks'" },
}, function(row)
    T.raises(row[1], row[2])
end)

---------------------------------------------------------------------------
-- Skins and setup poses, read back through the bounds.
T.eq(node:setSkin("big"), true, "setSkin on an animation node")
T.eq(box(node), "184 92 32 16", "the big skin's box")
node:setSkin("default")
node:setToSetupPose()
T.eq(box(node), "190 95 20 10", "setToSetupPose brings the setup attachment back")

node:setAnimation(0, "shrink", false)
kiln_test.step(0.1)
T.eq(box(node), "198 99 4 2", "an attachment key shows the small box")
node:clearTracks()
kiln_test.step(0.1)
T.eq(box(node), "198 99 4 2", "clearing the tracks keeps the pose")
node:setSlotsToSetupPose()
T.eq(box(node), "190 95 20 10", "setSlotsToSetupPose")

node:setAnimation(0, "left", true)
kiln_test.step(0.1)
T.eq(box(node), "90 95 20 10", "left holds the bone at -100")
node:clearTrack()
kiln_test.step(0.1)
T.eq(box(node), "90 95 20 10", "clearTrack() clears track 0 and keeps the pose")
node:setBonesToSetupPose()
kiln_test.step(0.1)
T.eq(box(node), "190 95 20 10", "setBonesToSetupPose")

-- The time scale speeds up the animation state.
node:setAnimation(0, "walk", false)
kiln_test.step(0.25)
T.eq(box(node), "215 95 20 10", "walk after a quarter second")
node:setTimeScale(2)
kiln_test.step(0.25)
T.eq(box(node), "265 95 20 10", "twice as fast")
node:setTimeScale(1)
node:clearTracks()

-- Mixing: without a mix the new animation takes over at once; with one it
-- blends in over its duration.
node:setAnimation(0, "left", true)
kiln_test.step(0.1)
node:setAnimation(0, "right", true)
kiln_test.step(0.5)
T.eq(box(node), "290 95 20 10", "no mix: right at once")
node:setMix("right", "left", 1)
node:setAnimation(0, "left", true)
kiln_test.step(0.25)
T.eq(box(node), "240 95 20 10", "a quarter into the mix")
kiln_test.step(0.25)
T.eq(box(node), "190 95 20 10", "half-way")
kiln_test.step(0.5)
T.eq(box(node), "90 95 20 10", "mixed in")
node:clearTracks()
kiln_test.step(0)

T.cases("animation errors", {
    { function() node:setMix("left", "right") end, T.countInstance("sp.SkeletonAnimation:setMix", 2, 3) },
    { function() node:setMix("left", "right", "slow") end, T.invalid("lua_kiln_spine_SkeletonAnimation_setMix") },
    { function() node:clearTrack(1, 2) end, T.countInstance("sp.SkeletonAnimation:clearTrack", 2, 0) },
    { function() node:clearTrack({}) end, T.invalid("lua_kiln_spine_SkeletonAnimation_clearTrack") },
    { function() node:clearTracks(0) end, T.countInstance("sp.SkeletonAnimation:clearTracks", 1, 0) },
    { function() node:setStartListener() end, T.countInstance("sp.SkeletonAnimation:setStartListener", 0, 1) },
    { function() node:setEndListener(print, print) end, T.countInstance("sp.SkeletonAnimation:setEndListener", 2, 1) },
    { function() node:setCompleteListener() end, T.countInstance("sp.SkeletonAnimation:setCompleteListener", 0, 1) },
    { function() node:setEventListener(1, 2, 3) end, T.countInstance("sp.SkeletonAnimation:setEventListener", 3, 1) },
}, function(row)
    T.raises(row[1], row[2])
end)

-- The track listener setters take a track entry, which scripts cannot hold:
-- two arguments of any kind are invalid, any other count is a count error.
T.cases("track listener setters", {
    { "setTrackStartListener" }, { "setTrackEndListener" }, { "setTrackCompleteListener" },
    { "setTrackEventListener" },
}, function(row)
    local name = row[1]
    T.raises(function() node[name](node, 1, print) end, T.invalid("lua_kiln_spine_SkeletonAnimation_" .. name), name)
    T.raises(function() node[name](node, nil, nil) end, T.invalid("lua_kiln_spine_SkeletonAnimation_" .. name), name)
    T.raises(function() node[name](node, print) end, T.countInstance("sp.SkeletonAnimation:" .. name, 1, 2), name)
end)

---------------------------------------------------------------------------
-- Script handlers receive one table per event.
local seen = {}
local function record(e)
    local line = e.type .. " " .. e.trackIndex .. " " .. e.animation .. " " .. e.loopCount
    local d = e.eventData
    if d then
        line = line .. " " .. d.name .. " " .. d.intValue .. " " .. d.floatValue .. " [" .. d.stringValue .. "]"
    end
    seen[#seen + 1] = line
end
for kind = 0, 3 do
    node:registerSpineEventHandler(record, kind)
end
node:setAnimation(0, "walk", false)
T.eq(seen[1], "start 0 walk 0", "the start arrives inside setAnimation")
for _ = 1, 5 do
    kiln_test.step(0.25)
end
T.eq(table.concat(seen, "|"), "start 0 walk 0|event 0 walk 0 hit 7 0.5 [left]|complete 0 walk 1|end 0 walk 0",
    "start, event (with the event data's defaults), complete, end")

-- A queued animation starts once the one before it ran its delay.
seen = {}
node:setAnimation(1, "left", true)
node:addAnimation(1, "right", true, 0.5)
kiln_test.step(0.25)
T.eq(table.concat(seen, "|"), "start 1 left 0", "only the first has started")
kiln_test.step(0.25)
kiln_test.step(0.25)
T.eq(table.concat(seen, "|"), "start 1 left 0|end 1 left 0|start 1 right 0", "the queued one followed")
seen = {}
node:clearTrack(1)
T.eq(table.concat(seen, "|"), "end 1 right 0", "clearTrack(1) ends track 1")

-- Each whole-animation listener setter leaves the node without that
-- listener: the handler registered for it hears nothing more.
T.cases("listener setters", {
    { "setStartListener", "start" }, { "setEndListener", "end" },
    { "setCompleteListener", "complete" }, { "setEventListener", "event" },
}, function(row)
    local setter, kind = row[1], row[2]
    for k = 0, 3 do
        node:registerSpineEventHandler(record, k)
    end
    node[setter](node, function() end)
    seen = {}
    node:setAnimation(0, "walk", false)
    for _ = 1, 5 do
        kiln_test.step(0.25)
    end
    local kinds = {}
    for _, line in ipairs(seen) do
        kinds[line:match("^%a+")] = true
    end
    T.eq(kinds[kind], nil, setter .. " removed the " .. kind .. " listener")
    T.eq(#seen, 3, setter .. " left the three other kinds")
end)

---------------------------------------------------------------------------
-- Dead nodes raise Lua errors.
local dying = sp.SkeletonAnimation:create(SKELETON, ATLAS)
local dyingRenderer = sp.SkeletonRenderer:createWithFile(SKELETON, ATLAS)
kiln_test.step()
T.raises(function() dying:setMix("left", "right", 1) end,
    "invalid 'self' in function 'lua_kiln_spine_SkeletonAnimation_setMix'")
T.raises(function() dying:getTimeScale() end, "invalid 'self' in function 'lua_kiln_spine_SkeletonRenderer_getTimeScale'")
T.raises(function() dyingRenderer:setSkin("big") end,
    "invalid 'self' in function 'lua_kiln_spine_SkeletonRenderer_setSkin'")

node:removeFromParent()
kiln_test.step()
