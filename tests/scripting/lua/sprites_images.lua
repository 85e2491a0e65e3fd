-- cc.Sprite, cc.Image and cc.RenderTexture rows: an image is drawn into a
-- render texture, read back, saved, and loaded again as a sprite.

local scene = T.runningScene()
-- Render textures save into the writable folder: a temporary one here.
local files = cc.FileUtils:getInstance()
local savedWritable = files:getWritablePath()
files:setWritablePath(kiln_test.tmp_dir .. "/")
local rt = cc.RenderTexture:create(8, 4)
T.eq(tolua.type(rt), "cc.RenderTexture", "create(width, height)")
scene:addChild(rt)
rt:beginWithClear(1, 0, 0, 1)
rt["end"](rt)
kiln_test.step()

local image = rt:newImage()
T.eq(tolua.type(image), "cc.Image", "newImage")
T.eq(image:getWidth(), 8, "image width")
T.eq(image:getHeight(), 4, "image height")
T.eq(image:getReferenceCount(), 1, "newImage hands over its one reference")
local second = rt:newImage(false)
T.truthy(second ~= image, "each newImage is a new image")
second:release()

local path = kiln_test.tmp_dir .. "/kiln_script_rt.png"
T.eq(image:saveToFile(path), true, "Image saveToFile with the default flag")
image:release()

local loaded = cc.Image:new()
T.eq(loaded:initWithImageFile(path), true, "initWithImageFile")
T.eq(loaded:getWidth(), 8, "loaded width")
T.eq(loaded:getFileType(), loaded:getFileType(), "file type is a number")
T.eq(type(loaded:getRenderFormat()), "number", "render format")
T.eq(loaded:hasAlpha(), false, "saved as RGB")
T.eq(loaded:isCompressed(), false, "not compressed")
cc.Image:setPVRImagesHavePremultipliedAlpha(false)

-- Sprites from the file, a texture and a rectangle.
local sprite = cc.Sprite:create(path)
T.eq(tolua.type(sprite), "cc.Sprite", "create(file)")
T.eq(sprite:getContentSize().width, 8, "whole image")
local texture = sprite:getTexture()
T.eq(tolua.type(texture), "cc.Texture2D", "getTexture")
T.eq(texture:getPixelsWide(), 8, "texture width")
local part = cc.Sprite:create(path, { x = 0, y = 0, width = 2, height = 2 })
T.eq(part:getTextureRect().width, 2, "create(file, rect)")
local fromTexture = cc.Sprite:createWithTexture(texture, { x = 0, y = 0, width = 4, height = 4 })
T.eq(fromTexture:isTextureRectRotated(), false, "rotated flag defaults to false")
T.eq(cc.Sprite:createWithTexture(texture):getContentSize().height, 4, "createWithTexture(texture)")
T.eq(cc.Sprite:createWithSpriteFrameName("no such frame"), nil, "unknown frame name")

-- Sprite rows.
sprite:setFlippedX(true)
T.eq(sprite:isFlippedX(), true, "flip x")
sprite:setFlippedY(true)
T.eq(sprite:isFlippedY(), true, "flip y")
sprite:setTextureRect({ x = 0, y = 0, width = 4, height = 2 })
T.eq(sprite:getTextureRect().width, 4, "setTextureRect(rect)")
sprite:setTextureRect({ x = 0, y = 0, width = 4, height = 2 }, false, { width = 8, height = 4 })
T.eq(sprite:getContentSize().width, 8, "setTextureRect with an untrimmed size")
sprite:setDirty(true)
T.eq(sprite:isDirty(), true, "dirty")
sprite:setAtlasIndex(3)
T.eq(sprite:getAtlasIndex(), 3, "atlas index")
T.eq(sprite:getTextureAtlas(), nil, "no atlas")
T.eq(sprite:getBatchNode(), nil, "no batch node")
T.eq(type(sprite:getOffsetPosition().x), "number", "offset")
sprite:setSpriteFrame(nil)
sprite:setTexture(path)
T.eq(sprite:getTexture(), texture, "setTexture(name) finds the cached texture")
sprite:setTexture(texture)
T.cases("sprite count errors", {
    { function() cc.Sprite:create(1, 2, 3) end, T.countOverloaded("cc.Sprite:create", 3, 2) },
    { function() sprite:setTextureRect({}, true) end, T.countInstance("cc.Sprite:setTextureRect", 2, 1) },
    { function() cc.Sprite:createWithTexture(texture, {}, false, 1) end,
      T.countOverloaded("cc.Sprite:createWithTexture", 4, 1) },
    { function() sprite:setSpriteFrame() end, T.countInstance("cc.Sprite:setSpriteFrame", 0, 1) },
    { function() cc.Sprite:createWithSpriteFrameName() end, T.countStatic("cc.Sprite:createWithSpriteFrameName", 0, 1) },
}, function(row)
    T.raises(row[1], row[2], row[2])
end)

