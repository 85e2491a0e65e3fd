-- Every entry of the "ccui" module, called once with valid arguments on a
-- widget made by its class's create; then every instance entry on a
-- destroyed widget, which must raise a Lua error and touch nothing.

local scene = T.runningScene()
local dir = kiln_test.tmp_dir

-- A 16 x 16 image and a sprite frame "walk_frame" cut from it.
local rt = cc.RenderTexture:create(16, 16)
scene:addChild(rt)
rt:beginWithClear(1, 0, 0, 1)
rt["end"](rt)
kiln_test.step()
local image = rt:newImage()
local png = dir .. "/walk.png"
T.eq(image:saveToFile(png), true, "image saved")
image:release()
local texture = cc.Sprite:create(png):getTexture()
cc.SpriteFrameCache:getInstance():addSpriteFrame(cc.SpriteFrame:createWithTexture(texture, { x = 0, y = 0, width = 16, height = 16 }),
    "walk_frame")

-- A bitmap font of two cells on the same image.
local fnt = dir .. "/walk.fnt"
local file = io.open(fnt, "w")
file:write("common lineHeight=16 base=12 scaleW=16 scaleH=16 pages=1\n", "page id=0 file=\"walk.png\"\n",
    "char id=97 x=0 y=0 width=8 height=16 xoffset=0 yoffset=0 xadvance=8\n",
    "char id=98 x=8 y=0 width=8 height=16 xoffset=0 yoffset=0 xadvance=8\n")
file:close()

local size = { width = 40, height = 30 }
local rect = { x = 1, y = 1, width = 10, height = 10 }
local white = { r = 255, g = 255, b = 255 }
local white4 = { r = 255, g = 255, b = 255, a = 255 }
local point = { x = 0.5, y = 0.5 }
local noop = function() end

-- The receiver of each class's entries: a fresh, initialised object.
local makers = {
    ["ccui.Widget"] = function() return ccui.Widget:create() end,
    ["ccui.Layout"] = function() return ccui.Layout:create() end,
    ["ccui.RelativeBox"] = function() return ccui.RelativeBox:create() end,
    ["ccui.VBox"] = function() return ccui.VBox:create() end,
    ["ccui.HBox"] = function() return ccui.HBox:create() end,
    ["ccui.CheckBox"] = function() return ccui.CheckBox:create(png, png, png, png, png) end,
    ["ccui.TextAtlas"] = function() return ccui.TextAtlas:create("12", png, 8, 16, "0") end,
    ["ccui.TextBMFont"] = function() return ccui.TextBMFont:create("ab", fnt) end,
    ["ccui.LoadingBar"] = function() return ccui.LoadingBar:create(png, 50) end,
    ["ccui.TextField"] = function() return ccui.TextField:create("place", "Arial", 12) end,
    ["ccui.Scale9Sprite"] = function() return ccui.Scale9Sprite:create(png) end,
    ["ccui.RichElement"] = function() return ccui.RichElement:new() end,
    ["ccui.RichElementText"] = function() return ccui.RichElementText:create(1, white, 255, "t", "Arial", 12) end,
    ["ccui.RichElementImage"] = function() return ccui.RichElementImage:create(1, white, 255, png) end,
    ["ccui.RichElementCustomNode"] = function() return ccui.RichElementCustomNode:create(1, white, 255, cc.Node:create()) end,
    ["ccui.RichText"] = function() return ccui.RichText:create() end,
    ["ccui.Slider"] = function()
        local s = ccui.Slider:create()
        s:loadBarTexture(png)
        s:loadSlidBallTextures(png, png, png)
        s:loadProgressBarTexture(png)
        return s
    end,
    ["ccui.ScrollView"] = function() return ccui.ScrollView:create() end,
    ["ccui.ListView"] = function() return ccui.ListView:create() end,
    ["ccui.PageView"] = function()
        local p = ccui.PageView:create()
        p:addPage(ccui.Layout:create())
        return p
    end,
    ["ccui.Button"] = function() return ccui.Button:create(png, png, png) end,
    ["ccui.ImageView"] = function() return ccui.ImageView:create(png) end,
    ["ccui.Text"] = function() return ccui.Text:create("text", "Arial", 12) end,
    ["ccui.LayoutParameter"] = function() return ccui.LayoutParameter:create() end,
    ["ccui.LinearLayoutParameter"] = function() return ccui.LinearLayoutParameter:create() end,
    ["ccui.RelativeLayoutParameter"] = function() return ccui.RelativeLayoutParameter:create() end,
}

