-- The "ccui" table, layout parameters with their margins, the widget base
-- class, and the listeners scripts give widgets: touch, click and focus,
-- driven by touches injected through the GL view.

local scene = T.runningScene()

-- The module's class tables.
local expected = {
    "Widget", "Layout", "RelativeBox", "CheckBox", "TextAtlas", "TextBMFont", "LoadingBar", "TextField",
    "Scale9Sprite", "VBox", "RichElement", "RichElementCustomNode", "Slider", "ScrollView", "ListView", "Button",
    "LayoutParameter", "LinearLayoutParameter", "ImageView", "HBox", "RichElementText", "PageView", "Helper", "Text",
    "RichText", "RichElementImage", "RelativeLayoutParameter", "EditBox",
}
local count = 0
for _ in pairs(ccui) do
    count = count + 1
end
T.eq(count, #expected, "class tables in ccui")
for _, name in ipairs(expected) do
    T.eq(type(ccui[name]), "table", "ccui." .. name)
end
T.eq(type(ccui.LayoutParameter.setMargin), "function", "setMargin added")
T.eq(type(ccui.LinearLayoutParameter.getMargin), "function", "getMargin inherited")

-- Layout parameters.
local linear = ccui.LinearLayoutParameter:create()
linear:setGravity(4)
linear:setMargin({ left = 1, top = 2, right = 3, bottom = 4 })
local copy = linear:clone()
T.eq(tolua.type(copy), "ccui.LinearLayoutParameter", "clone keeps the class")
T.truthy(copy ~= linear, "clone is a distinct object")
T.eq(copy:getGravity(), 4, "clone's gravity")
local margin = copy:getMargin()
T.eq(margin.left + margin.top * 10 + margin.right * 100 + margin.bottom * 1000, 4321, "clone's margin")
T.eq(tolua.type(ccui.LayoutParameter.clone(linear)), "ccui.LinearLayoutParameter", "through the base entry")
T.eq(tolua.type(linear:createCloneInstance()), "ccui.LinearLayoutParameter", "createCloneInstance")
T.eq(ccui.LinearLayoutParameter:new():getLayoutType(), 1, "linear type")
T.eq(ccui.RelativeLayoutParameter:new():getLayoutType(), 2, "relative type")
T.eq(ccui.LayoutParameter:create():getLayoutType(), 0, "plain type")
linear:setGravity("2")
T.eq(linear:getGravity(), 2, "a numeric string sets the gravity")
T.raises(function() linear:setGravity({}) end, T.invalid("lua_kiln_ui_LinearLayoutParameter_setGravity"))
T.raises(function() linear:setGravity() end, T.countInstance("ccui.LinearLayoutParameter:setGravity", 0, 1))
T.raises(function() ccui.LinearLayoutParameter:new(1) end,
    T.countInstance("ccui.LinearLayoutParameter:LinearLayoutParameter", 1, 0))
local relative = ccui.RelativeLayoutParameter:create()
T.eq(relative:getRelativeName(), "", "new relative name is empty")
relative:setRelativeName("me")
relative:setRelativeToWidgetName("you")
relative:setAlign(9)
T.eq(relative:getRelativeName() .. relative:getRelativeToWidgetName() .. relative:getAlign(), "meyou9", "relative fields")
T.raises(function() ccui.RelativeLayoutParameter:create(1) end,
    T.countStatic("ccui.RelativeLayoutParameter:create", 1, 0))
T.raises(function() relative:setRelativeName({}) end,
    T.invalid("lua_kiln_ui_RelativeLayoutParameter_setRelativeName"))
local plain = ccui.LayoutParameter:create()
plain:copyProperties(linear)
T.eq(plain:getMargin().right, 3, "copyProperties copies the margin")
plain:copyProperties(nil)
T.eq(plain:getMargin().right, 3, "copyProperties of nil changes nothing")
T.raises(function() plain:copyProperties(1) end, T.invalid("lua_kiln_ui_LayoutParameter_copyProperties"))

-- Margins from tables.
T.cases("setMargin", {
    { name = "left only", { left = 5 }, { 5, 0, 0, 0 } },
    { name = "all", { left = 1, top = 2, right = 3, bottom = 4 }, { 1, 2, 3, 4 } },
    { name = "non-numbers", { left = "x", top = "7", right = true }, { 0, 7, 0, 0 } },
    { name = "through a metatable", setmetatable({}, { __index = function() return 6 end }), { 6, 6, 6, 6 } },
}, function(row)
    local p = ccui.LayoutParameter:create()
    p:setMargin(row[1])
    local m = p:getMargin()
    T.eq(table.concat({ m.left, m.top, m.right, m.bottom }, ","), table.concat(row[2], ","), row.name)
end)
T.raises(function() plain:setMargin() end,
    T.countManual("'setMargin' function of LayoutParameter", 0, 1))
T.raises(function() plain:getMargin(1) end,
    T.countManual("'getMargin' function of LayoutParameter", 1, 0))
T.truthy(T.errorOf(function() plain:setMargin(3) end) ~= nil, "a number cannot be indexed")

-- The widget base.
local widget = ccui.Widget:create()
T.eq(tolua.type(widget), "ccui.Widget", "create")
T.eq(widget:getVirtualRenderer(), widget, "a plain widget renders itself")
T.eq(widget:getLayoutParameter(), nil, "no parameter yet")
widget:setLayoutParameter(ccui.RelativeLayoutParameter:create())
T.eq(tolua.type(widget:getLayoutParameter()), "ccui.RelativeLayoutParameter", "parameter under its own type")
widget:setLayoutParameter(nil)
widget:setPositionPercent({ x = 0.25 })
T.eq(widget:getPositionPercent().y, 0, "a missing field reads 0")
T.eq(widget:getPositionPercent().x, 0.25, "x percentage")
T.raises(function() widget:setPositionPercent(1) end, T.invalid("lua_kiln_ui_Widget_setPositionPercent"))
widget:updateSizeAndPosition()
widget:updateSizeAndPosition({ width = 10, height = 10 })
T.raises(function() widget:updateSizeAndPosition("x") end,
    T.countInstance("ccui.Widget:updateSizeAndPosition", 1, 0))
T.raises(function() widget:findNextFocusedWidget(1) end,
    T.countInstance("ccui.Widget:findNextFocusedWidget", 1, 2))
T.raises(function() widget:findNextFocusedWidget({}, nil) end, T.invalid("lua_kiln_ui_Widget_findNextFocusedWidget"))
T.raises(function() widget:findNextFocusedWidget(1, 5) end, T.invalid("lua_kiln_ui_Widget_findNextFocusedWidget"))
T.raises(function() ccui.Widget:new(1) end, T.countInstance("ccui.Widget:Widget", 1, 0))
T.raises(function() ccui.Widget:create(1) end, T.countStatic("ccui.Widget:create", 1, 0))
ccui.Widget:enableDpadNavigation(true)
ccui.Widget:enableDpadNavigation(false)
T.raises(function() ccui.Widget.enableDpadNavigation(true) end, T.countStatic("ccui.Widget:enableDpadNavigation", 0, 1))
T.cases("state round trips", {
    { "setFlippedX", "isFlippedX", true }, { "setSwallowTouches", "isSwallowTouches", false },
    { "setPropagateTouchEvents", "isPropagateTouchEvents", false }, { "setHighlighted", "isHighlighted", true },
    { "setTouchEnabled", "isTouchEnabled", true }, { "setEnabled", "isEnabled", false },
    { "setBright", "isBright", false }, { "setUnifySizeEnabled", "isUnifySizeEnabled", true },
    { "setFocusEnabled", "isFocusEnabled", false }, { "setActionTag", "getActionTag", 12 },
    { "setCallbackName", "getCallbackName", "onGo" }, { "setCallbackType", "getCallbackType", "Click" },
    { "setPositionType", "getPositionType", 1 }, { "setSizeType", "getSizeType", 1 },
    { "ignoreContentAdaptWithSize", "isIgnoreContentAdaptWithSize", false },
}, function(row)
    local w = ccui.Widget:create()
    w[row[1]](w, row[3])
    T.eq(w[row[2]](w), row[3], row[1])
end)
local parent = ccui.Widget:create()
local child = ccui.Widget:create()
child:ignoreContentAdaptWithSize(false)
child:setSizeType(1)
child:setSizePercent({ x = 0.5, y = 0.25 })
parent:setContentSize({ width = 200, height = 100 })
parent:addChild(child)
child:updateSizeAndPosition()
T.eq(child:getContentSize().width, 100, "percent width follows the parent")
T.eq(child:getContentSize().height, 25, "percent height follows the parent")
local clone = parent:clone()
T.eq(tolua.type(clone), "ccui.Widget", "clone under its own type")
T.eq(clone:getChildrenCount(), 1, "clone copies its children")

-- A button's override answers one of its renderers under that renderer's type.
local button = ccui.Button:create()
T.eq(tolua.type(button:getVirtualRenderer()), "ccui.Scale9Sprite", "button renderer")

-- Touches: a 200 x 200 widget at (100, 100); the view's y runs downwards.
local function touchAt(phase, id, x, y)
    kiln_test.touch(phase, id, x, 640 - y)
end
local target = ccui.Widget:create()
target:setContentSize({ width = 200, height = 200 })
target:setAnchorPoint({ x = 0, y = 0 })
target:setPosition(100, 100)
target:setTouchEnabled(true)
scene:addChild(target)
local events = {}
local firstListener = setmetatable({}, { __mode = "k" })
do
    local fn = function(sender, kind)
        events[#events + 1] = { sender = sender, kind = kind }
    end
    firstListener[fn] = true
    target:addTouchEventListener(fn)
end
local clicks = {}
local firstClick = setmetatable({}, { __mode = "k" })
do
    local fn = function(sender) clicks[#clicks + 1] = sender end
    firstClick[fn] = true
    target:addClickEventListener(fn)
end
touchAt("began", 1, 150, 150)
touchAt("moved", 1, 160, 150)
touchAt("ended", 1, 160, 150)
T.eq(#events, 3, "began, moved, ended")
T.eq((events[1] or {}).kind, 0, "began")
T.eq((events[2] or {}).kind, 1, "moved")
T.eq((events[3] or {}).kind, 2, "ended")
T.eq((events[1] or {}).sender, target, "the sender is the widget")
T.eq(tolua.type((events[1] or {}).sender), "ccui.Widget", "sender under its own class")
T.eq(#clicks, 1, "a click calls the script's function once")
T.eq(clicks[1], target, "with the widget clicked")
T.eq(tolua.type(clicks[1]), "ccui.Widget", "under its own class")
events = {}
touchAt("began", 2, 150, 150)
touchAt("moved", 2, 800, 600)
touchAt("ended", 2, 800, 600)
T.eq((events[#events] or {}).kind, 3, "a touch ending outside is cancelled")
T.eq(#clicks, 1, "and is no click")
events = {}
touchAt("began", 3, 500, 500)
touchAt("ended", 3, 500, 500)
T.eq(#events, 0, "a touch outside the widget")

-- A second listener replaces the first; a value that is not a function calls nothing.
local second = 0
events = {}
target:addTouchEventListener(function() second = second + 1 end)
touchAt("began", 4, 150, 150)
touchAt("ended", 4, 150, 150)
T.eq(#events, 0, "the first function is no longer called")
collectgarbage("collect")
T.eq(next(firstListener), nil, "and was released")
T.eq(second, 2, "the second function gets began and ended")
T.eq(#clicks, 2, "the click listener stays beside the new touch listener")
-- A second click listener replaces the first and releases it.
local otherClicks = 0
target:addClickEventListener(function() otherClicks = otherClicks + 1 end)
touchAt("began", 6, 150, 150)
touchAt("ended", 6, 150, 150)
T.eq(#clicks, 2, "the first click function is no longer called")
T.eq(otherClicks, 1, "the second one is")
collectgarbage("collect")
T.eq(next(firstClick), nil, "and the first was released")
T.eq(second, 4, "the touch listener still runs")
T.raises(function() target:addClickEventListener() end,
    T.countManual("'addClickEventListener' function of Widget", 0, 1))
target:addTouchEventListener(42)
touchAt("began", 5, 150, 150)
touchAt("ended", 5, 150, 150)
T.eq(second, 4, "a number installs a callback that calls nothing")
T.raises(function() target:addTouchEventListener() end,
    T.countManual("'addTouchEventListener' function of Widget", 0, 1))
T.raises(function() target:addTouchEventListener(print, 1) end,
    T.countManual("'addTouchEventListener' function of Widget", 2, 1))
T.raises(function() ccui.Widget.addTouchEventListener(nil, print) end,
    "invalid 'self' in function 'addTouchEventListener'")

-- The listener's function is released with the widget.
local released = setmetatable({}, { __mode = "k" })
do
    local w = ccui.Widget:create()
    local fn = function() end
    released[fn] = true
    w:addTouchEventListener(fn)
end
kiln_test.step()
collectgarbage("collect")
T.eq(next(released), nil, "the function goes with its widget")

-- Focus: the listener gets the widget that lost and the one that got the focus.
local dispatcher = cc.Director:getInstance():getEventDispatcher()
local focus = cc.EventListenerFocus:create()
T.eq(tolua.type(focus), "cc.EventListenerFocus", "focus listener")
local changes = {}
focus:registerScriptHandler(function(lost, got)
    changes[#changes + 1] = { lost, got }
end)
dispatcher:addEventListenerWithFixedPriority(focus, 1)
local a = ccui.Widget:create()
local b = ccui.Button:create()
scene:addChild(a)
scene:addChild(b)
a:setFocusEnabled(true)
b:setFocusEnabled(true)
local before = a:getCurrentFocusedWidget()
a:requestFocus()
T.eq(#changes, 1, "one focus change")
T.eq((changes[1] or {})[1], before, "nothing lost the focus")
T.eq((changes[1] or {})[2], a, "a got it")
b:requestFocus()
T.eq((changes[2] or {})[1], a, "a lost it")
T.eq(tolua.type((changes[2] or {})[2]), "ccui.Button", "b under its own type")
T.eq(a:getCurrentFocusedWidget(), b, "b has the focus")

-- A clone keeps calling the function after its source is gone.
local cloned = focus:clone()
dispatcher:addEventListenerWithFixedPriority(cloned, 2)
dispatcher:removeEventListener(focus)
focus = nil
kiln_test.step()
collectgarbage("collect")
changes = {}
a:requestFocus()
T.eq(#changes, 1, "the clone calls the function")
dispatcher:removeEventListener(cloned)
local bare = cc.EventListenerFocus:create():clone()
T.eq(tolua.type(bare), "cc.EventListenerFocus", "clone of a listener without a function")
T.eq(tolua.type(cc.EventListenerFocus.clone(nil)), "cc.EventListenerFocus", "clone of nil")
T.raises(function() cc.EventListenerFocus:create(1) end, T.countManual("cc.EventListenerFocus:create", 1, 0))
T.raises(function() bare:registerScriptHandler() end,
    T.countManual("cc.EventListenerFocus:registerScriptHandler", 0, 1))
T.raises(function() bare:clone(1) end, T.countManual("cc.EventListenerFocus:clone", 1, 0))
scene:removeAllChildren()
kiln_test.step()
