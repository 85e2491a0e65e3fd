-- Sliders, text fields and bitmap-font text from scripts: texture loads
-- with their default kind, the placeholder colour's two trials, creates by
-- count, and the slider's and text field's listeners.

local scene = T.runningScene()
local dir = kiln_test.tmp_dir

local rt = cc.RenderTexture:create(100, 10)
scene:addChild(rt)
rt:beginWithClear(0.5, 0.5, 0.5, 1)
rt["end"](rt)
kiln_test.step()
local image = rt:newImage()
local bar = dir .. "/slider_bar.png"
T.eq(image:saveToFile(bar), true, "bar image saved")
image:release()
local fnt = dir .. "/input.fnt"
local file = io.open(fnt, "w")
file:write("common lineHeight=10 base=8 scaleW=100 scaleH=10 pages=1\n", "page id=0 file=\"slider_bar.png\"\n",
    "char id=97 x=0 y=0 width=5 height=10 xoffset=0 yoffset=0 xadvance=5\n")
file:close()

-- Sliders.
local slider = ccui.Slider:create()
T.eq(tolua.type(slider), "ccui.Slider", "create")
T.raises(function() ccui.Slider:create(bar) end, T.countStatic("ccui.Slider:create", 1, 0))
slider:loadBarTexture(bar)
T.eq(slider:getContentSize().width, 100, "the bar file sets the size")
T.raises(function() slider:loadBarTexture() end, T.countInstance("ccui.Slider:loadBarTexture", 0, 1))
T.raises(function() slider:loadSlidBallTextures(bar, bar) end,
    T.countInstance("ccui.Slider:loadSlidBallTextures", 2, 3))
T.raises(function() slider:loadBarTexture(bar, "x") end, T.invalid("lua_kiln_ui_Slider_loadBarTexture"))
slider:loadSlidBallTextures(bar, bar, bar)
slider:loadProgressBarTexture(bar)
slider:setCapInsetProgressBarRebderer({ x = 1, y = 2, width = 3, height = 4 })
T.eq(slider:getCapInsetsProgressBarRebderer().y, 2, "the progress bar's insets (names as scripts know them)")
slider:setCapInsetsBarRenderer({ x = 4, y = 3, width = 2, height = 1 })
T.eq(slider:getCapInsetsBarRenderer().x, 4, "the bar's insets")
slider:setScale9Enabled(true)
T.eq(slider:isScale9Enabled(), true, "nine-slice")
slider:setScale9Enabled(false)
slider:setPercent(30)
T.eq(slider:getPercent(), 30, "percent")

-- Dragging the ball reports 0 (percentage changed).
slider:setAnchorPoint({ x = 0, y = 0 })
slider:setPosition(100, 100)
slider:setTouchEnabled(true)
scene:addChild(slider)
kiln_test.step()
local changes = {}
slider:addEventListener(function(sender, kind) changes[#changes + 1] = { sender, kind } end)
kiln_test.touch("began", 1, 150, 640 - 105)
kiln_test.touch("moved", 1, 175, 640 - 105)
kiln_test.touch("ended", 1, 175, 640 - 105)
T.truthy(#changes >= 1, "percentage changes reported")
T.eq((changes[1] or {})[2], 0, "event 0")
T.eq((changes[1] or {})[1], slider, "sender")
T.eq(slider:getPercent(), 75, "the ball follows the touch")
T.raises(function() slider:addEventListener() end,
    T.countManual("'addEventListener' function of Slider", 0, 1))

-- Text fields.
local field = ccui.TextField:create("name", "Arial", 20)
T.eq(tolua.type(field), "ccui.TextField", "create")
T.eq(field:getPlaceHolder(), "name", "placeholder")
T.eq(field:getFontSize(), 20, "font size")
T.eq(tolua.type(ccui.TextField:create()), "ccui.TextField", "empty field")
T.raises(function() ccui.TextField:create("a", "b") end, T.countOverloaded("ccui.TextField:create", 2, 0))
T.raises(function() ccui.TextField:createInstance(1) end, T.countStatic("ccui.TextField:createInstance", 1, 0))
field:setPlaceHolderColor({ r = 255, g = 0, b = 0 })
local pc = field:getPlaceHolderColor()
T.eq(table.concat({ pc.r, pc.g, pc.b, pc.a }, ","), "255,0,0,0", "a table without a reads alpha 0")
T.raises(function() field:setPlaceHolderColor(5) end, T.countInstance("ccui.TextField:setPlaceHolderColor", 1, 1))
field:setMaxLengthEnabled(true)
field:setMaxLength(3)
T.eq(field:isMaxLengthEnabled(), true, "max length on")
T.eq(field:getMaxLength(), 3, "max length")
field:setPasswordEnabled(true)
field:setPasswordStyleText("#")
T.eq(field:isPasswordEnabled(), true, "password on")
T.eq(field:getPasswordStyleText(), "#", "password style")
field:setString("abc")
T.eq(field:getString(), "abc", "string")
T.eq(field:getStringLength(), 3, "length")
T.cases("flags", {
    { "setAttachWithIME", "getAttachWithIME" }, { "setDetachWithIME", "getDetachWithIME" },
    { "setInsertText", "getInsertText" }, { "setDeleteBackward", "getDeleteBackward" },
}, function(row)
    field[row[1]](field, true)
    T.eq(field[row[2]](field), true, row[1])
end)
field:setTouchSize({ width = 30, height = 40 })
T.eq(field:getTouchSize().height, 40, "touch size")
field:setFontName("Arial")
T.eq(field:getFontName(), "Arial", "font name")
T.raises(function() field:setTextAreaSize(1) end, T.invalid("lua_kiln_ui_TextField_setTextAreaSize"))

-- The text field's listener: attaching by a tap reports 0.
local fieldEvents = {}
local entry = ccui.TextField:create("type here", "Arial", 20)
entry:setAnchorPoint({ x = 0, y = 0 })
entry:setPosition(400, 300)
entry:setTouchEnabled(true)
scene:addChild(entry)
entry:addEventListener(function(sender, kind) fieldEvents[#fieldEvents + 1] = kind end)
local size = entry:getContentSize()
kiln_test.touch("began", 2, 400 + size.width / 2, 640 - 300 - size.height / 2)
kiln_test.touch("ended", 2, 400 + size.width / 2, 640 - 300 - size.height / 2)
kiln_test.step()
T.eq(fieldEvents[1], 0, "attached to the input method")
entry:didNotSelectSelf()
kiln_test.step()
T.raises(function() entry:addEventListener() end,
    T.countManual("'addEventListener' function of TextField", 0, 1))

-- Bitmap-font text.
local bm = ccui.TextBMFont:create("aa", fnt)
T.eq(tolua.type(bm), "ccui.TextBMFont", "create")
T.eq(bm:getString(), "aa", "string")
T.eq(bm:getStringLength(), 2, "length")
bm:setString("aaa")
T.eq(bm:getContentSize().width, 15, "three 5-wide cells")
T.eq(tolua.type(ccui.TextBMFont:create()), "ccui.TextBMFont", "empty")
T.raises(function() ccui.TextBMFont:create("a") end, T.countOverloaded("ccui.TextBMFont:create", 1, 0))
local missing = ccui.TextBMFont:create()
missing:setFntFile(dir .. "/none.fnt")
missing:setString("a")
T.eq(missing:getString(), "a", "a missing font file is no crash")
scene:removeAllChildren()
kiln_test.step()
