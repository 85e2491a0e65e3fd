-- Buttons, check boxes and image views from scripts: creates and their
-- default arguments, texture kinds, the error texts, and the check box's
-- event listener fired by injected touches.

local scene = T.runningScene()
local dir = kiln_test.tmp_dir

local function saveImage(name, w, h)
    local rt = cc.RenderTexture:create(w, h)
    scene:addChild(rt)
    rt:beginWithClear(0, 0, 1, 1)
    rt["end"](rt)
    kiln_test.step()
    local image = rt:newImage()
    local path = dir .. "/" .. name
    T.eq(image:saveToFile(path), true, name .. " saved")
    image:release()
    return path
end
local normal = saveImage("btn_normal.png", 20, 10)
local pressed = saveImage("btn_pressed.png", 22, 12)
local frameTexture = cc.Sprite:create(normal):getTexture()
cc.SpriteFrameCache:getInstance():addSpriteFrame(
    cc.SpriteFrame:createWithTexture(frameTexture, { x = 0, y = 0, width = 6, height = 6 }), "img_frame")

-- Button creates.
T.cases("button creates", {
    { name = "empty", {}, 0 },
    { name = "normal only", { normal }, 20 },
    { name = "normal and pressed", { normal, pressed }, 20 },
    { name = "three images", { normal, pressed, "" }, 20 },
    { name = "a frame", { "img_frame", "", "", 1 }, 6 },
}, function(row)
    local b = ccui.Button:create(unpack(row[1]))
    T.eq(tolua.type(b), "ccui.Button", row.name)
    T.eq(b:getContentSize().width, row[2], row.name .. " size")
end)
T.raises(function() ccui.Button:create(normal, {}) end, T.countOverloaded("ccui.Button:create", 2, 0))
T.raises(function() ccui.Button:create(1, 2, 3, 4, 5) end, T.countOverloaded("ccui.Button:create", 5, 0))
T.eq(tolua.type(ccui.Button:createInstance()), "ccui.Button", "createInstance")
T.eq(ccui.Button:new():getTitleRenderer(), nil, "a button made by new has no title")

local button = ccui.Button:create(normal)
button:loadTextures(normal, pressed)
T.raises(function() button:loadTextures(normal) end, T.countInstance("ccui.Button:loadTextures", 1, 2))
T.raises(function() button:loadTextureNormal(normal, nil) end, T.invalid("lua_kiln_ui_Button_loadTextureNormal"))
T.raises(function() button:loadTexturePressed() end, T.countInstance("ccui.Button:loadTexturePressed", 0, 1))
button:setTitleText(12)
T.eq(button:getTitleText(), "12", "a number as the title")
T.eq(tolua.type(button:getTitleRenderer()), "cc.Label", "the title label")
button:setTitleColor({ r = 10, g = 20, b = 30 })
T.eq(button:getTitleColor().g, 20, "title colour")
button:setTitleFontSize(18)
T.eq(button:getTitleFontSize(), 18, "title font size")
button:setTitleFontName("Arial")
T.eq(button:getTitleFontName(), "Arial", "title font name")
button:setZoomScale(0.25)
T.eq(button:getZoomScale(), 0.25, "zoom scale")
button:setScale9Enabled(true)
T.eq(button:isScale9Enabled(), true, "nine-slice")
button:setCapInsetsNormalRenderer({ x = 1, y = 1, width = 2, height = 2 })
T.eq(button:getCapInsetsNormalRenderer().width, 2, "normal insets")
T.raises(function() button:setCapInsets(5) end, T.invalid("lua_kiln_ui_Button_setCapInsets"))
-- The button's own override runs through the widget entry.
button:ignoreContentAdaptWithSize(false)
button:setContentSize({ width = 50, height = 40 })
T.eq(button:isIgnoreContentAdaptWithSize(), false, "override ran")
T.eq(button:getVirtualRendererSize().width, 20, "renderer keeps the texture size")

-- Check boxes.
T.raises(function() ccui.CheckBox:create(normal, normal, normal, normal) end,
    T.countOverloaded("ccui.CheckBox:create", 4, 0))
local box = ccui.CheckBox:create(normal, pressed, normal, normal, normal)
T.eq(tolua.type(box), "ccui.CheckBox", "five images")
T.eq(box:getContentSize().width, 20, "sized by the background")
T.eq(tolua.type(ccui.CheckBox:create()), "ccui.CheckBox", "empty check box")
T.eq(tolua.type(ccui.CheckBox:createInstance()), "ccui.CheckBox", "createInstance")
T.raises(function() box:loadTextures(normal, normal, normal, normal) end,
    T.countInstance("ccui.CheckBox:loadTextures", 4, 5))
