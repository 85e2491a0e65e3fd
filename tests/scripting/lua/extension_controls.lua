-- The extension module in "cc": the control base and the control button, the
-- control event handlers (each bit of a mask, one call per function, release
-- only when no bit names the function), error texts and dead objects.

local scene = T.runningScene()

---------------------------------------------------------------------------
-- Registration: every class in "cc", bases and the hand-written additions.
T.cases("classes", {
    { "Control", "Layer" }, { "ControlButton", "Control" }, { "ControlHuePicker", "Control" },
    { "ControlSaturationBrightnessPicker", "Control" }, { "ControlColourPicker", "Control" },
    { "ControlPotentiometer", "Control" }, { "ControlSlider", "Control" }, { "ControlStepper", "Control" },
    { "ControlSwitch", "Control" }, { "ScrollView", "Layer" }, { "TableViewCell", "Node" },
    { "TableView", "ScrollView" },
}, function(row)
    local class = cc[row[1]]
    T.eq(type(class), "table", row[1] .. " registered")
    T.eq(getmetatable(class).__index, cc[row[2]], row[1] .. " inherits " .. row[2])
end)
T.eq(type(rawget(cc.Control, "registerControlEventHandler")), "function", "control handler addition")
T.eq(type(rawget(cc.TableView, "create")), "function", "the table view's create is the addition")
T.eq(rawget(cc.Control, "new"), nil, "no constructor for the control")
T.eq(rawget(cc.ControlButton, "new"), nil, "no constructor for the button")

---------------------------------------------------------------------------
-- cc.Control.
local control = cc.Control:create()
T.eq(tolua.type(control), "cc.Control", "create pushes a cc.Control")
T.raises(function() cc.Control:create(1) end, T.countStatic("cc.Control:create", 1, 0), "create with an argument")
control:setEnabled(false)
T.eq(control:isEnabled(), false, "disabled")
T.eq(control:getState(), 4, "a disabled control's state is DISABLED as a number")
control:setEnabled(true)
T.eq(control:getState(), 1, "NORMAL")
control:setSelected(true)
control:setHighlighted(true)
T.eq(control:isSelected() and control:isHighlighted(), true, "selected and highlighted")
local hidden = cc.Node:create()
hidden:setVisible(false)
scene:addChild(hidden)
hidden:addChild(control)
T.eq(control:hasVisibleParents(), false, "under a hidden parent")
control:removeFromParent(false)
scene:addChild(control)
T.eq(control:hasVisibleParents(), true, "in the running scene")
local touch = cc.Touch:new()
touch:setTouchInfo(1, 10, 20)
local location = control:getTouchLocation(touch)
T.eq(type(location), "table", "the touch location is a table")
T.eq(type(control:isTouchInside(touch)), "boolean", "isTouchInside answers a boolean")
T.raises(function() control:setEnabled() end, T.countInstance("cc.Control:setEnabled", 0, 1), "setEnabled count")
T.raises(function() control:isTouchInside("x") end, T.invalid("lua_kiln_extension_Control_isTouchInside"),
    "isTouchInside with a string")

