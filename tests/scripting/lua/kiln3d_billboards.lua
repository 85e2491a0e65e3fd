-- cc.BillBoard from scripts: the create forms in their trial order, the
-- orientation mode, and billboards that keep facing the camera.

local dir = kiln_test.tmp_dir .. "/"
local red = kiln_test.write_png(dir .. "red.png", 4, 2, 255, 0, 0)
local texture = cc.Sprite:create(red):getTexture()

T.cases("create forms", {
    -- name, make, mode, texture width (nil: no texture)
    { "no argument: empty, mode 0", function() return cc.BillBoard:create() end, 0, 2 }, -- the blank texture
    { "a file", function() return cc.BillBoard:create(red) end, 0, 4 },
    { "a file and mode 1", function() return cc.BillBoard:create(red, 1) end, 1, 4 },
    { "a file and a rectangle: mode 0", function()
        return cc.BillBoard:create(red, { x = 0, y = 0, width = 2, height = 2 })
    end, 0, 4 },
    { "a file, a rectangle and mode 1", function()
        return cc.BillBoard:create(red, { x = 0, y = 0, width = 2, height = 2 }, 1)
    end, 1, 4 },
    { "a texture: mode 0", function() return cc.BillBoard:createWithTexture(texture) end, 0, 4 },
    { "a texture and mode 1", function() return cc.BillBoard:createWithTexture(texture, 1) end, 1, 4 },
}, function(row)
    local board = row[2]()
    T.eq(tolua.type(board), "cc.BillBoard", row[1])
    T.eq(board:getMode(), row[3], row[1] .. ": mode")
    local t = board:getTexture()
    T.eq(t and t:getPixelsWide(), row[4], row[1] .. ": texture")
end)
local part = cc.BillBoard:create(red, { x = 0, y = 0, width = 2, height = 2 })
T.eq(part:getTextureRect().width, 2, "the rectangle is the texture rectangle")
T.eq(part:getContentSize().width, 2, "and the content size")
-- One number converts as a string: it names a file, which does not exist.
T.eq(cc.BillBoard:create(1), nil, "a number is a file name, never a mode")
T.eq(cc.BillBoard:create(dir .. "missing.png", 1), nil, "a missing file gives nil")
local board = cc.BillBoard:create(red)
board:setMode(1)
T.eq(board:getMode(), 1, "setMode(1)")
board:setMode(0)
T.eq(board:getMode(), 0, "setMode(0)")

T.cases("billboard errors", {
    { function() cc.BillBoard:create(true) end, T.countOverloaded("cc.BillBoard:create", 1, 2) },
    { function() cc.BillBoard:create({}) end, T.countOverloaded("cc.BillBoard:create", 1, 2) },
    { function() cc.BillBoard:create(red, "wide") end, T.countOverloaded("cc.BillBoard:create", 2, 2) },
    { function() cc.BillBoard:create(red, {}, "x") end, T.countOverloaded("cc.BillBoard:create", 3, 2) },
    { function() cc.BillBoard:create(red, {}, 1, 2) end, T.countOverloaded("cc.BillBoard:create", 4, 2) },
    { function() cc.BillBoard:createWithTexture() end, T.countStatic("cc.BillBoard:createWithTexture", 0, 1) },
    { function() cc.BillBoard:createWithTexture(texture, 1, 2) end,
      T.countStatic("cc.BillBoard:createWithTexture", 3, 1) },
    { function() cc.BillBoard:createWithTexture(board) end, T.invalid("lua_kiln_3d_BillBoard_createWithTexture") },
    { function() cc.BillBoard:createWithTexture(texture, "flat") end,
      T.invalid("lua_kiln_3d_BillBoard_createWithTexture") },
    { function() board:setMode() end, T.countInstance("cc.BillBoard:setMode", 0, 1) },
    { function() board:setMode({}) end, T.invalid("lua_kiln_3d_BillBoard_setMode") },
    { function() board:getMode(0) end, T.countInstance("cc.BillBoard:getMode", 1, 0) },
    { function() cc.BillBoard.getMode(texture) end, "invalid 'self' in function 'lua_kiln_3d_BillBoard_getMode'" },
}, function(row)
    T.raises(row[1], row[2], row[2])
end)

-- Turned edge-on, a sprite disappears; a billboard of either mode keeps
-- facing the camera.
local scene = T.runningScene()
cc.Director:getInstance():setProjection(1)
-- At scale 1: a 3D-rotated node with another scale shifts by its anchor
-- twice (the node transform scales the anchor before and after), which is
-- not what these cases are about.
local big = kiln_test.write_png(dir .. "big.png", 160, 80, 255, 0, 0)
local function redAt(x, y)
    local r, g, b = kiln_test.pixel(x, y)
    return r > 251 and g < 4 and b < 4
end
T.cases("facing the camera", {
    -- name, make, turned about y by, shows
    { "a sprite facing the camera", function() return cc.Sprite:create(big) end, 0, true },
    { "a sprite turned edge-on", function() return cc.Sprite:create(big) end, 90, false },
    { "a billboard facing the camera's position", function() return cc.BillBoard:create(big, 0) end, 90, true },
    { "a billboard facing the view plane", function() return cc.BillBoard:create(big, 1) end, 90, true },
}, function(row)
    local node = row[2]()
    node:setPosition3D({ x = 480, y = 320, z = 0 })
    node:setRotation3D({ x = 0, y = row[3], z = 0 })
    scene:addChild(node)
    kiln_test.step()
    T.eq(redAt(540, 320), row[4], row[1] .. ": 60 pixels right of its centre")
    T.eq(redAt(420, 340), row[4], row[1] .. ": 60 pixels left of it")
    node:removeFromParent()
end)

kiln_test.step()
T.raises(function() board:setMode(1) end, "invalid 'self' in function 'lua_kiln_3d_BillBoard_setMode'",
    "a destroyed billboard")