local texKind = { png, 0 }
-- Arguments of the entries that take some; every other entry takes none.
local args = {
    ["ccui.Widget"] = {
        setSizePercent = { point }, setFlippedX = { true }, setCallbackName = { "cb" },
        setPropagateTouchEvents = { true }, setPositionPercent = { point }, setSwallowTouches = { false },
        setHighlighted = { true }, setPositionType = { 1 }, addCCSEventListener = { noop },
        ignoreContentAdaptWithSize = { true }, findNextFocusedWidget = { n = 2, 1, nil }, setFocused = { false },
        setActionTag = { 3 }, setTouchEnabled = { true }, setFlippedY = { true }, setEnabled = { true },
        setBrightStyle = { 1 }, setLayoutParameter = { ccui.LinearLayoutParameter:create() },
        setFocusEnabled = { true }, setUnifySizeEnabled = { true }, hitTest = { point },
        updateSizeAndPosition = { size }, addTouchEventListener = { noop }, addClickEventListener = { noop },
        isClippingParentContainsPoint = { point }, setSizeType = { 0 }, setBright = { true },
        setCallbackType = { "Click" }, enableDpadNavigation = { false },
    },
    ["ccui.Layout"] = {
        setBackGroundColorVector = { { x = 0, y = 1 } }, setClippingType = { 1 }, setBackGroundColorType = { 2 },
        setLoopFocus = { true }, setBackGroundImageColor = { white }, setColumnCount = { 2 },
        setBackGroundImageOpacity = { 200 }, setBackGroundImage = texKind, setBackGroundColor = { white, white },
        setClippingEnabled = { true }, setBackGroundColorOpacity = { 100 }, setBackGroundImageCapInsets = { rect },
        setPassFocusToChild = { true }, setBackGroundImageScale9Enabled = { true }, setLayoutType = { 1 },
    },
    ["ccui.HBox"] = { create = { size } },
    ["ccui.VBox"] = { create = { size } },
    ["ccui.RelativeBox"] = { create = { size } },
    ["ccui.CheckBox"] = {
        loadTextureBackGroundSelected = texKind, loadTextureBackGroundDisabled = texKind, setSelected = { true },
        addEventListener = { noop }, loadTextureFrontCross = texKind, loadTextures = { png, png, png, png, png, 0 },
        loadTextureBackGround = texKind, loadTextureFrontCrossDisabled = texKind,
        create = { png, png, png, png, png },
    },
    ["ccui.TextAtlas"] = {
        setString = { "34" }, setProperty = { "56", png, 8, 16, "0" }, create = { "1", png, 8, 16, "0" },
    },
    ["ccui.TextBMFont"] = { setFntFile = { fnt }, setString = { "ba" }, create = { "ab", fnt } },
    ["ccui.LoadingBar"] = {
        setPercent = { 30 }, loadTexture = texKind, setDirection = { 1 }, setScale9Enabled = { true },
        setCapInsets = { rect }, create = { png, 10 },
    },
    ["ccui.TextField"] = {
        setAttachWithIME = { true }, setPasswordStyleText = { "#" }, setFontName = { "Arial" },
        setInsertText = { true }, setString = { "abc" }, setTextVerticalAlignment = { 1 }, addEventListener = { noop },
        setTextAreaSize = { size }, setPasswordEnabled = { true }, setMaxLengthEnabled = { true },
        setDeleteBackward = { true }, setFontSize = { 14 }, setPlaceHolder = { "type" },
        setPlaceHolderColor = { white4 }, setTextHorizontalAlignment = { 1 }, setTextColor = { white4 },
        setDetachWithIME = { true }, setTouchAreaEnabled = { true }, hitTest = { point }, setMaxLength = { 5 },
        setTouchSize = { size }, create = { "p", "Arial", 10 },
    },
    ["ccui.Scale9Sprite"] = {
        updateWithSprite = { cc.Sprite:create(png), rect, false, rect }, setScale9Enabled = { true },
        setFlippedY = { true }, setFlippedX = { true }, resizableSpriteWithCapInsets = { rect },
        setInsetBottom = { 2 }, initWithSpriteFrameName = { "walk_frame" }, setInsetTop = { 2 },
        init = { cc.Sprite:create(png), rect, rect }, setPreferredSize = { size },
        setSpriteFrame = { cc.SpriteFrameCache:getInstance():getSpriteFrame("walk_frame") },
        initWithFile = { png }, setInsetLeft = { 2 },
        initWithSpriteFrame = { cc.SpriteFrameCache:getInstance():getSpriteFrame("walk_frame") },
        setCapInsets = { rect }, setInsetRight = { 2 }, setGLProgramState = { n = 1 },
        create = { png }, createWithSpriteFrameName = { "walk_frame" },
        createWithSpriteFrame = { cc.SpriteFrameCache:getInstance():getSpriteFrame("walk_frame") },
    },
    ["ccui.RichElement"] = { init = { 1, white, 255 } },
    ["ccui.RichElementText"] = {
        init = { 2, white, 255, "u", "Arial", 10 }, create = { 1, white, 255, "t", "Arial", 12 },
    },
    ["ccui.RichElementImage"] = { init = { 2, white, 255, png }, create = { 1, white, 255, png } },
    ["ccui.RichElementCustomNode"] = {
        init = { 2, white, 255, cc.Node:create() }, create = { 1, white, 255, cc.Node:create() },
    },
    ["ccui.RichText"] = {
        insertElement = { ccui.RichElementText:create(1, white, 255, "a", "Arial", 10), 0 }, setGravity = { 1 },
        pushBackElement = { ccui.RichElementText:create(1, white, 255, "b", "Arial", 10) },
        ignoreContentAdaptWithSize = { false }, setAnchorPoint = { point }, setVerticalSpace = { 2 },
        removeElement = { 0 },
    },
    ["ccui.Slider"] = {
        setPercent = { 40 }, loadSlidBallTextureDisabled = texKind, loadSlidBallTextureNormal = texKind,
        loadBarTexture = texKind, loadProgressBarTexture = texKind, loadSlidBallTextures = { png, png, png, 0 },
        setCapInsetProgressBarRebderer = { rect }, setCapInsetsBarRenderer = { rect }, setScale9Enabled = { true },
        setCapInsets = { rect }, addEventListener = { noop }, loadSlidBallTexturePressed = texKind,
    },
    ["ccui.ScrollView"] = {
        scrollToTop = { 0.1, true }, scrollToPercentHorizontal = { 50, 0.1, true },
        scrollToPercentBothDirection = { point, 0.1, false }, setMinScale = { 0.5 }, scrollToBottomLeft = { 0.1, true },
        setDirection = { 3 }, scrollToTopLeft = { 0.1, true }, setInnerContainerSize = { { width = 400, height = 400 } },
        jumpToPercentVertical = { 10 }, addEventListener = { noop }, setInertiaScrollEnabled = { false },
        jumpToPercentHorizontal = { 10 }, setMaxScale = { 2 }, setBounceEnabled = { true },
        scrollToLeft = { 0.1, true }, jumpToPercentBothDirection = { point }, scrollToPercentVertical = { 50, 0.1, true },
        scrollToBottom = { 0.1, true }, scrollToBottomRight = { 0.1, true }, scrollToRight = { 0.1, true },
        setRadioScale = { 2 }, setZoomScale = { 1 }, scrollToTopRight = { 0.1, true },
    },
    ["ccui.ListView"] = {
        setGravity = { 2 }, getIndex = { ccui.Widget:create() }, pushBackCustomItem = { ccui.Widget:create() },
        setColumnCount = { 1 }, setCurSelectedIndex = { 0 }, insertDefaultItem = { 0 }, addEventListener = { noop },
        setItemsMargin = { 3 }, getItem = { 0 }, removeItem = { 0 }, setItemModel = { ccui.Widget:create() },
        insertCustomItem = { ccui.Widget:create(), 0 },
    },
    ["ccui.PageView"] = {
        addWidgetToPage = { ccui.Widget:create(), 0, true }, getPage = { 0 }, removePage = { ccui.Layout:create() },
        addEventListener = { noop }, setUsingCustomScrollThreshold = { true }, setCustomScrollThreshold = { 20 },
        insertPage = { ccui.Layout:create(), 0 }, scrollToPage = { 0 }, removePageAtIndex = { 5 },
        addPage = { ccui.Layout:create() },
    },
    ["ccui.Button"] = {
        setTitleFontSize = { 14 }, setScale9Enabled = { true }, setTitleColor = { white },
        setCapInsetsDisabledRenderer = { rect }, setCapInsets = { rect }, loadTextureDisabled = texKind,
        setTitleText = { "go" }, setCapInsetsNormalRenderer = { rect }, loadTexturePressed = texKind,
        setTitleFontName = { "Arial" }, loadTextures = { png, png, png, 0 }, loadTextureNormal = texKind,
        setCapInsetsPressedRenderer = { rect }, setPressedActionEnabled = { true }, setZoomScale = { 0.2 },
        create = { png, png, png, 0 },
    },
    ["ccui.ImageView"] = {
        loadTexture = texKind, setScale9Enabled = { true }, setTextureRect = { rect }, setCapInsets = { rect },
        setGLProgramState = { n = 1 }, create = texKind,
    },
    ["ccui.Text"] = {
        enableShadow = { white4, { width = 1, height = -1 }, 2 }, setTextVerticalAlignment = { 1 },
        setFontName = { "Arial" }, setTouchScaleChangeEnabled = { true }, setString = { "x" },
        setTextAreaSize = { size }, enableOutline = { white4, 2 }, setFontSize = { 16 }, setTextColor = { white4 },
        enableGlow = { white4 }, setTextHorizontalAlignment = { 1 }, create = { "t", "Arial", 12 },
    },
    ["ccui.Helper"] = {
        getSubStringOfUTF8String = { "abcdef", 1, 3 }, changeLayoutSystemActiveState = { true },
        seekActionWidgetByActionTag = { ccui.Widget:create(), 1 }, seekWidgetByName = { ccui.Widget:create(), "n" },
        seekWidgetByTag = { ccui.Widget:create(), 1 }, doLayout = { ccui.Layout:create() },
    },
    ["ccui.LayoutParameter"] = { copyProperties = { ccui.LayoutParameter:create() } },
    ["ccui.LinearLayoutParameter"] = { setGravity = { 2 } },
    ["ccui.RelativeLayoutParameter"] = {
        setAlign = { 3 }, setRelativeToWidgetName = { "a" }, setRelativeName = { "b" },
    },
}
-- Entries whose receiver is the class table.
local statics = {
    new = true, create = true, createInstance = true, enableDpadNavigation = true,
    createWithSpriteFrameName = true, createWithSpriteFrame = true,
}

