-- The key frames of the timeline animation from scripts: the base class and
-- its twelve kinds, their creation by "new" and "create", initial values,
-- accessors and conversions, copies, the exact error texts, a walk over
-- every entry of objects made by "new", and frames that died under a script.

local KINDS = { "VisibleFrame", "TextureFrame", "RotationFrame", "SkewFrame", "RotationSkewFrame", "PositionFrame",
    "ScaleFrame", "AnchorPointFrame", "InnerActionFrame", "ColorFrame", "EventFrame", "ZOrderFrame" }

-- The manifest's entries per class, in registration order.
local entries = {}
for _, item in ipairs(kiln_test.manifest("studio")) do
    if item[2] ~= "" then
        entries[item[1]] = entries[item[1]] or {}
        table.insert(entries[item[1]], item[2])
    end
end

-- The base -------------------------------------------------------------------
T.eq(table.concat(entries["ccs.Frame"], " "),
    "clone setNode setTimeline isEnterWhenPassed getFrameIndex apply isTween setFrameIndex setTween getTimeline getNode",
    "the base's entries")
T.eq(rawget(ccs.Frame, "new"), nil, "the base has no new")
T.eq(rawget(ccs.Frame, "create"), nil, "the base has no create")
T.eq(ccs.RotationSkewFrame.setSkewX, ccs.SkewFrame.setSkewX, "rotation skew frames skew through their base")
T.eq(ccs.ColorFrame.getFrameIndex, ccs.Frame.getFrameIndex, "kinds reach the base's entries")
T.eq(ccs.Frame.retain, cc.Ref.retain, "frames are references")
T.eq(table.concat(entries["ccs.RotationSkewFrame"], " "), "new create", "rotation skew frames add only new and create")
T.eq(table.concat(entries["ccs.TextureFrame"], " "), "new getTextureName setNode setTextureName create",
    "texture frames have a setNode of their own")