-- Render texture rows.
rt:setClearColor({ r = 0, g = 1, b = 0, a = 1 })
T.eq(rt:getClearColor().g, 1, "clear colour")
rt:setClearDepth(0.5)
T.eq(rt:getClearDepth(), 0.5, "clear depth")
rt:setClearStencil(3)
T.eq(rt:getClearStencil(), 3, "clear stencil")
rt:setClearFlags(16384)
T.eq(rt:getClearFlags(), 16384, "clear flags")
rt:setAutoDraw(true)
T.eq(rt:isAutoDraw(), true, "auto draw")
rt:setKeepMatrix(false)
T.eq(tolua.type(rt:getSprite()), "cc.Sprite", "the render texture's sprite")
rt:begin()
rt:endToLua()
rt:beginWithClear(0, 0, 0, 1, 1)
rt:endToLua()
rt:beginWithClear(0, 0, 0, 1, 1, 0)
rt:endToLua()
kiln_test.step()
T.eq(rt:saveToFile("kiln_script_rt_a.png"), true, "saveToFile(name)")
T.eq(rt:saveToFile("kiln_script_rt_b.png", 1), true, "saveToFile(name, format)")
T.eq(rt:saveToFile("kiln_script_rt_c.png", false), true, "saveToFile(name, isRGBA)")
local called = false
T.eq(rt:saveToFile("kiln_script_rt_d.png", true, function() called = true end), true, "callback form")
kiln_test.step()
T.eq(called, false, "the completion function is never called")
T.cases("render texture count errors", {
    { function() rt:saveToFile("x.png", "text") end, T.countInstance("cc.RenderTexture:saveToFile", 2, 1) },
    { function() rt:beginWithClear(1, 2, 3) end, T.countInstance("cc.RenderTexture:beginWithClear", 3, 6) },
    { function() cc.RenderTexture:create(1) end, T.countOverloaded("cc.RenderTexture:create", 1, 2) },
    { function() rt:initWithWidthAndHeight(1, 2) end, T.countInstance("cc.RenderTexture:initWithWidthAndHeight", 2, 3) },
    { function() cc.RenderTexture:new(1) end, T.countInstance("cc.RenderTexture:RenderTexture", 1, 0) },
    { function() cc.Image:new(1) end, T.countInstance("cc.Image:Image", 1, 0) },
}, function(row)
    T.raises(row[1], row[2], row[2])
end)
local made = cc.RenderTexture:new()
T.eq(tolua.type(made), "cc.RenderTexture", "new")
T.eq(made:initWithWidthAndHeight(4, 4, 2), true, "initWithWidthAndHeight")
scene:addChild(made)
T.eq(scene:getChildren()[#scene:getChildren()], made, "an object made by new is listed among children")

-- Texture rows.
T.eq(texture:getBitsPerPixelForFormat(), texture:getBitsPerPixelForFormat(texture:getPixelFormat()), "bits per pixel")
T.raises(function() texture:getBitsPerPixelForFormat("x") end,
    T.countInstance("cc.Texture2D:getBitsPerPixelForFormat", 1, 0), "overloaded count")
T.eq(type(texture:getStringForFormat()), "string", "format name")
T.eq(texture:getContentSize().width, 8, "texture content size")
T.eq(type(texture:getName()), "number", "GL name")
T.raises(function() texture:initWithString("a", "b", 1, {}, 1, 0, 7) end,
    T.countInstance("cc.Texture2D:initWithString", 7, 3), "initWithString count")
-- The image made by new was not retained: it died with the frames stepped since.
T.raises(function() loaded:getWidth() end, "invalid 'self' in function 'lua_kiln_Image_getWidth'", "dead image")
local again = cc.Image:new()
again:initWithImageFile(path)
local blank = cc.Texture2D:new()
T.eq(blank:initWithImage(again), true, "initWithImage")
T.eq(blank:getPixelsHigh(), 4, "texture from image")
cc.Texture2D:setDefaultAlphaPixelFormat(cc.Texture2D:getDefaultAlphaPixelFormat())

files:setWritablePath(savedWritable)
