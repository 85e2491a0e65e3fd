-- Every entry of the extension module called once with valid arguments, on
-- an object of its own class (statics and constructors on the class): each
-- runs without a Lua error. The rows follow the module's descriptions.

local scene = T.runningScene()
local dir = kiln_test.tmp_dir
cc.FileUtils:getInstance():addSearchPath(kiln_test.resources_dir)
-- The first colour picker loads the pickers' sprite frames.
T.truthy(cc.ControlColourPicker:create() ~= nil, "the picker sheet loads")

local rt = cc.RenderTexture:create(16, 16)
scene:addChild(rt)
rt:beginWithClear(1, 1, 1, 1)
rt["end"](rt)
kiln_test.step()
local image = rt:newImage()
T.eq(image:saveToFile(dir .. "/walk.png"), true, "image saved")
image:release()
rt:removeFromParent()

-- Argument makers.
local A = {}
A.file = dir .. "/walk.png"
A.touch = cc.Touch:new()
A.touch:setTouchInfo(1, 5, 5)
A.event = cc.EventCustom:new("walk")
function A.node() return cc.Node:create() end
function A.sprite() return cc.Sprite:create(A.file) end
function A.frame() return cc.SpriteFrame:create(A.file, { x = 0, y = 0, width = 16, height = 16 }) end
-- Progress timers have no script constructor: a fresh potentiometer lends its own.
function A.timer()
    local timer = cc.ControlPotentiometer:create(A.file, A.file, A.file):getProgressTimer()
    timer:removeFromParent()
    return timer
end
function A.label() return cc.Label:createWithSystemFont("w", "Arial", 12) end
function A.scrollView() return cc.ScrollView:create({ width = 10, height = 10 }) end
function A.huePicker() return cc.ControlHuePicker:create(A.node(), { x = 0, y = 0 }) end
function A.sbPicker() return cc.ControlSaturationBrightnessPicker:create(A.node(), { x = 0, y = 0 }) end

-- One live object per class, in the running scene.
local makers = {
    ["cc.Control"] = function() return cc.Control:create() end,
    ["cc.ControlButton"] = function() return cc.ControlButton:create("w", "Arial", 12) end,
    ["cc.ControlHuePicker"] = A.huePicker,
    ["cc.ControlSaturationBrightnessPicker"] = A.sbPicker,
    ["cc.ControlColourPicker"] = function() return cc.ControlColourPicker:create() end,
    ["cc.ControlPotentiometer"] = function() return cc.ControlPotentiometer:create(A.file, A.file, A.file) end,
    ["cc.ControlSlider"] = function() return cc.ControlSlider:create(A.file, A.file, A.file) end,
    ["cc.ControlStepper"] = function() return cc.ControlStepper:create(A.sprite(), A.sprite()) end,
    ["cc.ControlSwitch"] = function() return cc.ControlSwitch:create(A.sprite(), A.sprite(), A.sprite(), A.sprite()) end,
    ["cc.ScrollView"] = A.scrollView,
    ["cc.TableViewCell"] = function() return cc.TableViewCell:create() end,
    ["cc.TableView"] = function() return cc.TableView:create({ width = 10, height = 10 }) end,
}

