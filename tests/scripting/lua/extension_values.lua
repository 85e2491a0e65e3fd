-- The value controls of the extension module: pickers, potentiometer,
-- slider, stepper and switch from sprites and image files written here; the
-- overloads by count, single and double precision, constructors and the
-- error texts.

local scene = T.runningScene()
local dir = kiln_test.tmp_dir

-- Image files for the file-name signatures, drawn and saved here.
local function writeImage(name, w, h)
    local rt = cc.RenderTexture:create(w, h)
    scene:addChild(rt)
    rt:beginWithClear(0.5, 0.25, 1, 1)
    rt["end"](rt)
    kiln_test.step()
    local image = rt:newImage()
    T.eq(image:saveToFile(dir .. "/" .. name), true, name .. " saved")
    image:release()
    rt:removeFromParent()
    return dir .. "/" .. name
end
local track = writeImage("ext_track.png", 100, 20)
local progress = writeImage("ext_progress.png", 100, 20)
local thumb = writeImage("ext_thumb.png", 20, 20)
local function sprite() return cc.Sprite:create(thumb) end

---------------------------------------------------------------------------
-- Constructors: "new" makes the object under its own type; arguments raise.
T.cases("new", {
    "ControlHuePicker", "ControlSaturationBrightnessPicker", "ControlColourPicker", "ControlPotentiometer",
    "ControlSlider", "ControlStepper", "ControlSwitch",
}, function(name)
    T.eq(tolua.type(cc[name]:new()), "cc." .. name, name .. ".new")
    T.raises(function() cc[name]:new(1) end, T.countInstance("cc." .. name .. ":" .. name, 1, 0), name .. ".new(1)")
end)

---------------------------------------------------------------------------
-- cc.ControlSlider.
local s1 = cc.ControlSlider:create(sprite(), sprite(), sprite())
T.eq(tolua.type(s1), "cc.ControlSlider", "three sprites")
local s2 = cc.ControlSlider:create(track, progress, thumb)
T.eq(tolua.type(s2), "cc.ControlSlider", "three file names")
local s3 = cc.ControlSlider:create(track, progress, thumb, thumb)
T.eq(tolua.type(s3), "cc.ControlSlider", "four file names")
local s4 = cc.ControlSlider:create(sprite(), sprite(), sprite(), sprite())
T.eq(tolua.type(s4), "cc.ControlSlider", "four sprites")
T.raises(function() cc.ControlSlider:create(sprite(), "a", "b") end,
    T.countOverloaded("cc.ControlSlider:create", 3, 4), "one sprite and two strings")
T.raises(function() cc.ControlSlider:create(1, 2, 3, 4, 5) end,
    T.countOverloaded("cc.ControlSlider:create", 5, 4), "five arguments")

s2:setMinimumValue(0)
s2:setMaximumValue(1)
s2:setValue(0.1)
T.eq(s2:getValue(), 0.10000000149011612, "single precision both ways")
s2:setMinimumValue(0.5)
T.truthy(s2:getMinimumAllowedValue() >= 0.5, "the allowed minimum follows the minimum")
T.truthy(s2:getValue() >= 0.5, "the value follows the new minimum")
s2:setMaximumAllowedValue(0.75)
T.eq(s2:getMaximumAllowedValue(), 0.75, "allowed maximum")
T.eq(tolua.type(s2:getThumbSprite()), "cc.Sprite", "thumb sprite")
T.eq(tolua.type(s2:getProgressSprite()), "cc.Sprite", "progress sprite")
T.eq(tolua.type(s2:getBackgroundSprite()), "cc.Sprite", "background sprite")
T.eq(tolua.type(s3:getSelectedThumbSprite()), "cc.Sprite", "selected thumb")
local fresh = cc.ControlSlider:new()
T.eq(fresh:initWithSprites(sprite(), sprite(), sprite()), true, "initWithSprites with three")
T.eq(cc.ControlSlider:new():initWithSprites(sprite(), sprite(), sprite(), sprite()), true, "initWithSprites with four")
T.raises(function() fresh:initWithSprites(sprite()) end,
    T.countInstance("cc.ControlSlider:initWithSprites", 1, 3), "initWithSprites with one")