-- new and create ---------------------------------------------------------------
T.cases("new and create of every kind", KINDS, function(kind)
    local class, luaType = ccs[kind], "ccs." .. kind
    local made, created = class:new(), class:create()
    T.eq(tolua.type(made), luaType, kind .. " new")
    T.eq(tolua.type(created), luaType, kind .. " create")
    T.eq(entries[luaType][1], "new", kind .. " registers new first")
    T.eq(entries[luaType][#entries[luaType]], "create", kind .. " registers create last")
    T.raises(function() class:new(1) end, T.countInstance(luaType .. ":" .. kind, 1, 0), kind .. " new(1)")
    T.raises(function() class:create(1, 2) end, T.countStatic(luaType .. ":create", 2, 0), kind .. " create(1, 2)")
    -- What every frame starts with.
    T.eq(created:getFrameIndex(), 0, kind .. " index")
    T.eq(created:isTween(), true, kind .. " tween")
    T.eq(created:getNode(), nil, kind .. " node")
    T.eq(created:getTimeline(), nil, kind .. " timeline")
    T.eq(created:isEnterWhenPassed(), kind == "EventFrame", kind .. " entered when passed")
    T.eq(made:isEnterWhenPassed(), false, kind .. " made by new has had no init")
end)
T.raises(function() ccs.ZOrderFrame:create(1) end, T.countStatic("ccs.ZOrderFrame:create", 1, 0), "create(1)")
local event = ccs.EventFrame:new()
event:init()
T.eq(event:isEnterWhenPassed(), true, "init of an event frame made by new")

-- Initial values, accessors and results, one row per value.
T.cases("values of the kinds", {
    { "VisibleFrame", "isVisible", true, "setVisible", { false }, false },
    { "TextureFrame", "getTextureName", "", "setTextureName", { "leaf.png" }, "leaf.png" },
    { "RotationFrame", "getRotation", 0, "setRotation", { 45.5 }, 45.5 },
    { "SkewFrame", "getSkewX", 0, "setSkewX", { 3 }, 3 },
    { "SkewFrame", "getSkewY", 0, "setSkewY", { -4 }, -4 },
    { "RotationSkewFrame", "getSkewY", 0, "setSkewY", { 7 }, 7 },
    { "PositionFrame", "getX", 0, "setX", { 12.5 }, 12.5 },
    { "PositionFrame", "getY", 0, "setY", { -3 }, -3 },
    { "ScaleFrame", "getScaleX", 1, "setScaleX", { 0.5 }, 0.5 },
    { "ScaleFrame", "getScaleY", 1, "setScaleY", { 3 }, 3 },
    { "InnerActionFrame", "getInnerActionType", 0, "setInnerActionType", { 2 }, 2 },
    { "InnerActionFrame", "getStartFrameIndex", 0, "setStartFrameIndex", { 15 }, 15 },
    { "ColorFrame", "getAlpha", 255, "setAlpha", { 300 }, 44 },
    { "ColorFrame", "getAlpha", 255, "setAlpha", { 255 }, 255 },
    { "ColorFrame", "getAlpha", 255, "setAlpha", { -1 }, 255 },
    { "EventFrame", "getEvent", "", "setEvent", { "hit" }, "hit" },
    { "ZOrderFrame", "getZOrder", 0, "setZOrder", { -2 }, -2 },
    { "ZOrderFrame", "getZOrder", 0, "setZOrder", { "9" }, 9 },
}, function(row)
    local kind, getter, initial, setter, args, result = unpack(row)
    local frame = ccs[kind]:create()
    T.eq(frame[getter](frame), initial, kind .. " " .. getter .. " initially")
    T.eq(select("#", frame[setter](frame, unpack(args))), 0, kind .. " " .. setter .. " answers nothing")
    T.eq(frame[getter](frame), result, kind .. " " .. getter .. " after " .. setter)
end)

local scale = ccs.ScaleFrame:create()
scale:setScale(2)
T.eq(scale:getScaleX(), 2, "setScale sets x")
T.eq(scale:getScaleY(), 2, "and y")
local position = ccs.PositionFrame:create()
position:setPosition({ x = 3, y = 4 })
T.eq(position:getX(), 3, "setPosition x")
T.eq(position:getY(), 4, "setPosition y")
local point = position:getPosition()
T.eq(point.x .. "," .. point.y, "3,4", "getPosition as a table")
local anchor = ccs.AnchorPointFrame:create()
T.eq(anchor:getAnchorPoint().x .. "," .. anchor:getAnchorPoint().y, "0.5,0.5", "anchor initially")
anchor:setAnchorPoint({ x = 1, y = 0 })
T.eq(anchor:getAnchorPoint().x .. "," .. anchor:getAnchorPoint().y, "1,0", "anchor set")
local color = ccs.ColorFrame:create()
local white = color:getColor()
T.eq(white.r .. "," .. white.g .. "," .. white.b, "255,255,255", "colour initially")
color:setColor({ r = 10, g = 20, b = 30 })
local set = color:getColor()
T.eq(set.r .. "," .. set.g .. "," .. set.b, "10,20,30", "colour set")

-- The base's own fields, through any kind.
local rotation = ccs.RotationFrame:create()
rotation:setFrameIndex(12)
rotation:setTween(false)
T.eq(rotation:getFrameIndex(), 12, "frame index")
T.eq(rotation:isTween(), false, "tween flag")
local node = cc.Node:create()
rotation:setNode(node)
T.eq(rotation:getNode(), node, "the frame's node")
rotation:setRotation(30)
rotation:apply(0.5)
T.eq(node:getRotation(), 0, "apply before the frame was entered changes nothing")
local timeline = ccs.Timeline:create()
rotation:setTimeline(timeline)
T.eq(rotation:getTimeline(), timeline, "the frame's timeline")
rotation:setNode(nil)
T.eq(rotation:getNode(), nil, "nil clears the node")
local texture = ccs.TextureFrame:create()
texture:setNode(cc.Sprite:create())
T.eq(tolua.type(texture:getNode()), "cc.Sprite", "a texture frame's node keeps its type")

-- Copies keep the kind, the value, the index and the tween flag, not the
-- node or the timeline.
T.cases("clones", {
    { "EventFrame", "setEvent", "getEvent", "boom" },
    { "ColorFrame", "setAlpha", "getAlpha", 7 },
    { "TextureFrame", "setTextureName", "getTextureName", "a.png" },
    { "ZOrderFrame", "setZOrder", "getZOrder", 4 },
    { "RotationSkewFrame", "setSkewX", "getSkewX", 9 },
}, function(row)
    local kind, setter, getter, value = unpack(row)
    local frame = ccs[kind]:create()
    frame[setter](frame, value)
    frame:setFrameIndex(6)
    frame:setTween(false)
    frame:setNode(node)
    local copy = frame:clone()
    T.eq(tolua.type(copy), "ccs." .. kind, kind .. " clone type")
    T.truthy(copy ~= frame, kind .. " clone is another frame")
    T.eq(copy[getter](copy), value, kind .. " clone value")
    T.eq(copy:getFrameIndex(), 6, kind .. " clone index")
    T.eq(copy:isTween(), false, kind .. " clone tween")
    T.eq(copy:getNode(), nil, kind .. " clone node")
end)

-- Errors ---------------------------------------------------------------------------
T.cases("errors of the frame entries", {
    { function() color:setAlpha() end, T.countInstance("ccs.ColorFrame:setAlpha", 0, 1) },
    { function() color:setAlpha("x") end, T.invalid("lua_kiln_studio_ColorFrame_setAlpha") },
    { function() color:setColor(1) end, T.invalid("lua_kiln_studio_ColorFrame_setColor") },
    { function() color:getAlpha(1) end, T.countInstance("ccs.ColorFrame:getAlpha", 1, 0) },
    { function() texture:setNode() end, T.countInstance("ccs.TextureFrame:setNode", 0, 1) },
    { function() texture:setNode(1) end, T.invalid("lua_kiln_studio_TextureFrame_setNode") },
    { function() rotation:setNode(1) end, T.invalid("lua_kiln_studio_Frame_setNode") },
    { function() rotation:setTimeline(node) end, T.invalid("lua_kiln_studio_Frame_setTimeline") },
    { function() rotation:apply() end, T.countInstance("ccs.Frame:apply", 0, 1) },
    { function() rotation:clone(1) end, T.countInstance("ccs.Frame:clone", 1, 0) },
    { function() position:setPosition(5) end, T.invalid("lua_kiln_studio_PositionFrame_setPosition") },
    { function() scale:setScale(1, 2) end, T.countInstance("ccs.ScaleFrame:setScale", 2, 1) },
    { function() ccs.EventFrame:create():setEvent({}) end, T.invalid("lua_kiln_studio_EventFrame_setEvent") },
    { function() ccs.Frame.getFrameIndex(node) end, "invalid 'self' in function 'lua_kiln_studio_Frame_getFrameIndex'" },
    { function() ccs.VisibleFrame.isVisible(ccs.ZOrderFrame:create()) end,
      "invalid 'self' in function 'lua_kiln_studio_VisibleFrame_isVisible'" },
}, function(row)
    T.raises(row[1], row[2])
end)

-- Objects made by "new" -----------------------------------------------------------------
-- Every entry of every kind, on a fresh frame made by new, with argument
-- sets that fit and that do not: each answers or raises a Lua error.
local argumentSets = { {}, { 0 }, { 0.5 }, { -1 }, { true }, { "s" }, { {} }, { { x = 1, y = 2 } }, { "node" },
    { "timeline" }, { "frame", 1 } }
local calls = 0
for _, kind in ipairs(KINDS) do
    local names, class = {}, ccs[kind]
    for _, list in ipairs({ entries["ccs.Frame"], entries["ccs." .. kind],
        kind == "RotationSkewFrame" and entries["ccs.SkewFrame"] or {} }) do
        for _, name in ipairs(list) do
            names[#names + 1] = name
        end
    end
    for _, name in ipairs(names) do
        for _, set in ipairs(argumentSets) do
            local args = {}
            for i, value in ipairs(set) do
                if value == "node" then
                    value = cc.Node:create()
                elseif value == "timeline" then
                    value = ccs.Timeline:new()
                elseif value == "frame" then
                    value = class:new()
                end
                args[i] = value
            end
            local target = (name == "new" or name == "create") and class or class:new()
            pcall(target[name], target, unpack(args, 1, #set))
            calls = calls + 1
        end
    end
    kiln_test.step()
end
T.truthy(calls > 500, "entries called on frames made by new")

-- Dead frames ------------------------------------------------------------------------
local loose = { ccs.ColorFrame:create(), ccs.EventFrame:new(), ccs.TextureFrame:create() }
local kept = ccs.PositionFrame:create()
kept:retain()
kiln_test.step()
T.cases("frames released by the pool", {
    { function() loose[1]:getAlpha() end, "lua_kiln_studio_ColorFrame_getAlpha" },
    { function() loose[2]:getEvent() end, "lua_kiln_studio_EventFrame_getEvent" },
    { function() loose[3]:getFrameIndex() end, "lua_kiln_studio_Frame_getFrameIndex" },
    { function() loose[3]:clone() end, "lua_kiln_studio_Frame_clone" },
}, function(row)
    T.raises(row[1], "invalid 'self' in function '" .. row[2] .. "'")
end)
kept:setX(2)
T.eq(kept:getX(), 2, "a retained frame lives on")
kept:release()
