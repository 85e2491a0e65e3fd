-- ccui.Layout and the three boxes: creates, the colour and opacity
-- conversions, background images by texture kind, the overloaded colour
-- setter, layout placement from scripts and the error texts.

local scene = T.runningScene()
local dir = kiln_test.tmp_dir

local rt = cc.RenderTexture:create(8, 8)
scene:addChild(rt)
rt:beginWithClear(0, 1, 0, 1)
rt["end"](rt)
kiln_test.step()
local image = rt:newImage()
local png = dir .. "/layout_bg.png"
T.eq(image:saveToFile(png), true, "background image saved")
image:release()
local texture = cc.Sprite:create(png):getTexture()
cc.SpriteFrameCache:getInstance():addSpriteFrame(
    cc.SpriteFrame:createWithTexture(texture, { x = 0, y = 0, width = 4, height = 4 }), "layout_frame")

local layout = ccui.Layout:create()
T.eq(tolua.type(layout), "ccui.Layout", "create")
T.eq(tolua.type(ccui.Layout:createInstance()), "ccui.Layout", "createInstance under the layout's type")
T.eq(tolua.type(ccui.Layout:new()), "ccui.Layout", "new")
T.raises(function() ccui.Layout:new(1) end, T.countInstance("ccui.Layout:Layout", 1, 0))
T.raises(function() ccui.Layout:createInstance(1) end, T.countStatic("ccui.Layout:createInstance", 1, 0))

T.cases("opacity bytes", {
    { 256, 0 }, { 300, 44 }, { 255.9, 255 }, { 128, 128 },
}, function(row)
    layout:setBackGroundImageOpacity(row[1])
    T.eq(layout:getBackGroundImageOpacity(), row[2], "image opacity " .. row[1])
    layout:setBackGroundColorOpacity(row[1])
    T.eq(layout:getBackGroundColorOpacity(), row[2], "colour opacity " .. row[1])
end)
T.raises(function() layout:setBackGroundImageOpacity("x") end,
    T.invalid("lua_kiln_ui_Layout_setBackGroundImageOpacity"))

-- Colours: one colour, two colours, fields that are missing or too big.
layout:setBackGroundColor({ r = 300 })
local c = layout:getBackGroundColor()
T.eq(c.r .. "," .. c.g .. "," .. c.b, "44,0,0", "r 300 keeps its low byte, missing fields read 0")
layout:setBackGroundColor({ r = 1, g = 2, b = 3 }, { r = 4, g = 5, b = 6 })
local s, e = layout:getBackGroundStartColor(), layout:getBackGroundEndColor()
T.eq(s.r .. s.g .. s.b .. e.r .. e.g .. e.b, "123456", "gradient colours")
T.raises(function() layout:setBackGroundColor({ r = 1 }, 2) end,
    T.countInstance("ccui.Layout:setBackGroundColor", 2, 1))
T.raises(function() layout:setBackGroundColor("red") end,
    T.countInstance("ccui.Layout:setBackGroundColor", 1, 1))
T.raises(function() layout:setBackGroundColor() end, T.countInstance("ccui.Layout:setBackGroundColor", 0, 1))
layout:setBackGroundColorVector({ x = 0, y = -1 })
T.eq(layout:getBackGroundColorVector().y, -1, "gradient vector")
T.raises(function() layout:setBackGroundColorVector(3) end,
    T.invalid("lua_kiln_ui_Layout_setBackGroundColorVector"))

-- Background images: a file (kind 0) and a sprite frame (kind 1).
layout:setBackGroundImage(png)
T.eq(layout:getBackGroundImageTextureSize().width, 8, "the file's size")
layout:setBackGroundImage("layout_frame", 1)
T.eq(layout:getBackGroundImageTextureSize().width, 4, "the frame's size")
layout:removeBackGroundImage()
T.raises(function() layout:setBackGroundImage() end, T.countInstance("ccui.Layout:setBackGroundImage", 0, 1))
T.raises(function() layout:setBackGroundImage(png, "frame") end,
    T.invalid("lua_kiln_ui_Layout_setBackGroundImage"))
T.raises(function() layout:setBackGroundImage({}) end, T.invalid("lua_kiln_ui_Layout_setBackGroundImage"))
layout:setBackGroundImageCapInsets({ x = 1, y = 2, width = 3, height = 4 })
T.eq(layout:getBackGroundImageCapInsets().height, 4, "cap insets")

layout:setColumnCount(2.7)
T.eq(layout:getColumnCount(), 2, "a column count is truncated")
T.cases("round trips", {
    { "setClippingType", "getClippingType", 1 }, { "setBackGroundColorType", "getBackGroundColorType", 2 },
    { "setLoopFocus", "isLoopFocus", true }, { "setPassFocusToChild", "isPassFocusToChild", false },
    { "setClippingEnabled", "isClippingEnabled", true }, { "setLayoutType", "getLayoutType", 2 },
    { "setBackGroundImageScale9Enabled", "isBackGroundImageScale9Enabled", true },
}, function(row)
    local l = ccui.Layout:create()
    l[row[1]](l, row[3])
    T.eq(l[row[2]](l), row[3], row[1])
end)

-- The virtual layout type: a list view answers its own.
local list = ccui.ListView:create()
list:setDirection(2)
T.eq(ccui.Layout.getLayoutType(list), 2, "a horizontal list lays out horizontally")

-- A vertical layout places children top down, after forceDoLayout.
local column = ccui.Layout:create()
column:setContentSize({ width = 100, height = 100 })
column:setLayoutType(1)
local first, secondChild = ccui.Widget:create(), ccui.Widget:create()
for _, w in ipairs({ first, secondChild }) do
    w:ignoreContentAdaptWithSize(false)
    w:setContentSize({ width = 10, height = 20 })
    column:addChild(w)
end
local p = ccui.LinearLayoutParameter:create()
p:setMargin({ top = 5 })
secondChild:setLayoutParameter(p)
column:forceDoLayout()
T.near(first:getPositionY(), 90, "first child under the top")
T.near(secondChild:getPositionY(), 65, "second child below the first and its margin")

-- Boxes: a size table or nothing; anything else is a count error.
T.cases("boxes", { { "HBox", 2 }, { "VBox", 1 }, { "RelativeBox", 3 } }, function(row)
    local class = ccui[row[1]]
    local box = class:create({ width = 30, height = 20 })
    T.eq(tolua.type(box), "ccui." .. row[1], row[1] .. " from a size")
    T.eq(box:getContentSize().width, 30, row[1] .. " size")
    T.eq(box:getLayoutType(), row[2], row[1] .. " layout type")
    T.eq(tolua.type(class:create()), "ccui." .. row[1], row[1] .. " without arguments")
    T.eq(tolua.type(class:new()), "ccui." .. row[1], row[1] .. " new")
    T.raises(function() class:create("x") end, T.countOverloaded("ccui." .. row[1] .. ":create", 1, 0))
    T.raises(function() class:create({}, {}) end, T.countOverloaded("ccui." .. row[1] .. ":create", 2, 0))
end)
scene:removeAllChildren()
kiln_test.step()