---------------------------------------------------------------------------
-- Control event handlers.
local calls = {}
local function recorder(tag)
    return function(sender, mask)
        calls[#calls + 1] = string.format("%s:%s:%d", tag, tolua.type(sender), mask)
    end
end
local function take()
    local text = table.concat(calls, ";")
    calls = {}
    return text
end

local TOUCH_DOWN, DRAG_INSIDE, UP_INSIDE, VALUE_CHANGED = 1, 2, 32, 256

control:registerControlEventHandler(recorder("a"), TOUCH_DOWN + UP_INSIDE)
control:sendActionsForControlEvents(TOUCH_DOWN)
T.eq(take(), "a:cc.Control:1", "bit 0 calls the function with the control and the mask")
control:sendActionsForControlEvents(UP_INSIDE)
T.eq(take(), "a:cc.Control:32", "bit 5 calls the same function")
control:sendActionsForControlEvents(TOUCH_DOWN + UP_INSIDE)
T.eq(take(), "a:cc.Control:33", "a function registered for two bits hears a two-bit event once")

-- A second function for bit 0 leaves bit 5 with the first one.
control:registerControlEventHandler(recorder("b"), TOUCH_DOWN)
control:sendActionsForControlEvents(TOUCH_DOWN + UP_INSIDE)
T.eq(take(), "b:cc.Control:33;a:cc.Control:33", "bit 5 still reaches the first function")

-- Unregistering takes every bit of the mask.
control:registerControlEventHandler(recorder("c"), DRAG_INSIDE + VALUE_CHANGED)
control:unregisterControlEventHandler(DRAG_INSIDE + VALUE_CHANGED)
control:sendActionsForControlEvents(DRAG_INSIDE + VALUE_CHANGED)
T.eq(take(), "", "both bits lost their handler")
control:unregisterControlEventHandler(UP_INSIDE)
control:sendActionsForControlEvents(UP_INSIDE + TOUCH_DOWN)
T.eq(take(), "b:cc.Control:33", "bit 5 removed, bit 0 kept")

-- Bits above 8 register and remove nothing; a value that is not a function registers id 0.
control:registerControlEventHandler(recorder("d"), 512)
control:sendActionsForControlEvents(512)
T.eq(take(), "", "bit 9 is ignored")
control:registerControlEventHandler("not a function", TOUCH_DOWN)
control:sendActionsForControlEvents(TOUCH_DOWN)
T.eq(take(), "", "id 0 calls nothing")

T.raises(function() control:registerControlEventHandler(recorder("e")) end,
    "cc.Control:registerControlEventHandler function of Control has wrong number of arguments: 1, was expecting 2\n",
    "register count")
T.raises(function() control:unregisterControlEventHandler() end,
    "cc.Control:unregisterControlEventHandler function of Control  has wrong number of arguments: 0, was expecting 1\n",
    "unregister count (two blanks)")

-- Touches through the GL view reach the handlers in bit order.
local button = cc.ControlButton:create("Press", "Arial", 20)
button:setPosition(200, 200)
scene:addChild(button)
kiln_test.step()
button:registerControlEventHandler(recorder("btn"), TOUCH_DOWN + UP_INSIDE)
local size = button:getContentSize()
T.truthy(size.width > 0 and size.height > 0, "the button has a size")
-- View coordinates: y from the top of the 640-point-high view.
kiln_test.touch("began", 1, 200, 640 - 200)
kiln_test.touch("ended", 1, 200, 640 - 200)
T.eq(take(), "btn:cc.ControlButton:1;btn:cc.ControlButton:32", "a tap sends touch down, then touch up inside")

---------------------------------------------------------------------------
-- cc.ControlButton.
T.eq(tolua.type(cc.ControlButton:create()), "cc.ControlButton", "create()")
T.raises(function() cc.ControlButton:create("a", "b") end,
    T.countOverloaded("cc.ControlButton:create", 2, 3), "two strings fail the two-argument signature")
T.raises(function() cc.ControlButton:create(1, 2, 3, 4) end,
    T.countOverloaded("cc.ControlButton:create", 4, 3), "four arguments")

button:setTitleForState("One", 1)
T.eq(button:getTitleForState(1), "One", "title of state 1")
button:setTitleTTFSizeForState(30, 2)
T.eq(button:getTitleTTFSizeForState(2), 30, "size first, state second")
button:setTitleTTFForState("Courier", 1)
T.eq(button:getTitleTTFForState(1), "Courier", "font of state 1")
button:setTitleColorForState({ r = 10, g = 20, b = 30 }, 1)
local colour = button:getTitleColorForState(1)
T.eq(colour.r .. "," .. colour.g .. "," .. colour.b, "10,20,30", "title colour")
button:setMargins(7, 9)
T.eq(button:getHorizontalOrigin(), 7, "horizontal margin")
T.eq(button:getVerticalMargin(), 9, "vertical margin")
button:setZoomOnTouchDown(false)
T.eq(button:getZoomOnTouchDown(), false, "zoom off")
button:setScaleRatio(1.5)
T.eq(button:getScaleRatio(), 1.5, "scale ratio")
button:setLabelAnchorPoint({ x = 0.25, y = 0.75 })
T.eq(button:getLabelAnchorPoint().x, 0.25, "label anchor")
button:setPreferredSize({ width = 120, height = 40 })
T.eq(button:getPreferredSize().width, 120, "preferred size")
T.eq(tolua.type(button:getTitleLabel()), "cc.Label", "the title label under its own type")
T.eq(button:getCurrentTitle(), "One", "current title")
T.eq(button:isPushed(), false, "not pushed")
button:setAdjustBackgroundImage(false)
T.eq(button:doesAdjustBackgroundImage(), false, "background not adjusted")
-- The nine-slice backgrounds push as "ccui.Scale9Sprite" once the widget
-- module registers that type; the calls answer without an error either way.
T.eq(T.errorOf(function() return button:getBackgroundSprite(), button:getBackgroundSpriteForState(1) end), nil,
    "background getters")

-- Inherited and own entries: the labels say which table answered.
T.raises(function() button:isTouchInside() end, T.countInstance("cc.Control:isTouchInside", 0, 1),
    "isTouchInside comes from cc.Control")
T.cases("own entries", { "setEnabled", "setSelected", "setHighlighted" }, function(name)
    T.raises(function() button[name](button) end, T.countInstance("cc.ControlButton:" .. name, 0, 1), name)
end)
T.raises(function() button:needsLayout(1) end, T.countInstance("cc.ControlButton:needsLayout", 1, 0), "needsLayout")
T.raises(function() button:setTitleForState("x") end, T.countInstance("cc.ControlButton:setTitleForState", 1, 2),
    "setTitleForState count")
T.raises(function() button:setTitleForState({}, 1) end,
    T.invalid("lua_kiln_extension_ControlButton_setTitleForState"), "a table for the title")

---------------------------------------------------------------------------
-- Dead objects raise Lua errors.
local dead = cc.Control:create()
dead:retain()
dead:release()
kiln_test.step()
T.truthy(T.errorOf(function() dead:setEnabled(true) end) ~= nil, "a destroyed control raises")
T.truthy(T.errorOf(function() dead:registerControlEventHandler(function() end, 1) end) ~= nil,
    "a destroyed control's handler addition raises")
button:removeFromParent()
control:removeFromParent()
kiln_test.step()
T.truthy(T.errorOf(function() button:getTitleForState(1) end) ~= nil, "a removed and freed button raises")