T.raises(function() fresh:setValue("x") end, T.invalid("lua_kiln_extension_ControlSlider_setValue"), "setValue text")

---------------------------------------------------------------------------
-- cc.ControlStepper: doubles both ways.
local stepper = cc.ControlStepper:create(sprite(), sprite())
T.eq(tolua.type(stepper), "cc.ControlStepper", "stepper")
stepper:setMinimumValue(0)
stepper:setMaximumValue(10)
stepper:setStepValue(0.1)
stepper:setValue(0.1)
T.eq(stepper:getValue(), 0.1, "double precision")
stepper:setWraps(true)
stepper:setValueWithSendingEvent(3.25, false)
T.eq(stepper:getValue(), 3.25, "setValueWithSendingEvent")
T.eq(stepper:isContinuous(), true, "continuous by default")
T.eq(tolua.type(stepper:getMinusLabel()), "cc.Label", "minus label")
T.eq(tolua.type(stepper:getPlusSprite()), "cc.Sprite", "plus sprite")
T.raises(function() stepper:update() end, T.countInstance("cc.ControlStepper:update", 0, 1),
    "the stepper's own update")
T.raises(function() cc.ControlStepper:create(sprite()) end, T.countStatic("cc.ControlStepper:create", 1, 2),
    "stepper create count")

-- Repeating from a held plus button, with a fixed step; a cancelled touch stops it.
scene:addChild(stepper)
stepper:setPosition(480, 320)
stepper:setValue(0)
stepper:setStepValue(1)
stepper:registerControlEventHandler(function() end, 256)
kiln_test.step()
local plus = stepper:getPlusSprite()
local p = stepper:convertToWorldSpace({ x = plus:getPositionX(), y = plus:getPositionY() })
kiln_test.touch("began", 7, p.x, 640 - p.y)
T.eq(stepper:getValue(), 0, "touch down only marks the plus part")
for _ = 1, 60 do
    kiln_test.step(1 / 60)
end
local held = stepper:getValue()
T.truthy(held >= 2, "held plus repeats")
kiln_test.touch("cancelled", 7, p.x, 640 - p.y)
for _ = 1, 60 do
    kiln_test.step(1 / 60)
end
T.eq(stepper:getValue(), held, "a cancelled touch stops the repeat")
stepper:removeFromParent()

---------------------------------------------------------------------------
-- cc.ControlSwitch.
local mask, on, off, knob = sprite(), sprite(), sprite(), sprite()
local switch = cc.ControlSwitch:create(mask, on, off, knob)
T.eq(tolua.type(switch), "cc.ControlSwitch", "switch from four sprites")
local labelled = cc.ControlSwitch:create(sprite(), sprite(), sprite(), sprite(),
    cc.Label:createWithSystemFont("on", "Arial", 12), cc.Label:createWithSystemFont("off", "Arial", 12))
T.eq(tolua.type(labelled), "cc.ControlSwitch", "switch with labels")
T.raises(function() cc.ControlSwitch:create(1, 2, 3, 4, 5) end,
    T.countOverloaded("cc.ControlSwitch:create", 5, 6), "five arguments")
switch:setOn(false)
T.eq(switch:isOn(), false, "off")
switch:setOn(true, false)
T.eq(switch:isOn(), true, "on without animation")
T.raises(function() switch:setOn() end, T.countInstance("cc.ControlSwitch:setOn", 0, 2), "setOn without argument")
T.raises(function() cc.ControlSwitch:new():initWithMaskSprite(sprite()) end,
    T.countInstance("cc.ControlSwitch:initWithMaskSprite", 1, 4), "initWithMaskSprite with one")
