-- Grid and camera rows.

local scene = T.runningScene()
local size = { width = 3, height = 2 }

-- cc.GridBase and its two kinds.
local grid = cc.Grid3D:create(size)
T.eq(tolua.type(grid), "cc.Grid3D", "create(size)")
T.eq(grid:getGridSize().width, 3, "grid size")
T.eq(grid:isActive(), false, "made inactive")
T.eq(grid:getReuseGrid(), 0, "no reuse")
grid:setReuseGrid(2)
T.eq(grid:getReuseGrid(), 2, "reuse count")
grid:setNeedDepthTestForBlit(true)
T.eq(grid:getNeedDepthTestForBlit(), true, "depth test flag")
local step = grid:getStep()
grid:setStep({ x = step.x * 2, y = step.y })
T.eq(grid:getStep().x, step.x * 2, "step")
grid:setTextureFlipped(true)
T.eq(grid:isTextureFlipped(), true, "flipped")
grid:calculateVertexPoints()
grid:reuse()
T.eq(grid:getReuseGrid(), 1, "reuse lowers the count")

local rt = cc.RenderTexture:create(64, 32)
local own = cc.TiledGrid3D:create(size, rt:getSprite():getTexture(), true)
T.eq(tolua.type(own), "cc.TiledGrid3D", "create(size, texture, flipped)")
T.eq(own:isTextureFlipped(), true, "flipped as asked")
T.eq(own:initWithSize({ width = 2, height = 2 }), true, "initWithSize(size)")
T.eq(own:getGridSize().width, 2, "re-initialised")
T.eq(tolua.type(cc.GridBase:create(size)), "cc.GridBase", "a plain grid")
T.eq(cc.Grid3D:create(size, nil, false), nil, "no texture, no grid")

-- A script may drive the drawing hooks of an active grid itself.
grid:setActive(true)
grid:beforeDraw()
grid:afterDraw(nil)
grid:beforeBlit()
grid:blit()
grid:afterBlit()
grid:set2DProjection()
grid:setActive(false)
cc.Director:getInstance():setProjection(1)  -- back to the default 3D projection

-- Grids made by "new" have no texture: they change and draw nothing.
local bare = cc.Grid3D:new()
T.eq(tolua.type(bare), "cc.Grid3D", "new")
bare:setGridSize(size)
bare:calculateVertexPoints()
bare:beforeDraw()
bare:afterDraw(nil)
bare:blit()
bare:setReuseGrid(1)
bare:reuse()
local bareTiles = cc.TiledGrid3D:new()
bareTiles:setGridSize(size)
bareTiles:calculateVertexPoints()
bareTiles:blit()
-- A size changed after the grid was filled: the grid keeps its arrays' shape.
grid:setGridSize({ width = 300, height = 300 })
grid:setReuseGrid(1)
grid:reuse()
grid:setActive(true)
local nodeGrid = cc.NodeGrid:create()
nodeGrid:setGrid(grid)
nodeGrid:setTarget(cc.Sprite:create())
scene:addChild(nodeGrid)
kiln_test.step()
nodeGrid:removeFromParent()

T.cases("grid errors", {
    { function() cc.Grid3D:create(size, cc.RenderTexture:create(8, 8):getSprite():getTexture()) end,
        T.countOverloaded("cc.Grid3D:create", 2, 3) },
    { function() cc.Grid3D:create(size):initWithSize(size, "x", true) end,
        T.countInstance("cc.GridBase:initWithSize", 3, 3) },
    { function() cc.GridBase:create() end, T.countOverloaded("cc.GridBase:create", 0, 3) },
    { function() cc.Grid3D:new(1) end, T.countInstance("cc.Grid3D:Grid3D", 1, 0) },
}, function(row) T.raises(row[1], row[2]) end)

-- cc.Camera
local camera = cc.Camera:createPerspective(60, 1.5, 1, 1000)
T.eq(tolua.type(camera), "cc.Camera", "perspective")
T.eq(camera:getType(), 1, "perspective type")
camera:setCameraFlag(65537)
T.eq(camera:getCameraFlag(), 1, "the low 16 bits")
camera:setPosition3D({ x = 0, y = 0, z = 100 })
camera:lookAt({ x = 0, y = 0, z = 0 }, { x = 0, y = 1, z = 0 })
local view = camera:getViewMatrix()
T.eq(#view, 16, "a matrix of 16")
T.near(view[15], -100, "looks down -z from z = 100", 1e-3)
T.eq(#camera:getProjectionMatrix(), 16, "projection")
T.eq(#camera:getViewProjectionMatrix(), 16, "view projection")
T.eq(cc.Camera:createOrthographic(960, 640, 1, 100):getType(), 2, "orthographic")
T.eq(tolua.type(cc.Camera:create()), "cc.Camera", "default camera")
T.eq(cc.Camera:getVisitingCamera(), nil, "no pass being visited")
T.cases("camera errors", {
    { function() camera:lookAt({ x = 0, y = 0, z = 0 }) end, T.countInstance("cc.Camera:lookAt", 1, 2) },
    { function() cc.Camera:createPerspective(1, 2, 3) end, T.countStatic("cc.Camera:createPerspective", 3, 4) },
}, function(row) T.raises(row[1], row[2]) end)