box:setSelected(true)
T.eq(box:isSelected(), true, "selected")

-- The check box's listener: touches toggle it and report 0 selected, 1 unselected.
box:setSelected(false)
box:setAnchorPoint({ x = 0, y = 0 })
box:setPosition(100, 100)
box:setTouchEnabled(true)
scene:addChild(box)
local got, gotSecond = {}, {}
box:addEventListener(function(sender, kind) got[#got + 1] = { sender, kind } end)
local function tap(id)
    kiln_test.touch("began", id, 105, 640 - 105)
    kiln_test.touch("ended", id, 105, 640 - 105)
end
tap(1)
T.eq(box:isSelected(), true, "a tap selects")
T.eq((got[1] or {})[2], 0, "selected event")
T.eq((got[1] or {})[1], box, "sender")
tap(2)
T.eq((got[2] or {})[2], 1, "unselected event")
-- A second listener replaces the callback; both functions stay until the box goes.
local firstFn = got
box:addEventListener(function(sender, kind) gotSecond[#gotSecond + 1] = kind end)
tap(3)
T.eq(#firstFn, 2, "the first function is no longer called")
T.eq(gotSecond[1], 0, "the second function is")
-- Kinds a script stores through the registry: any int, negative ones and
-- the last ones included; listeners added after one of the last kinds still
-- get kinds of their own and are called.
local mgr = ScriptHandlerMgr:getInstance()
mgr:registerScriptHandler(box, function() end, -1)
mgr:unregisterScriptHandler(box, -1)
mgr:registerScriptHandler(box, function() end, -2147483648)
mgr:registerScriptHandler(box, function() end, 2147483646)
local gotThird = {}
box:addEventListener(function() end)
box:addEventListener(function(sender, kind) gotThird[#gotThird + 1] = kind end)
tap(4)
T.eq(gotThird[1], 1, "the listener added after the last kinds")
T.raises(function() mgr:registerScriptHandler(box, function() end, 2147483648) end,
    "bad argument #3 to 'registerScriptHandler' (handler kind out of range)")
-- An event listener given before a touch listener still hears its events.
local both = ccui.CheckBox:create(normal, pressed, normal, normal, normal)
both:setAnchorPoint({ x = 0, y = 0 })
both:setPosition(300, 300)
both:setTouchEnabled(true)
scene:addChild(both)
local heard, touched = {}, 0
both:addEventListener(function(sender, kind) heard[#heard + 1] = kind end)
both:addTouchEventListener(function() touched = touched + 1 end)
kiln_test.touch("began", 9, 305, 640 - 305)
kiln_test.touch("ended", 9, 305, 640 - 305)
T.eq(touched, 2, "touch listener: began and ended")
T.eq(heard[1], 0, "the event listener still hears the selection")
T.raises(function() box:addEventListener() end,
    T.countManual("'addEventListener' function of CheckBox", 0, 1))

-- Image views.
local view = ccui.ImageView:create(normal)
T.eq(view:getContentSize().width, 20, "from a file")
T.eq(ccui.ImageView:create("img_frame", 1):getContentSize().width, 6, "from a frame")
T.eq(tolua.type(ccui.ImageView:create()), "ccui.ImageView", "empty image view")
T.raises(function() ccui.ImageView:create(normal, "x") end, T.countOverloaded("ccui.ImageView:create", 2, 0))
view:loadTexture(nil)
T.raises(function() view:loadTexture() end, T.countInstance("ccui.ImageView:loadTexture", 0, 1))
view:setCapInsets({ x = 1, y = 2, width = 3, height = 4 })
T.eq(view:getCapInsets().y, 2, "cap insets")
view:setScale9Enabled(true)
T.eq(view:isScale9Enabled(), true, "nine-slice")
local state = cc.Sprite:create(normal):getGLProgramState()
view:setGLProgramState(state)
T.raises(function() view:setGLProgramState(3) end, T.invalid("lua_kiln_ui_ImageView_setGLProgramState"))
-- A missing image is a failure, not a crash.
local missing = ccui.ImageView:create(dir .. "/none.png")
T.truthy(missing == nil or missing:getContentSize().width == 0, "a missing image gives no size")

scene:removeAllChildren()
kiln_test.step()