T.eq(switch:hasMoved(), false, "not moved")

---------------------------------------------------------------------------
-- cc.ControlPotentiometer.
local pot = cc.ControlPotentiometer:create(track, progress, thumb)
T.eq(tolua.type(pot), "cc.ControlPotentiometer", "potentiometer from files")
T.raises(function() cc.ControlPotentiometer:create(track, progress) end,
    T.countStatic("cc.ControlPotentiometer:create", 2, 3), "potentiometer count")
pot:setMinimumValue(0)
pot:setMaximumValue(10)
pot:setValue(2.5)
T.eq(pot:getValue(), 2.5, "value")
pot:setMaximumValue(20)
T.eq(pot:getValue(), 2.5, "a new range keeps the value")
T.eq(pot:distanceBetweenPointAndPoint({ x = 0, y = 0 }, { x = 3, y = 4 }), 5, "distance")
local angle = pot:angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
    { x = 0, y = 0 }, { x = 1, y = 0 }, { x = 0, y = 0 }, { x = 0, y = 1 })
T.near(math.abs(angle), 90, "a right angle", 1e-3)
T.eq(tolua.type(pot:getProgressTimer()), "cc.ProgressTimer", "progress timer")
T.raises(function() pot:distanceBetweenPointAndPoint({ x = 0, y = 0 }, 3) end,
    T.invalid("lua_kiln_extension_ControlPotentiometer_distanceBetweenPointAndPoint"), "a number for a point")

---------------------------------------------------------------------------
-- The colour pickers over the engine's sprite sheet.
cc.FileUtils:getInstance():addSearchPath(kiln_test.resources_dir)
local picker = cc.ControlColourPicker:create()
T.eq(tolua.type(picker), "cc.ControlColourPicker", "colour picker")
T.eq(tolua.type(picker:getHuePicker()), "cc.ControlHuePicker", "its hue part")
T.eq(tolua.type(picker:getcolourPicker()), "cc.ControlSaturationBrightnessPicker", "its saturation part")
T.eq(picker.getColourPicker, nil, "the capitalised name finds no entry")
T.truthy(T.errorOf(function() picker:setColourPicker(nil) end) ~= nil, "calling it is calling nil")
picker:setColor({ r = 255, g = 0, b = 0 })
T.near(picker:getHuePicker():getHue(), 0, "red has hue 0", 1e-3)
picker:setColor({ r = 128, g = 128, b = 128 })
local hue = picker:getHuePicker():getHue()
T.truthy(hue == hue, "a grey colour gives a number, not NaN")
local before = picker:getHuePicker():getHue()
picker:hueSliderValueChanged(cc.Node:create(), 256)
T.eq(picker:getHuePicker():getHue(), before, "a sender that is no hue picker changes nothing")
T.raises(function() picker:setColor() end, T.countInstance("cc.ControlColourPicker:setColor", 0, 1),
    "the picker's own setColor")
local hp = cc.ControlHuePicker:create(scene, { x = 10, y = 10 })
T.eq(tolua.type(hp), "cc.ControlHuePicker", "hue picker")
hp:setHue(120)
T.near(hp:getHue(), 120, "hue", 1e-3)
T.near(hp:getHuePercentage(), 120 / 360, "percentage", 1e-5)
local sb = cc.ControlSaturationBrightnessPicker:create(scene, { x = 10, y = 10 })
T.eq(tolua.type(sb:getShadow()), "cc.Sprite", "shadow")
T.eq(type(sb:getSaturation()), "number", "saturation")
T.raises(function() cc.ControlHuePicker:create(scene) end, T.countStatic("cc.ControlHuePicker:create", 1, 2),
    "hue picker count")
T.raises(function() cc.ControlColourPicker:create(1) end, T.countStatic("cc.ControlColourPicker:create", 1, 0),
    "colour picker count")
hp:removeFromParent()
sb:removeFromParent()
