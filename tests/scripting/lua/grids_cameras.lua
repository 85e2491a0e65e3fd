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

-- Lights: the kind of each class, the shared switches and each kind's own values.
local white = { r = 255, g = 255, b = 255 }
local sun = cc.DirectionLight:create({ x = 1, y = 0, z = 0 }, white)
local bulb = cc.PointLight:create({ x = 1, y = 2, z = 3 }, white, 50)
local spot = cc.SpotLight:create({ x = 0, y = -1, z = 0 }, { x = 4, y = 5, z = 6 }, white, 0, math.pi / 2, 30)
local sky = cc.AmbientLight:create({ r = 10, g = 20, b = 30 })
T.cases("light kinds", {
    { sun, "cc.DirectionLight", 0 },
    { bulb, "cc.PointLight", 1 },
    { spot, "cc.SpotLight", 2 },
    { sky, "cc.AmbientLight", 3 },
}, function(row)
    T.eq(tolua.type(row[1]), row[2], "created as " .. row[2])
    T.eq(row[1]:getLightType(), row[3], row[2] .. " kind")
    T.eq(row[1]:getLightFlag(), 1, row[2] .. " starts on the first light flag")
    row[1]:setLightFlag(8)
    T.eq(row[1]:getLightFlag(), 8, row[2] .. " flag")
    row[1]:setIntensity(0.25)
    T.eq(row[1]:getIntensity(), 0.25, row[2] .. " intensity")
    row[1]:setEnabled(false)
    T.eq(row[1]:isEnabled(), false, row[2] .. " switched off")
end)
T.near(sun:getDirection().x, 1, "direction given", 1e-5)
sun:setDirection({ x = 0, y = 0, z = -1 })
T.near(sun:getDirection().z, -1, "direction set", 1e-5)
local holder = cc.Node:create()
holder:setRotation3D({ x = 0, y = 90, z = 0 })
holder:addChild(sun)
local inWorld = sun:getDirectionInWorld()
T.near(math.abs(inWorld.x), 1, "a parent turned about y turns the world direction onto x", 1e-4)
T.near(inWorld.z, 0, "nothing left on z", 1e-4)
T.eq(bulb:getRange(), 50, "point range")
bulb:setRange(7)
T.eq(bulb:getRange(), 7, "point range set")
T.eq(bulb:getPosition3D().z, 3, "point position")
T.eq(spot:getRange(), 30, "spot range")
T.near(spot:getDirection().y, -1, "spot direction", 1e-5)
T.eq(spot:getInnerAngle(), 0, "inner angle")
T.eq(spot:getCosInnerAngle(), 1, "cos of the inner angle")
T.near(spot:getOuterAngle(), math.pi / 2, "outer angle", 1e-6)
T.near(spot:getCosOuterAngle(), 0, "cos of the outer angle", 1e-6)
spot:setInnerAngle(math.pi / 3)
spot:setOuterAngle(math.pi)
spot:setRange(2)
spot:setDirection({ x = 1, y = 0, z = 0 })
T.near(spot:getCosInnerAngle(), 0.5, "cos follows the inner angle", 1e-6)
T.near(spot:getCosOuterAngle(), -1, "cos follows the outer angle", 1e-6)
T.near(spot:getDirectionInWorld().x, 1, "spot world direction without a parent", 1e-5)
T.eq(spot:getRange(), 2, "spot range set")
T.eq(sky:getDisplayedColor().g, 20, "ambient colour")
T.cases("light errors", {
    { function() cc.SpotLight:create({ x = 0, y = 0, z = -1 }, { x = 0, y = 0, z = 0 }, white, 0, 1) end,
        T.countStatic("cc.SpotLight:create", 5, 6) },
    { function() cc.PointLight:create({ x = 0, y = 0, z = 0 }, white, "far") end,
        T.invalid("lua_kiln_PointLight_create") },
    { function() sun:setDirection(3) end, T.invalid("lua_kiln_DirectionLight_setDirection") },
    { function() cc.BaseLight.setIntensity(nil, 1) end, "invalid 'self' in function 'lua_kiln_BaseLight_setIntensity'" },
}, function(row) T.raises(row[1], row[2]) end)
