-- cc.NVGDrawNode: generated functions with their error texts, the point-table
-- additions, and shapes drawn through the vector kit.

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
kiln_test.step()

local red = { r = 1, g = 0, b = 0, a = 1 }
local green = { r = 0, g = 1, b = 0, a = 1 }

local function near(x, y, r, g, b, what)
    local pr, pg, pb = kiln_test.pixel(x, y)
    T.truthy(math.abs(pr - r) <= 3 and math.abs(pg - g) <= 3 and math.abs(pb - b) <= 3,
        string.format("%s: pixel (%d, %d) is (%d, %d, %d), expected (%d, %d, %d)", what, x, y, pr, pg, pb, r, g, b))
end

local node = cc.NVGDrawNode:create()
T.eq(tolua.type(node), "cc.NVGDrawNode", "typed node")
T.truthy(node.setPosition ~= nil, "a cc.Node")
T.raises(function() cc.NVGDrawNode:create(1) end,
    T.countStatic("cc.NVGDrawNode:create", 1, 0), "create takes nothing")
T.raises(function() node:drawArc({ x = 0, y = 0 }, 1, 2, 3) end,
    T.countInstance("cc.NVGDrawNode:drawArc", 4, 6), "drawArc count")
T.raises(function() node:drawArc({ x = 0, y = 0 }, 1, 2, 3, "x", red) end,
    "invalid arguments in function 'lua_kiln_extension_nanovg_NVGDrawNode_drawArc'", "drawArc conversion")
T.raises(function() node:drawRect({ x = 0, y = 0 }, { x = 1, y = 1 }, { x = 2, y = 2 }, red) end,
    T.countInstance("cc.NVGDrawNode:drawRect", 4, 5), "drawRect: no form matches")
T.raises(function() node:drawCircle({ x = 0, y = 0 }, 1) end,
    T.countInstance("cc.NVGDrawNode:drawCircle", 2, 8), "drawCircle: no form matches")

-- Shapes drawn by the generated and the hand-written functions.
local solid = cc.NVGDrawNode:create()
solid:drawSolidRect({ x = 20, y = 20 }, { x = 80, y = 80 }, red)
scene:addChild(solid)
local polygon = cc.NVGDrawNode:create()
polygon:drawSolidPolygon({ { x = 120, y = 20 }, { x = 200, y = 20 }, { x = 200, y = 100 }, { x = 180, y = 100 },
    { x = 180, y = 40 }, { x = 140, y = 40 }, { x = 140, y = 100 }, { x = 120, y = 100 } }, 8, green)
scene:addChild(polygon)
local line = cc.NVGDrawNode:create()
line:drawLine({ x = 250, y = 50 }, { x = 350, y = 50 }, green)
line:setLineWidth(4)
scene:addChild(line)
local outline = cc.NVGDrawNode:create()
outline:drawPolygon({ { x = 400, y = 20 }, { x = 480, y = 20 }, { x = 480, y = 80 }, { x = 400, y = 80 } }, 4, true, red)
outline:setLineWidth(4)
scene:addChild(outline)
local dot = cc.NVGDrawNode:create()
dot:drawDot({ x = 550, y = 50 }, 20, green)
scene:addChild(dot)
kiln_test.step()
near(50, 50, 255, 0, 0, "solid rectangle")
near(130, 70, 0, 255, 0, "polygon arm")
near(160, 70, 0, 0, 0, "polygon notch")
near(300, 50, 0, 255, 0, "line")
near(400, 50, 255, 0, 0, "closed outline edge")
near(440, 50, 0, 0, 0, "outline inside")
near(550, 50, 0, 255, 0, "dot")

-- Counts past the array, zero counts and non-table entries do nothing.
local untouched = cc.NVGDrawNode:create()
untouched:drawPolygon({ { x = 1, y = 1 }, { x = 2, y = 2 } }, 3, true, red)
untouched:drawSolidPolygon({ { x = 1, y = 1 } }, 0, red)
untouched:drawPoints({ { x = 1, y = 1 }, 7 }, 2, red)
untouched:setPoints({ { x = 1, y = 1 } }, 5)
untouched:drawPoints({ { x = 1, y = 1 } }, 1)
untouched:drawPolygon({ { x = 1, y = 1 } }, 1, "yes", red)
scene:addChild(untouched)
kiln_test.step()
T.eq(select("#", untouched:drawPoints({}, 1, red)), 0, "no result, no error")

-- The additions replace the shape, setPoints keeps the kind.
local points = cc.NVGDrawNode:create()
points:drawPoints({ { x = 700, y = 50 }, { x = 720, y = 50 } }, 2, red)
points:setPoints({ { x = 700, y = 100 } }, 1.9)
points:setLineWidth(4)
scene:addChild(points)
kiln_test.step()
near(700, 100, 255, 0, 0, "moved point")
near(720, 50, 0, 0, 0, "old point gone")
