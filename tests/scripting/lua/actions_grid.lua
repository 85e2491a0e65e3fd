-- Grid, tile and progress action rows: creates, the grids they make, their
-- own amplitude accessors, virtual rows reaching the object's own class, and
-- effects run on a node grid by the director.

local scene = T.runningScene()
local size = { width = 4, height = 3 }

-- Every create answers its own class.
T.cases("creates", {
    { "Waves3D", cc.Waves3D:create(1, size, 2, 10) },
    { "FlipX3D", cc.FlipX3D:create(1) },
    { "FlipY3D", cc.FlipY3D:create(1) },
    { "Lens3D", cc.Lens3D:create(1, size, { x = 10, y = 10 }, 50) },
    { "Ripple3D", cc.Ripple3D:create(1, size, { x = 10, y = 10 }, 50, 2, 5) },
    { "Shaky3D", cc.Shaky3D:create(1, size, 3, true) },
    { "Liquid", cc.Liquid:create(1, size, 2, 5) },
    { "Waves", cc.Waves:create(1, size, 2, 5, true, false) },
    { "Twirl", cc.Twirl:create(1, size, { x = 10, y = 10 }, 2, 5) },
    { "PageTurn3D", cc.PageTurn3D:create(1, size) },
    { "ShakyTiles3D", cc.ShakyTiles3D:create(1, size, 3, false) },
    { "ShatteredTiles3D", cc.ShatteredTiles3D:create(1, size, 3, false) },
    { "ShuffleTiles", cc.ShuffleTiles:create(1, size, 5) },
    { "FadeOutTRTiles", cc.FadeOutTRTiles:create(1, size) },
    { "FadeOutBLTiles", cc.FadeOutBLTiles:create(1, size) },
    { "FadeOutUpTiles", cc.FadeOutUpTiles:create(1, size) },
    { "FadeOutDownTiles", cc.FadeOutDownTiles:create(1, size) },
    { "TurnOffTiles", cc.TurnOffTiles:create(1, size) },
    { "WavesTiles3D", cc.WavesTiles3D:create(1, size, 2, 5) },
    { "JumpTiles3D", cc.JumpTiles3D:create(1, size, 2, 5) },
    { "SplitRows", cc.SplitRows:create(1, 3) },
    { "SplitCols", cc.SplitCols:create(1, 3) },
    { "StopGrid", cc.StopGrid:create() },
    { "ReuseGrid", cc.ReuseGrid:create(2) },
    { "ProgressTo", cc.ProgressTo:create(1, 50) },
    { "ProgressFromTo", cc.ProgressFromTo:create(1, 10, 90) },
}, function(row)
    T.eq(tolua.type(row[2]), "cc." .. row[1], row[1])
end)

-- getGrid makes a new grid of the action's kind and size on every call.
local waves = cc.Waves3D:create(1, size, 2, 10)
local g1, g2 = waves:getGrid(), waves:getGrid()
T.eq(tolua.type(g1), "cc.Grid3D", "a vertex action's grid")
T.truthy(g1 ~= g2, "a new grid each call")
T.eq(g1:getGridSize().width, 4, "grid width")
T.eq(g1:getGridSize().height, 3, "grid height")
T.eq(tolua.type(cc.ShuffleTiles:create(1, size, 1):getGrid()), "cc.TiledGrid3D", "a tile action's grid")
T.eq(cc.PageTurn3D:create(1, size):getGrid():getNeedDepthTestForBlit(), true, "the page turn's grid")

-- reverse is the grid action's own entry: a time-reversed copy, and errors
-- that name the grid action.
for _, action in ipairs({ waves, cc.ShuffleTiles:create(2, size, 1), cc.PageTurn3D:create(3, size) }) do
    local reversed = action:reverse()
    T.truthy(reversed ~= nil and reversed ~= action, "reverse answers another action")
    T.near(reversed:getDuration(), action:getDuration(), "the reverse lasts as long", 1e-6)
end
T.raises(function() waves:reverse(1) end, T.countInstance("cc.GridAction:reverse", 1, 0), "reverse count")