local rows = {
  ["cc.Control"] = {
    { "m", "setEnabled", function() return true end },
    { "m", "onTouchMoved", function() return A.touch, A.event end },
    { "m", "getState", function() return  end },
    { "m", "onTouchEnded", function() return A.touch, A.event end },
    { "m", "sendActionsForControlEvents", function() return 1 end },
    { "m", "setSelected", function() return true end },
    { "m", "isEnabled", function() return  end },
    { "m", "onTouchCancelled", function() return A.touch, A.event end },
    { "m", "needsLayout", function() return  end },
    { "m", "onTouchBegan", function() return A.touch, A.event end },
    { "m", "hasVisibleParents", function() return  end },
    { "m", "isSelected", function() return  end },
    { "m", "isTouchInside", function() return A.touch end },
    { "m", "setHighlighted", function() return true end },
    { "m", "getTouchLocation", function() return A.touch end },
    { "m", "isHighlighted", function() return  end },
    { "s", "create", function() return  end },
  },
  ["cc.ControlButton"] = {
    { "m", "isPushed", function() return  end },
    { "m", "setSelected", function() return true end },
    { "m", "setTitleLabelForState", function() return A.node(), 1 end },
    { "m", "setAdjustBackgroundImage", function() return true end },
    { "m", "setHighlighted", function() return true end },
    { "m", "setZoomOnTouchDown", function() return true end },
    { "m", "setTitleForState", function() return "x", 1 end },
    { "m", "setLabelAnchorPoint", function() return { x = 1, y = 1 } end },
    { "m", "getLabelAnchorPoint", function() return  end },
    { "m", "getTitleTTFSizeForState", function() return 1 end },
    { "m", "setTitleTTFForState", function() return "x", 1 end },
    { "m", "setTitleTTFSizeForState", function() return 1, 1 end },
    { "m", "setTitleLabel", function() return A.node() end },
    { "m", "setPreferredSize", function() return { width = 10, height = 10 } end },
    { "m", "getCurrentTitleColor", function() return  end },
    { "m", "setEnabled", function() return true end },
    { "m", "getBackgroundSpriteForState", function() return 1 end },
    { "m", "getHorizontalOrigin", function() return  end },
    { "m", "needsLayout", function() return  end },
    { "m", "getCurrentTitle", function() return  end },
    { "m", "getScaleRatio", function() return  end },
    { "m", "getTitleTTFForState", function() return 1 end },
    { "m", "getBackgroundSprite", function() return  end },
    { "m", "getTitleColorForState", function() return 1 end },
    { "m", "setTitleColorForState", function() return { r = 1, g = 2, b = 3 }, 1 end },
    { "m", "doesAdjustBackgroundImage", function() return  end },
    { "m", "setBackgroundSpriteFrameForState", function() return A.frame(), 1 end },
    { "m", "setBackgroundSpriteForState", function() return nil, 1 end },
    { "m", "setScaleRatio", function() return 1 end },
    { "m", "setBackgroundSprite", function() return nil end },
    { "m", "getTitleLabel", function() return  end },
    { "m", "getPreferredSize", function() return  end },
    { "m", "getVerticalMargin", function() return  end },
    { "m", "getTitleLabelForState", function() return 1 end },
    { "m", "setMargins", function() return 1, 1 end },
    { "m", "setTitleBMFontForState", function() return "x", 1 end },
    { "m", "getTitleBMFontForState", function() return 1 end },
    { "m", "getZoomOnTouchDown", function() return  end },
    { "m", "getTitleForState", function() return 1 end },
    { "s", "create", function() return  end },
  },
  ["cc.ControlHuePicker"] = {
    { "new", "new", function() return  end },
    { "m", "setEnabled", function() return true end },
    { "m", "initWithTargetAndPos", function() return A.node(), { x = 1, y = 1 } end },
    { "m", "setHue", function() return 1 end },
    { "m", "getStartPos", function() return  end },
    { "m", "getHue", function() return  end },
    { "m", "getSlider", function() return  end },
    { "m", "setBackground", function() return A.sprite() end },
    { "m", "setHuePercentage", function() return 1 end },
    { "m", "getBackground", function() return  end },
    { "m", "getHuePercentage", function() return  end },
    { "m", "setSlider", function() return A.sprite() end },
    { "s", "create", function() return A.node(), { x = 1, y = 1 } end },
  },
  ["cc.ControlSaturationBrightnessPicker"] = {
    { "new", "new", function() return  end },
    { "m", "getShadow", function() return  end },
    { "m", "initWithTargetAndPos", function() return A.node(), { x = 1, y = 1 } end },
    { "m", "getStartPos", function() return  end },
    { "m", "getOverlay", function() return  end },
    { "m", "setEnabled", function() return true end },
    { "m", "getSlider", function() return  end },
    { "m", "getBackground", function() return  end },
    { "m", "getSaturation", function() return  end },
    { "m", "getBrightness", function() return  end },
    { "s", "create", function() return A.node(), { x = 1, y = 1 } end },
  },
  ["cc.ControlColourPicker"] = {
    { "new", "new", function() return  end },
    { "m", "setEnabled", function() return true end },
    { "m", "getHuePicker", function() return  end },
    { "m", "setColor", function() return { r = 1, g = 2, b = 3 } end },
    { "m", "hueSliderValueChanged", function() return A.huePicker(), 1 end },
    { "m", "getcolourPicker", function() return  end },
    { "m", "setBackground", function() return A.sprite() end },
    { "m", "init", function() return  end },
    { "m", "setcolourPicker", function() return A.sbPicker() end },
    { "m", "colourSliderValueChanged", function() return A.sbPicker(), 1 end },
    { "m", "setHuePicker", function() return A.huePicker() end },
    { "m", "getBackground", function() return  end },
    { "s", "create", function() return  end },
  },
  ["cc.ControlPotentiometer"] = {
    { "new", "new", function() return  end },
    { "m", "setPreviousLocation", function() return { x = 1, y = 1 } end },
    { "m", "setValue", function() return 1 end },
    { "m", "getProgressTimer", function() return  end },
    { "m", "getMaximumValue", function() return  end },
    { "m", "angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint", function() return { x = 1, y = 1 }, { x = 1, y = 1 }, { x = 1, y = 1 }, { x = 1, y = 1 } end },
    { "m", "potentiometerBegan", function() return { x = 1, y = 1 } end },
    { "m", "setMaximumValue", function() return 1 end },
    { "m", "getMinimumValue", function() return  end },
    { "m", "setThumbSprite", function() return A.sprite() end },
    { "m", "getValue", function() return  end },
    { "m", "distanceBetweenPointAndPoint", function() return { x = 1, y = 1 }, { x = 1, y = 1 } end },
    { "m", "potentiometerEnded", function() return { x = 1, y = 1 } end },
    { "m", "getPreviousLocation", function() return  end },
    { "m", "setProgressTimer", function() return A.timer() end },
    { "m", "setMinimumValue", function() return 1 end },
    { "m", "getThumbSprite", function() return  end },
    { "m", "initWithTrackSprite_ProgressTimer_ThumbSprite", function() return A.sprite(), A.timer(), A.sprite() end },
    { "m", "potentiometerMoved", function() return { x = 1, y = 1 } end },
    { "s", "create", function() return A.file, A.file, A.file end },
  },
  ["cc.ControlSlider"] = {
    { "new", "new", function() return  end },
    { "m", "getSelectedThumbSprite", function() return  end },
    { "m", "locationFromTouch", function() return A.touch end },
    { "m", "setSelectedThumbSprite", function() return A.sprite() end },
    { "m", "setProgressSprite", function() return A.sprite() end },
    { "m", "getMaximumAllowedValue", function() return  end },
    { "m", "getMinimumAllowedValue", function() return  end },
    { "m", "getMinimumValue", function() return  end },
    { "m", "setThumbSprite", function() return A.sprite() end },
    { "m", "setMinimumValue", function() return 1 end },
    { "m", "setMinimumAllowedValue", function() return 1 end },
    { "m", "setEnabled", function() return true end },
    { "m", "setValue", function() return 1 end },
    { "m", "setMaximumValue", function() return 1 end },
    { "m", "needsLayout", function() return  end },
    { "m", "getBackgroundSprite", function() return  end },
    { "m", "initWithSprites", function() return A.sprite(), A.sprite(), A.sprite() end },
    { "m", "getMaximumValue", function() return  end },
    { "m", "isTouchInside", function() return A.touch end },
    { "m", "getValue", function() return  end },
    { "m", "getThumbSprite", function() return  end },
    { "m", "getProgressSprite", function() return  end },
    { "m", "setBackgroundSprite", function() return A.sprite() end },
    { "m", "setMaximumAllowedValue", function() return 1 end },
    { "s", "create", function() return A.sprite(), A.sprite(), A.sprite() end },
  },
  ["cc.ControlStepper"] = {
    { "new", "new", function() return  end },
    { "m", "setMinusSprite", function() return A.sprite() end },
    { "m", "getMinusLabel", function() return  end },
    { "m", "setWraps", function() return true end },
    { "m", "isContinuous", function() return  end },
    { "m", "getMinusSprite", function() return  end },
    { "m", "updateLayoutUsingTouchLocation", function() return { x = 1, y = 1 } end },
    { "m", "setValueWithSendingEvent", function() return 1, true end },
    { "m", "getPlusLabel", function() return  end },
    { "m", "stopAutorepeat", function() return  end },
    { "m", "setMinimumValue", function() return 1 end },
    { "m", "getPlusSprite", function() return  end },
    { "m", "setPlusSprite", function() return A.sprite() end },
    { "m", "setMinusLabel", function() return A.label() end },
    { "m", "setValue", function() return 1 end },
    { "m", "setStepValue", function() return 1 end },
    { "m", "setMaximumValue", function() return 1 end },
    { "m", "update", function() return 1 end },
    { "m", "startAutorepeat", function() return  end },
    { "m", "initWithMinusSpriteAndPlusSprite", function() return A.sprite(), A.sprite() end },
    { "m", "getValue", function() return  end },
    { "m", "setPlusLabel", function() return A.label() end },
    { "s", "create", function() return A.sprite(), A.sprite() end },
  },
  ["cc.ControlSwitch"] = {
    { "new", "new", function() return  end },
    { "m", "setEnabled", function() return true end },
    { "m", "setOn", function() return true end },
    { "m", "isOn", function() return  end },
    { "m", "initWithMaskSprite", function() return A.sprite(), A.sprite(), A.sprite(), A.sprite() end },
    { "m", "hasMoved", function() return  end },
    { "m", "locationFromTouch", function() return A.touch end },
    { "s", "create", function() return A.sprite(), A.sprite(), A.sprite(), A.sprite(), A.label(), A.label() end },
  },
  ["cc.ScrollView"] = {
    { "new", "new", function() return  end },
    { "m", "isClippingToBounds", function() return  end },
    { "m", "setContainer", function() return A.node() end },
    { "m", "onTouchEnded", function() return A.touch, A.event end },
    { "m", "setContentOffsetInDuration", function() return { x = 1, y = 1 }, 1 end },
    { "m", "setZoomScaleInDuration", function() return 1, 1 end },
    { "m", "updateTweenAction", function() return 1, "x" end },
    { "m", "setMaxScale", function() return 1 end },
    { "m", "hasVisibleParents", function() return  end },
    { "m", "getDirection", function() return  end },
    { "m", "getContainer", function() return  end },
    { "m", "setMinScale", function() return 1 end },
    { "m", "getZoomScale", function() return  end },
    { "m", "updateInset", function() return  end },
    { "m", "initWithViewSize", function() return { width = 10, height = 10 } end },
    { "m", "pause", function() return A.node() end },
    { "m", "setDirection", function() return 1 end },
    { "m", "init", function() return  end },
    { "m", "setContentOffset", function() return { x = 1, y = 1 } end },
    { "m", "isDragging", function() return  end },
    { "m", "isTouchEnabled", function() return  end },
    { "m", "isBounceable", function() return  end },
    { "m", "setTouchEnabled", function() return true end },
    { "m", "onTouchMoved", function() return A.touch, A.event end },
    { "m", "getContentOffset", function() return  end },
    { "m", "resume", function() return A.node() end },
    { "m", "setClippingToBounds", function() return true end },
    { "m", "setViewSize", function() return { width = 10, height = 10 } end },
    { "m", "onTouchCancelled", function() return A.touch, A.event end },
    { "m", "getViewSize", function() return  end },
    { "m", "maxContainerOffset", function() return  end },
    { "m", "setBounceable", function() return true end },
    { "m", "onTouchBegan", function() return A.touch, A.event end },
    { "m", "isTouchMoved", function() return  end },
    { "m", "isNodeVisible", function() return A.node() end },
    { "m", "minContainerOffset", function() return  end },
    { "m", "setZoomScale", function() return 1 end },
    { "s", "create", function() return { width = 10, height = 10 } end },
  },
  ["cc.TableViewCell"] = {
    { "new", "new", function() return  end },
    { "m", "reset", function() return  end },
    { "m", "getIdx", function() return  end },
    { "m", "setIdx", function() return 0 end },
    { "s", "create", function() return  end },
  },
  ["cc.TableView"] = {
    { "new", "new", function() return  end },
    { "m", "updateCellAtIndex", function() return 0 end },
    { "m", "setVerticalFillOrder", function() return 1 end },
    { "m", "_updateContentSize", function() return  end },
    { "m", "getVerticalFillOrder", function() return  end },
    { "m", "removeCellAtIndex", function() return 0 end },
    { "m", "initWithViewSize", function() return { width = 10, height = 10 } end },
    { "m", "scrollViewDidScroll", function() return A.scrollView() end },
    { "m", "reloadData", function() return  end },
    { "m", "scrollViewDidZoom", function() return A.scrollView() end },
    { "m", "insertCellAtIndex", function() return 0 end },
    { "m", "cellAtIndex", function() return 0 end },
    { "m", "dequeueCell", function() return  end },
  },
}

local walked = 0
for luaType, entries in pairs(rows) do
    local object = makers[luaType]()
    T.truthy(object ~= nil, luaType .. " made")
    scene:addChild(object)
    local class = cc[luaType:match("%.(.+)$")]
    for _, row in ipairs(entries) do
        local kind, name, args = row[1], row[2], row[3]
        local target = (kind == "m") and object or class
        local ok, err = pcall(function() return rawget(class, name)(target, args()) end)
        T.truthy(ok, luaType .. ":" .. name .. " runs: " .. tostring(err))
        walked = walked + 1
    end
    object:removeFromParent()
end
T.eq(walked, 226, "every entry of the module walked")
-- The manifest lists exactly these entries.
local listed = 0
for _, item in ipairs(kiln_test.manifest("extension")) do
    if item[2] ~= "" then
        listed = listed + 1
        local found = false
        for _, row in ipairs(rows[item[1]] or {}) do
            if row[2] == item[2] then found = true end
        end
        T.truthy(found, "walked " .. item[1] .. ":" .. item[2])
    end
end
T.eq(listed, 226, "the manifest's entries")