local manifest = kiln_test.manifest("ui")
T.truthy(manifest and #manifest > 0, "the ui manifest")
local classes, entries = 0, 0
local instanceEntries = {}
for _, item in ipairs(manifest or {}) do
    local luaType, name = item[1], item[2]
    local className = luaType:match("^ccui%.(.+)$")
    local class = ccui[className]
    if name == "" then
        classes = classes + 1
    else
        entries = entries + 1
        local list = (args[luaType] or {})[name] or {}
        local receiver
        if statics[name] or luaType == "ccui.Helper" then
            receiver = class
        else
            receiver = makers[luaType]()
            scene:addChild(receiver.addChild and receiver or cc.Node:create())
            instanceEntries[#instanceEntries + 1] = { luaType, name }
        end
        local n = list.n or #list
        local ok, err = pcall(class[name], receiver, unpack(list, 1, n))
        T.checks = T.checks + 1
        if not ok then
            T.fail(luaType .. ":" .. name .. " raised " .. tostring(err))
        end
    end
end
-- The edit box is registered by hand with the extension controls.
T.eq(classes, 27, "classes the generated module registers")
T.eq(entries, 463 - 28, "entries the generated module registers")
kiln_test.step()
scene:removeAllChildren()
kiln_test.step()

-- Destroyed objects: the userdata outlives its widget, and every instance
-- entry raises a Lua error for it.
local dead = {}
for luaType, make in pairs(makers) do
    dead[luaType] = make()
end
kiln_test.step() -- drains the autorelease pool: nothing retains them
for _, pair in ipairs(instanceEntries) do
    local luaType, name = pair[1], pair[2]
    local class = ccui[luaType:match("^ccui%.(.+)$")]
    local list = (args[luaType] or {})[name] or {}
    local n = list.n or #list
    local ok, err = pcall(class[name], dead[luaType], unpack(list, 1, n))
    T.checks = T.checks + 1
    if ok then
        T.fail(luaType .. ":" .. name .. " on a destroyed object raised nothing")
    elseif not tostring(err):find("invalid 'self'", 1, true) and not tostring(err):find("wrong number", 1, true) then
        T.fail(luaType .. ":" .. name .. " on a destroyed object: " .. tostring(err))
    end
end
