-- Arguments whose lookup raises partway through a call's reading: a "strict"
-- table whose __index raises, met after the call has read something into
-- memory (a point list, a record's font name, a text before an object). The
-- call raises that lookup's error, message and position as the lookup made
-- it, and what was read so far is not kept: many such calls leave the C heap
-- as it was (the sanitizer build's leak check sees the same at its exit).

local scene = T.runningScene()

-- The error a strict table's lookup raises, with the position of the raise.
local function strictIndex(_, key)
    error("no field " .. tostring(key))
end
local prefix = select(2, pcall(strictIndex, nil, "?")):gsub("no field %?$", "")
local function raised(key)
    return prefix .. "no field " .. key
end
local function strict(fields, key)
    return setmetatable({}, { __index = function(t, k)
        if k == key then
            return strictIndex(t, k)
        end
        return fields[k]
    end })
end

local bad = setmetatable({}, { __index = strictIndex })
local p = { { x = 0, y = 0 }, { x = 10, y = 0 }, { x = 10, y = 10 } }
local white = { r = 1, g = 1, b = 1, a = 1 }
-- Long enough that a copy of it is a block of the heap of its own.
local long = string.rep("a-long-font-file-name-", 4) .. ".ttf"

local draw = cc.DrawNode:create()
scene:addChild(draw)
local label = cc.Label:create()
scene:addChild(label)
local ttf = cc.LabelTTF:create()
scene:addChild(ttf)
local obb = cc.OBB:new()
local texture = cc.Texture2D:new()
texture:retain()
local program = cc.GLProgramCache:getInstance():getGLProgram("ShaderPositionTextureColor")
local primitives = cc.DrawPrimitives

-- The heap's growth over `times` calls, the collector's garbage aside.
local function growth(call, times)
    collectgarbage("collect")
    collectgarbage("collect")
    local before = kiln_test.heap_in_use()
    for _ = 1, times do
        pcall(call)
    end
    collectgarbage("collect")
    collectgarbage("collect")
    return kiln_test.heap_in_use() - before
end

-- A call that keeps what it read grows the heap by its block on every call,
-- every round; the least growth of a few rounds leaves the heap's own churn
-- (caches filling, the collector's timing) out.
local TIMES = 1000
local function leastGrowth(call)
    growth(call, TIMES)
    local least = math.huge
    for _ = 1, 3 do
        least = math.min(least, growth(call, TIMES))
    end
    return least
end

T.cases("readers whose later lookup raises", {
    -- Point lists read by count.
    { name = "DrawNode:drawPolygon", key = "x",
      call = function() draw:drawPolygon({ p[1], p[2], p[3], bad }, 4, white, 1, white) end },
    { name = "DrawNode:drawPolygon (its border colour)", key = "r",
      call = function() draw:drawPolygon({ p[1], p[2], p[3] }, 3, white, 1, bad) end },
    { name = "DrawNode:drawSolidPoly", key = "x",
      call = function() draw:drawSolidPoly({ p[1], p[2], p[3], bad }, 4, white) end },
    { name = "DrawNode:drawSolidPoly (its colour)", key = "r",
      call = function() draw:drawSolidPoly({ p[1], p[2], p[3] }, 3, bad) end },
    { name = "DrawNode:drawPoly", key = "x",
      call = function() draw:drawPoly({ p[1], p[2], p[3], bad }, 4, true, white) end },
    { name = "DrawNode:drawPoints", key = "x",
      call = function() draw:drawPoints({ p[1], p[2], p[3], bad }, 4, white) end },
    { name = "DrawPrimitives.drawPoly", key = "x",
      call = function() primitives.drawPoly({ p[1], p[2], p[3], bad }, 4, true) end },
    { name = "DrawPrimitives.drawSolidPoly (its colour)", key = "r",
      call = function() primitives.drawSolidPoly({ p[1], p[2], p[3] }, 3, bad) end },
    -- Whole point tables.
    { name = "CatmullRomTo:create", key = "x", call = function() cc.CatmullRomTo:create(1, { p[1], p[2], bad }) end },
    { name = "CatmullRomBy:create", key = "x", call = function() cc.CatmullRomBy:create(1, { p[1], p[2], bad }) end },
    { name = "CardinalSplineBy:create", key = "x",
      call = function() cc.CardinalSplineBy:create(1, { p[1], p[2], bad }, 0) end },
    { name = "BezierTo:create", key = "x", call = function() cc.BezierTo:create(1, { p[1], p[2], bad }) end },
    { name = "BezierBy:create", key = "x", call = function() cc.BezierBy:create(1, { p[1], p[2], bad }) end },
    { name = "DrawNode:drawCardinalSpline", key = "x",
      call = function() draw:drawCardinalSpline({ p[1], p[2], bad }, 0.5, 8, white) end },
    { name = "DrawNode:drawCatmullRom", key = "x",
      call = function() draw:drawCatmullRom({ p[1], p[2], bad }, 8, white) end },
    { name = "DrawPrimitives.drawCatmullRom", key = "x",
      call = function() primitives.drawCatmullRom({ p[1], p[2], bad }, 8) end },
    -- Other lists a binding holds while it reads.
    { name = "OBB:getCorners", key = "x", call = function() obb:getCorners({ {}, {}, bad }) end },
    { name = "GLProgram:setUniformLocationWith2iv", key = 2,
      call = function() program:setUniformLocationWith2iv(0, strict({ 1 }, 2), 1) end },
    -- Objects after a text: a table's ".c_instance" is looked up.
    { name = "SpriteFrameCache:addSpriteFramesWithFileContent (generated)", key = ".c_instance",
      call = function() cc.SpriteFrameCache:getInstance():addSpriteFramesWithFileContent(long, bad) end },
    { name = "ArmatureDataManager:addArmatureData (generated)", key = ".c_instance",
      call = function() ccs.ArmatureDataManager:getInstance():addArmatureData(long, bad) end },
    -- A trial of an overloaded entry: its lookup's error is raised, not a count error.
    { name = "SpriteFrameCache:addSpriteFrames (generated, overloaded)", key = ".c_instance",
      call = function() cc.SpriteFrameCache:getInstance():addSpriteFrames(long, bad) end },
    { name = "Texture2D:initWithString (generated, overloaded)", key = "fontSize",
      call = function() texture:initWithString("x", strict({ fontName = long }, "fontSize")) end },
    -- Font records: their font name is read first.
    { name = "Label:createWithTTF(config, text)", key = "fontSize",
      call = function() cc.Label:createWithTTF(strict({ fontFilePath = long }, "fontSize"), "x") end },
    { name = "Label:createWithTTF(text, font, size, dimensions)", key = "width",
      call = function() cc.Label:createWithTTF(long, long, 12, bad) end },
    { name = "Label:setTTFConfig", key = "glyphs",
      call = function() label:setTTFConfig(strict({ fontFilePath = long }, "glyphs")) end },
    { name = "LabelTTF:setTextDefinition", key = "fontSize",
      call = function() ttf:setTextDefinition(strict({ fontName = long }, "fontSize")) end },
    { name = "LabelTTF:setTextDefinition (its shadow)", key = "shadowBlur",
      call = function() ttf:setTextDefinition(strict({ fontName = long, shadowEnabled = true }, "shadowBlur")) end },
    { name = "LabelTTF:createWithFontDefinition", key = "fontAlignmentV",
      call = function() cc.LabelTTF:createWithFontDefinition(long, strict({ fontName = long }, "fontAlignmentV")) end },
}, function(row)
    local ok, message = pcall(row.call)
    T.eq(ok, false, row.name .. " raises")
    T.eq(message, raised(row.key), row.name .. ": the lookup's error")
    T.eq(kiln_test.errors_kept(), false, row.name .. ": nothing is left for a later call to raise")
    if kiln_test.heap_in_use() then
        local least = leastGrowth(row.call)
        T.truthy(least < TIMES * 8, string.format("%s: %d calls keep nothing (the heap grew by %d bytes)", row.name,
            TIMES, least))
    end
end)

-- The same calls with lists and records that read whole still draw and make.
draw:drawPolygon({ p[1], p[2], p[3] }, 3, white, 1, white)
T.eq(tolua.type(cc.BezierTo:create(1, p)), "cc.BezierTo", "a Bezier curve from three points")
T.eq(tolua.type(cc.CatmullRomTo:create(1, p)), "cc.CatmullRomTo", "a spline from three points")
T.eq(T.errorOf(function() ttf:setTextDefinition({ fontName = long, fontSize = 20 }) end), nil,
    "a whole font record is taken")
T.eq(#obb:getCorners({ {}, {}, {} }), 3, "a whole list of corners")

texture:release()
draw:removeFromParent()
label:removeFromParent()
ttf:removeFromParent()
kiln_test.step()
