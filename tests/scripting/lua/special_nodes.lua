-- Clipping, streak, progress timer and grid node rows.

local scene = T.runningScene()

-- cc.ClippingNode
local clip = cc.ClippingNode:create()
T.eq(tolua.type(clip), "cc.ClippingNode", "create without a stencil")
T.eq(clip:getStencil(), nil, "no stencil")
local stencil = cc.DrawNode:create()
clip:setStencil(stencil)
T.eq(clip:getStencil(), stencil, "stencil set")
T.eq(cc.ClippingNode:create(stencil):getStencil(), stencil, "create with a stencil")
clip:setInverted(true)
T.eq(clip:isInverted(), true, "inverted")
clip:setAlphaThreshold(0.5)
T.eq(clip:getAlphaThreshold(), 0.5, "alpha threshold")
T.eq(clip:hasContent(), false, "no children yet")
clip:setStencil(nil)
scene:addChild(clip)
kiln_test.step()

-- cc.ClippingRectangleNode
local rectNode = cc.ClippingRectangleNode:create({ x = 1, y = 2, width = 30, height = 40 })
T.eq(rectNode:getClippingRegion().height, 40, "region")
rectNode:setClippingRegion({ x = 0, y = 0, width = 5, height = 6 })
T.eq(rectNode:getClippingRegion().width, 5, "region set")
rectNode:setClippingEnabled(false)
T.eq(rectNode:isClippingEnabled(), false, "clipping off")
T.eq(tolua.type(cc.ClippingRectangleNode:create()), "cc.ClippingRectangleNode", "create without a region")

-- cc.MotionStreak: a texture object (nil included) or a file name.
local white = { r = 255, g = 255, b = 255 }
local streak = cc.MotionStreak:create(0.5, 1, 8, white, nil)
T.eq(tolua.type(streak), "cc.MotionStreak", "texture form with nil")
T.eq(streak:getTexture(), nil, "no texture")
local fromFile = cc.MotionStreak:create(0.5, 1, 8, white, "missing.png")
T.eq(tolua.type(fromFile), "cc.MotionStreak", "file form")
T.eq(fromFile:getTexture(), nil, "a missing file leaves it without a texture")
streak:setFastMode(true)
T.eq(streak:isFastMode(), true, "fast mode")
streak:setStartingPositionInitialized(true)
T.eq(streak:isStartingPositionInitialized(), true, "starting position")
streak:tintWithColor({ r = 10, g = 20, b = 30 })
streak:reset()
streak:setTexture(nil)
scene:addChild(streak)
streak:setPosition(30, 30)
kiln_test.step()

-- cc.ProgressTimer
local timer = cc.ProgressTimer:create(cc.Sprite:create())
T.eq(tolua.type(timer), "cc.ProgressTimer", "create")
timer:setType(1)
T.eq(timer:getType(), 1, "bar")
timer:setPercentage(30)
T.eq(timer:getPercentage(), 30, "percentage")
timer:setMidpoint({ x = 0.25, y = 0.5 })
local midpoint = timer:getMidpoint()
midpoint.x = 0.9
T.eq(timer:getMidpoint().x, 0.25, "a new table each time")
timer:setBarChangeRate({ x = 1, y = 0 })
T.eq(timer:getBarChangeRate().x, 1, "bar change rate")
timer:setReverseDirection(true)
T.eq(timer:isReverseDirection(), true, "reversed")
timer:setReverseDirection(nil)
T.eq(timer:isReverseDirection(), false, "nil reads as false")
local sprite = cc.Sprite:create()
timer:setSprite(sprite)
T.eq(timer:getSprite(), sprite, "sprite set")
scene:addChild(timer)
kiln_test.step()

-- cc.NodeGrid
local nodeGrid = cc.NodeGrid:create()
T.eq(nodeGrid:getGrid(), nil, "no grid")
local grid = cc.Grid3D:create({ width = 2, height = 2 })
nodeGrid:setGrid(grid)
T.eq(nodeGrid:getGrid(), grid, "grid set")
nodeGrid:setTarget(cc.Sprite:create())
grid:setActive(true)
scene:addChild(nodeGrid)
kiln_test.step()
nodeGrid:setTarget(nil)
nodeGrid:setGrid(nil)
kiln_test.step()

T.cases("errors", {
    { function() cc.ClippingNode:create(1) end, T.countOverloaded("cc.ClippingNode:create", 1, 0) },
    { function() cc.ClippingRectangleNode:create({}, {}) end, T.countOverloaded("cc.ClippingRectangleNode:create", 2, 1) },
    { function() timer:setReverseDirection("x") end, T.countInstance("cc.ProgressTimer:setReverseProgress", 1, 1) },
    { function() timer:setSprite(5) end, T.invalid("lua_kiln_ProgressTimer_setSprite") },
    { function() cc.MotionStreak:create(1, 1, 1, white) end, T.countOverloaded("cc.MotionStreak:create", 4, 5) },
}, function(row) T.raises(row[1], row[2]) end)

-- nil objects the nodes must cope with.
T.cases("nil arguments", {
    { "timer without a sprite", function()
        local t = cc.ProgressTimer:create(nil)
        if t then scene:addChild(t); t:setPercentage(50) end
    end },
    { "timer setSprite", function() timer:setSprite(nil) end },
    { "streak texture", function() cc.MotionStreak:create(0.5, 1, 8, white, nil):setTexture(nil) end },
}, function(row) row[2]() end)
kiln_test.step()
kiln_test.step()
