-- The nine-slice sprite from scripts: the creates and initialisers picked
-- by count and by argument order, frames, the inset setters, and the
-- count errors that stand in for conversion errors in overloaded entries.

local scene = T.runningScene()
local dir = kiln_test.tmp_dir

local rt = cc.RenderTexture:create(30, 20)
scene:addChild(rt)
rt:beginWithClear(0, 1, 1, 1)
rt["end"](rt)
kiln_test.step()
local image = rt:newImage()
local png = dir .. "/nine.png"
T.eq(image:saveToFile(png), true, "image saved")
image:release()
local texture = cc.Sprite:create(png):getTexture()
local frame = cc.SpriteFrame:createWithTexture(texture, { x = 0, y = 0, width = 12, height = 10 })
cc.SpriteFrameCache:getInstance():addSpriteFrame(frame, "nine_frame")

local insets = { x = 5, y = 4, width = 10, height = 6 }
local cut = { x = 0, y = 0, width = 20, height = 20 }

T.cases("creates", {
    { name = "empty", {}, 0 },
    { name = "file", { png }, 30 },
    { name = "insets then file", { insets, png }, 30 },
    { name = "file then texture rectangle", { png, cut }, 20 },
    { name = "file, rectangle, insets", { png, cut, insets }, 20 },
}, function(row)
    local s = ccui.Scale9Sprite:create(unpack(row[1]))
    T.eq(tolua.type(s), "ccui.Scale9Sprite", row.name)
    T.eq(s:getOriginalSize().width, row[2], row.name .. " original size")
end)
T.eq(ccui.Scale9Sprite:create(insets, png):getCapInsets().width, 10, "the insets-first form keeps the insets")
T.raises(function() ccui.Scale9Sprite:create(insets, insets) end, T.countOverloaded("ccui.Scale9Sprite:create", 2, 1))
T.raises(function() ccui.Scale9Sprite:create(1, 2, 3, 4) end, T.countOverloaded("ccui.Scale9Sprite:create", 4, 1))
local missing = ccui.Scale9Sprite:create(dir .. "/none.png")
T.truthy(missing == nil or missing:getOriginalSize().width == 0, "a missing file gives nil or an empty sprite")

local fromName = ccui.Scale9Sprite:createWithSpriteFrameName("nine_frame")
T.eq(fromName:getOriginalSize().width, 12, "from a frame name")
T.eq(ccui.Scale9Sprite:createWithSpriteFrameName("nine_frame", insets):getCapInsets().x, 5, "frame name and insets")
T.eq(ccui.Scale9Sprite:createWithSpriteFrameName("no_frame"), nil, "an unknown frame gives nil")
T.raises(function() ccui.Scale9Sprite:createWithSpriteFrameName() end,
    T.countOverloaded("ccui.Scale9Sprite:createWithSpriteFrameName", 0, 1))
T.eq(ccui.Scale9Sprite:createWithSpriteFrame(frame):getOriginalSize().height, 10, "from a frame")
T.raises(function() ccui.Scale9Sprite:createWithSpriteFrame(frame, 3) end,
    T.countOverloaded("ccui.Scale9Sprite:createWithSpriteFrame", 2, 1))

-- Initialisers on objects made by new.
T.raises(function() ccui.Scale9Sprite:new(1) end, T.countInstance("ccui.Scale9Sprite:Scale9Sprite", 1, 0))
T.eq(ccui.Scale9Sprite:new():initWithFile(png), true, "initWithFile(file)")
T.eq(ccui.Scale9Sprite:new():initWithFile(insets, png), true, "initWithFile(insets, file)")
T.eq(ccui.Scale9Sprite:new():initWithFile(png, cut, insets), true, "initWithFile(file, rect, insets)")
T.raises(function() ccui.Scale9Sprite:new():initWithFile(insets, insets) end,
    T.countInstance("ccui.Scale9Sprite:initWithFile", 2, 1))
T.eq(ccui.Scale9Sprite:new():initWithSpriteFrameName("nine_frame", insets), true, "initWithSpriteFrameName")
T.raises(function() ccui.Scale9Sprite:new():initWithSpriteFrameName() end,
    T.countInstance("ccui.Scale9Sprite:initWithSpriteFrameName", 0, 2))
T.eq(ccui.Scale9Sprite:new():initWithSpriteFrame(frame), true, "initWithSpriteFrame")
local sprite = cc.Sprite:create(png)
T.eq(ccui.Scale9Sprite:new():init(), true, "init()")
T.eq(ccui.Scale9Sprite:new():init(sprite, cut, insets), true, "init(sprite, rect, insets)")
T.eq(ccui.Scale9Sprite:new():init(sprite, cut, false, insets), true, "init(sprite, rect, rotated, insets)")
T.eq(ccui.Scale9Sprite:new():init(sprite, cut, false, { x = 0, y = 0 }, { width = 30, height = 20 }, insets), true,
    "init with offset and original size")
T.raises(function() ccui.Scale9Sprite:new():init(sprite) end, T.countInstance("ccui.Scale9Sprite:init", 1, 6))

local nine = ccui.Scale9Sprite:create(png)
T.eq(nine:updateWithSprite(sprite, cut, false, insets), true, "updateWithSprite")
T.raises(function() nine:updateWithSprite(sprite, cut, false, insets, 1) end,
    T.countInstance("ccui.Scale9Sprite:updateWithSprite", 5, 4))
T.raises(function() nine:updateWithSprite(sprite, cut, false, 7, { width = 1, height = 1 }, insets) end,
    T.countInstance("ccui.Scale9Sprite:updateWithSprite", 6, 4))

-- Frames, insets and sizes.
nine:setSpriteFrame(frame)
T.eq(nine:getCapInsets().width, 0, "one argument: zero insets")
T.eq(nine:getOriginalSize().width, 12, "the frame's size")
nine:setSpriteFrame(frame, insets)
T.eq(nine:getCapInsets().width, 10, "two arguments: the given insets")
T.raises(function() nine:setSpriteFrame(3) end, T.invalid("lua_kiln_ui_Scale9Sprite_setSpriteFrame"))
T.raises(function() nine:setInsetBottom("x") end, T.invalid("lua_kiln_ui_Scale9Sprite_setInsetBottom"))
T.cases("insets", {
    { "setInsetLeft", "getInsetLeft", 2 }, { "setInsetTop", "getInsetTop", 3 },
    { "setInsetRight", "getInsetRight", 1 }, { "setInsetBottom", "getInsetBottom", 2 },
    { "setFlippedX", "isFlippedX", true }, { "setFlippedY", "isFlippedY", true },
    { "setScale9Enabled", "isScale9Enabled", false },
}, function(row)
    local s = ccui.Scale9Sprite:create(png)
    s[row[1]](s, row[3])
    T.eq(s[row[2]](s), row[3], row[1])
end)
nine:setPreferredSize({ width = 100, height = 50 })
T.eq(nine:getPreferredSize().width, 100, "preferred size")
T.eq(nine:getContentSize().height, 50, "the content size follows")
T.eq(tolua.type(nine:getSprite()), "cc.Sprite", "the sprite")
local resized = nine:resizableSpriteWithCapInsets(insets)
T.eq(tolua.type(resized), "ccui.Scale9Sprite", "resizable copy")
T.truthy(resized ~= nine, "a new sprite")
nine:disableCascadeColor()
nine:disableCascadeOpacity()
nine:setGLProgramState(sprite:getGLProgramState())
scene:addChild(nine)
kiln_test.step()
scene:removeAllChildren()
kiln_test.step()