-- Each effect's own amplitude; the same names elsewhere fall through to the
-- interval action's, which answer 0.
T.eq(waves:getAmplitudeRate(), 1, "initial rate")
T.eq(waves:getAmplitude(), 10, "amplitude")
waves:setAmplitudeRate(0.25)
T.eq(waves:getAmplitudeRate(), 0.25, "rate set")
local lens = cc.Lens3D:create(1, size, { x = 5, y = 6 }, 50)
T.eq(rawget(cc.Lens3D, "getAmplitude"), nil, "no getAmplitude on Lens3D")
T.eq(lens:getAmplitudeRate(), 0, "through cc.ActionInterval")
T.eq(lens:getPosition().y, 6, "lens position")
T.near(lens:getLensEffect(), 0.7, "initial lens effect", 1e-6)

-- Virtual rows run the object's own class.
local up = cc.FadeOutUpTiles:create(1, { width = 4, height = 4 })
T.near(up:testFunc({ width = 3, height = 1 }, 0.5), 0.5 ^ 6, "Up's test function", 1e-6)
T.near(cc.FadeOutTRTiles:create(1, { width = 4, height = 4 }):testFunc({ width = 3, height = 1 }, 0.5), 1,
    "TR's test function", 1e-6)
-- Switching tiles of an action that has not started has no grid to change.
up:turnOffTile({ x = 0, y = 0 })
up:transformTile({ x = 0, y = 0 }, 0.5)
cc.TurnOffTiles:create(1, size):turnOnTile({ x = 1, y = 1 })
local delta = cc.ShuffleTiles:create(1, size, 3):getDelta({ width = 1, height = 1 })
T.eq(delta.width, 0, "no order before a start")

T.cases("create errors", {
    { function() cc.TurnOffTiles:create(1, size, 3, 4) end, T.countOverloaded("cc.TurnOffTiles:create", 4, 2) },
    { function() cc.TurnOffTiles:create(1, "x") end, T.countOverloaded("cc.TurnOffTiles:create", 2, 2) },
    { function() cc.StopGrid:create(1) end, T.countStatic("cc.StopGrid:create", 1, 0) },
    { function() cc.Ripple3D:create(1, size) end, T.countStatic("cc.Ripple3D:create", 2, 6) },
    { function() cc.Waves3D:create(1, "x", 2, 3) end, T.invalid("lua_kiln_Waves3D_create") },
    { function() up:testFunc({ width = 1, height = 1 }) end, T.countInstance("cc.FadeOutTRTiles:testFunc", 1, 2) },
}, function(row) T.raises(row[1], row[2]) end)

-- Effects run by the director on a node grid: a tile fade turns the grid's
-- first tile off, StopGrid turns the grid off, ReuseGrid raises the count.
local nodeGrid = cc.NodeGrid:create()
nodeGrid:setTarget(cc.LayerColor:create({ r = 255, g = 0, b = 0, a = 255 }))
scene:addChild(nodeGrid)
nodeGrid:runAction(cc.Sequence:create(cc.FadeOutTRTiles:create(0.2, { width = 4, height = 4 }), cc.ReuseGrid:create(2),
    cc.DelayTime:create(0.2), cc.StopGrid:create()))
kiln_test.step(0.05)
kiln_test.step(0.05)
local grid = nodeGrid:getGrid()
T.eq(tolua.type(grid), "cc.TiledGrid3D", "the fade's grid")
T.eq(grid:isActive(), true, "active while the effect runs")
for _ = 1, 5 do kiln_test.step(0.05) end
T.eq(grid:getReuseGrid(), 2, "ReuseGrid raised the count")
for _ = 1, 6 do kiln_test.step(0.05) end
T.eq(grid:isActive(), false, "StopGrid turned it off")
T.eq(nodeGrid:getGrid(), grid, "and left it attached")

-- A progress action drives a timer.
local timer = cc.ProgressTimer:create(cc.Sprite:create())
scene:addChild(timer)
timer:runAction(cc.ProgressFromTo:create(0.2, 20, 60))
kiln_test.step(0.1)
kiln_test.step(0.1)
T.near(timer:getPercentage(), 40, "half way", 0.5)

-- A grid effect on a node that is no grid node changes nothing and raises nothing.
local plain = cc.Node:create()
scene:addChild(plain)
plain:runAction(cc.Waves3D:create(0.1, size, 1, 5))
plain:runAction(cc.StopGrid:create())
kiln_test.step(0.1)
kiln_test.step(0.1)
