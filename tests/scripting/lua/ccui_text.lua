-- Text, character-map text and loading bars from scripts: the effect
-- defaults, creates by count, colour tables and the error texts.

local scene = T.runningScene()
local dir = kiln_test.tmp_dir

local rt = cc.RenderTexture:create(80, 16)
scene:addChild(rt)
rt:beginWithClear(1, 1, 1, 1)
rt["end"](rt)
kiln_test.step()
local image = rt:newImage()
local map = dir .. "/digits.png"
T.eq(image:saveToFile(map), true, "character map saved")
image:release()

-- Text.
local text = ccui.Text:create("hello", "Arial", "24")
T.eq(tolua.type(text), "ccui.Text", "create from text, font and a numeric string")
T.eq(text:getFontSize(), 24, "font size")
T.eq(text:getString(), "hello", "string")
T.eq(text:getStringLength(), 5, "length")
T.eq(text:getFontName(), "Arial", "font name")
T.eq(tolua.type(ccui.Text:create()), "ccui.Text", "empty text")
T.eq(tolua.type(ccui.Text:createInstance()), "ccui.Text", "createInstance")
T.raises(function() ccui.Text:create("a", "b") end, T.countOverloaded("ccui.Text:create", 2, 0))
T.raises(function() ccui.Text:create("a", "b", {}) end, T.countOverloaded("ccui.Text:create", 3, 0))

local color = text:getTextColor()
T.truthy(color.r and color.g and color.b and color.a, "text colour has r, g, b and a")
text:setTextColor({ r = 1, g = 2, b = 3, a = 300 })
color = text:getTextColor()
T.eq(color.a, 44, "alpha keeps its low byte")
T.raises(function() text:setTextColor(1) end, T.invalid("lua_kiln_ui_Text_setTextColor"))

-- Shadow and outline: every count the defaults allow, and the errors.
T.eq(tolua.type(text:getVirtualRenderer()), "cc.Label", "the renderer is a label")
text:enableShadow()
text:enableShadow({ r = 255, g = 0, b = 0, a = 255 })
text:enableShadow({ r = 0, g = 0, b = 0, a = 255 }, { width = 4, height = 5 })
text:enableShadow({ r = 0, g = 0, b = 0, a = 255 }, { width = 4, height = 5 }, 3)
T.raises(function() text:enableShadow({}, {}, 1, 2) end, T.countInstance("ccui.Text:enableShadow", 4, 0))
T.raises(function() text:enableShadow(1) end, T.invalid("lua_kiln_ui_Text_enableShadow"))
text:setFontName("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
T.eq(text:getType(), 1, "a font file makes a TrueType text")
text:enableOutline({ r = 0, g = 0, b = 0, a = 255 })
text:enableOutline({ r = 0, g = 0, b = 0, a = 255 }, 3)
text:enableGlow({ r = 0, g = 0, b = 0, a = 255 })
T.raises(function() text:enableOutline() end, T.countInstance("ccui.Text:enableOutline", 0, 1))
text:disableEffect()

T.cases("text round trips", {
    { "setTextHorizontalAlignment", "getTextHorizontalAlignment", 2 },
    { "setTextVerticalAlignment", "getTextVerticalAlignment", 1 },
    { "setTouchScaleChangeEnabled", "isTouchScaleChangeEnabled", true },
    { "setFontSize", "getFontSize", 30 },
}, function(row)
    local t = ccui.Text:create("x", "Arial", 12)
    t[row[1]](t, row[3])
    T.eq(t[row[2]](t), row[3], row[1])
end)
text:setTextAreaSize({ width = 50, height = 20 })
T.eq(text:getTextAreaSize().width, 50, "area size")
T.raises(function() text:setTextHorizontalAlignment("left") end,
    T.invalid("lua_kiln_ui_Text_setTextHorizontalAlignment"))

-- Character-map text: only the first character of the map's start counts.
local atlas = ccui.TextAtlas:create("123", map, 8, 16, "0")
T.eq(tolua.type(atlas), "ccui.TextAtlas", "atlas text")
T.eq(atlas:getString(), "123", "string")
T.eq(atlas:getStringLength(), 3, "length")
local single = ccui.TextAtlas:create()
single:setProperty("11", map, 8, 16, "0")
local longer = ccui.TextAtlas:create()
longer:setProperty("11", map, 8, 16, "0xyz")
T.eq(longer:getContentSize().width, single:getContentSize().width, "a longer start string maps alike")
T.eq(single:getContentSize().width, 16, "two 8-wide cells")
T.raises(function() atlas:setProperty("1", map, 8, 16) end, T.countInstance("ccui.TextAtlas:setProperty", 4, 5))
T.raises(function() ccui.TextAtlas:create("1", map, 8) end, T.countOverloaded("ccui.TextAtlas:create", 3, 0))
atlas:adaptRenderers()
T.eq(tolua.type(ccui.TextAtlas:createInstance()), "ccui.TextAtlas", "createInstance")

-- Loading bars.
local bar = ccui.LoadingBar:create(map)
T.eq(bar:getPercent(), 0, "a bar from a texture starts at 0")
T.eq(ccui.LoadingBar:create(map, 40):getPercent(), 40, "given percentage")
T.eq(tolua.type(ccui.LoadingBar:create()), "ccui.LoadingBar", "empty bar")
T.raises(function() ccui.LoadingBar:create(map, "x") end, T.countOverloaded("ccui.LoadingBar:create", 2, 0))
bar:setPercent(75)
T.eq(bar:getPercent(), 75, "percent")
bar:setDirection(1)
T.eq(bar:getDirection(), 1, "direction")
bar:setCapInsets({ x = 1, y = 1, width = 2, height = 2 })
T.eq(bar:getCapInsets().width, 2, "cap insets")
bar:setScale9Enabled(true)
T.eq(bar:isScale9Enabled(), true, "nine-slice")
T.raises(function() bar:loadTexture() end, T.countInstance("ccui.LoadingBar:loadTexture", 0, 1))
T.raises(function() bar:setDirection("right") end, T.invalid("lua_kiln_ui_LoadingBar_setDirection"))
bar:loadTexture(dir .. "/none.png")
T.eq(bar:getPercent(), 75, "a missing texture leaves the bar as it was")
