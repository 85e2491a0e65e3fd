-- Listeners with Lua callbacks, the dispatcher rows and the event rows.

local scene = T.runningScene()
local dispatcher = cc.Director:getInstance():getEventDispatcher()
local calls = {}
local function record(tag) return function(...) calls[#calls + 1] = { tag, ... } end end

-- Custom events: a listener made with create hears its event name.
local custom = cc.EventListenerCustom:create("ping", function(event)
    calls[#calls + 1] = { "custom", event:getEventName(), event:getDataString(), tolua.type(event) }
end)
dispatcher:addEventListenerWithFixedPriority(custom, 1)
local ping = cc.EventCustom:new("ping")
ping:setDataString("payload")
dispatcher:dispatchEvent(ping)
T.eq(#calls, 1, "custom listener called")
T.eq(calls[1][2], "ping", "event name")
T.eq(calls[1][3], "payload", "data string")
T.eq(calls[1][4], "cc.EventCustom", "event type")
dispatcher:removeEventListener(custom)
dispatcher:dispatchEvent(ping)
T.eq(#calls, 1, "removed listener hears nothing")

-- A nil name listens to the empty name.
local unnamed = cc.EventListenerCustom:create(nil, record("unnamed"))
dispatcher:addEventListenerWithFixedPriority(unnamed, 1)
dispatcher:dispatchEvent(cc.EventCustom:new(""))
T.eq(calls[#calls][1], "unnamed", "empty event name")
dispatcher:removeEventListener(unnamed)

-- addCustomEventListener cannot take a Lua callback: the listener it would
-- answer is never added, so the script gets nil.
T.eq(dispatcher:addCustomEventListener("ping", function() end), nil, "addCustomEventListener")

-- Keyboard: kinds 38 and 39; a second registration replaces the first.
calls = {}
local keyboard = cc.EventListenerKeyboard:create()
keyboard:registerScriptHandler(record("first"), 38)
keyboard:registerScriptHandler(record("pressed"), 38)
keyboard:registerScriptHandler(record("released"), 39)
keyboard:registerScriptHandler(record("ignored"), 44)
dispatcher:addEventListenerWithSceneGraphPriority(keyboard, scene)
kiln_test.key(7, true)
kiln_test.key(7, false)
T.eq(#calls, 2, "one call per key event")
T.eq(calls[1][1], "pressed", "second registration replaced the first")
T.eq(calls[1][2], 7, "key code")
T.eq(tolua.type(calls[1][3]), "cc.EventKeyboard", "event typed by its class")
T.eq(calls[2][1], "released", "released handler")

-- Cloning copies the script handlers; the clone is not added anywhere.
local keyboardCopy = keyboard:clone()
T.eq(tolua.type(keyboardCopy), "cc.EventListenerKeyboard", "clone type")
dispatcher:removeEventListener(keyboard)
calls = {}
dispatcher:addEventListenerWithFixedPriority(keyboardCopy, 1)
kiln_test.key(18, true)
T.eq(calls[1] and calls[1][1], "pressed", "clone calls the same function")
dispatcher:removeEventListener(keyboardCopy)
calls = {}
local bare = cc.EventListenerKeyboard:create():clone()
dispatcher:addEventListenerWithFixedPriority(bare, 1)
kiln_test.key(7, true)
T.eq(#calls, 0, "clone of a listener without handlers calls nothing")
dispatcher:removeEventListener(bare)

-- One touch at a time: a claimed touch's later phases come to the same listener.
calls = {}
local touchListener = cc.EventListenerTouchOneByOne:create()
touchListener:setSwallowTouches(true)
touchListener:registerScriptHandler(function(touch, event)
    calls[#calls + 1] = { "began", touch:getLocation().x, touch:getId() }
    return true
end, 40)
touchListener:registerScriptHandler(record("moved"), 41)
touchListener:registerScriptHandler(record("ended"), 42)
touchListener:registerScriptHandler(record("wrong kind"), 44)
dispatcher:addEventListenerWithSceneGraphPriority(touchListener, scene)
kiln_test.touch("began", 3, 100, 40)
kiln_test.touch("moved", 3, 110, 40)
kiln_test.touch("ended", 3, 110, 40)
T.eq(#calls, 3, "began, moved, ended")
T.near(calls[1][2], 100, "touch location x", 1)
T.eq(calls[1][1], "began", "began first")
T.eq(calls[3][1], "ended", "ended last")
T.eq(tolua.type(calls[2][2]), "cc.Touch", "touch argument")
local touchCopy = touchListener:clone()
T.eq(touchCopy:isSwallowTouches(), true, "clone keeps swallowing")
dispatcher:removeEventListener(touchListener)

-- A began handler answering nil leaves the touch unclaimed.
calls = {}
local unclaimed = cc.EventListenerTouchOneByOne:create()
unclaimed:registerScriptHandler(function() calls[#calls + 1] = "began" end, 40)
unclaimed:registerScriptHandler(function() calls[#calls + 1] = "ended" end, 42)
dispatcher:addEventListenerWithSceneGraphPriority(unclaimed, scene)
kiln_test.touch("began", 4, 10, 10)
kiln_test.touch("ended", 4, 10, 10)
T.eq(#calls, 1, "no ended call for an unclaimed touch")
dispatcher:removeEventListener(unclaimed)

-- All at once: an array of touches.
calls = {}
local allAtOnce = cc.EventListenerTouchAllAtOnce:create()
allAtOnce:registerScriptHandler(function(touches, event) calls[#calls + 1] = touches end, 44)
dispatcher:addEventListenerWithSceneGraphPriority(allAtOnce, scene)
kiln_test.touch("began", 5, 20, 30)
kiln_test.touch("ended", 5, 20, 30)
T.eq(#calls, 1, "began only")
T.eq(#calls[1], 1, "one touch in the array")
T.eq(tolua.type(calls[1][1]), "cc.Touch", "array of touches")
dispatcher:removeEventListener(allAtOnce)

-- Mouse: kinds 48 to 51 for event types 1 to 4.
calls = {}
local mouse = cc.EventListenerMouse:create()
mouse:registerScriptHandler(record("down"), 48)
mouse:registerScriptHandler(record("scroll"), 51)
dispatcher:addEventListenerWithFixedPriority(mouse, 1)
kiln_test.mouse(1)
kiln_test.mouse(4)
kiln_test.mouse(2)
T.eq(#calls, 2, "two handled mouse events")
T.eq(calls[1][1], "down", "type 1")
T.eq(calls[2][1], "scroll", "type 4")
T.eq(tolua.type(calls[1][2]), "cc.EventMouse", "mouse event typed")
dispatcher:removeEventListener(mouse)

-- Acceleration listener.
calls = {}
local acc = cc.EventListenerAcceleration:create(function(event, x, y, z, t) calls[#calls + 1] = { x, y, z, t } end)
dispatcher:addEventListenerWithSceneGraphPriority(acc, scene)
kiln_test.accelerate(0.5, -1, 2, 10)
T.eq(#calls, 1, "acceleration delivered")
T.eq(calls[1][2], -1, "y")
T.eq(calls[1][4], 10, "timestamp")
dispatcher:removeEventListener(acc)

-- The count errors of the hand-written listener functions.
T.cases("listener counts", {
    { function() cc.EventListenerKeyboard:create(1) end, T.countManual("cc.EventListenerKeyboard:create", 1, 0) },
    { function() keyboard:registerScriptHandler(print) end,
      T.countManual("cc.EventListenerKeyboard:registerScriptHandler", 1, 2) },
    { function() keyboard:clone(1) end, T.countManual("cc.EventListenerKeyboard:clone", 1, 0) },
    { function() cc.EventListenerCustom:create("x") end, T.countManual("cc.EventListenerCustom:create", 1, 2) },
    { function() cc.EventListenerAcceleration:create() end,
      T.countManual("cc.EventListenerAcceleration:create", 0, 1) },
}, function(row)
    T.raises(row[1], row[2], row[2])
end)

-- Dispatcher and listener rows.
local paused = cc.EventListenerCustom:create("p", record("paused"))
local target = cc.Node:create()
scene:addChild(target)
dispatcher:addEventListenerWithSceneGraphPriority(paused, target)
calls = {}
dispatcher:pauseEventListenersForTarget(target)
dispatcher:dispatchEvent(cc.EventCustom:new("p"))
T.eq(#calls, 0, "paused listener")
dispatcher:resumeEventListenersForTarget(target, false)
dispatcher:dispatchEvent(cc.EventCustom:new("p"))
T.eq(#calls, 1, "resumed listener")
paused:setEnabled(false)
T.eq(paused:isEnabled(), false, "setEnabled")
T.eq(paused:checkAvailable(), true, "checkAvailable")
dispatcher:removeEventListenersForTarget(target)
T.raises(function() dispatcher:pauseEventListenersForTarget() end,
    T.countInstance("cc.EventDispatcher:pauseEventListenersForTarget", 0, 1), "defaulted bool range")
local own = cc.EventDispatcher:new()
own:setEnabled(false)
T.eq(own:isEnabled(), false, "a dispatcher made by new")
dispatcher:removeEventListenersForType(3)

-- Event rows.
local touch = cc.Touch:new()
touch:setTouchInfo(9, 10, 20)
T.eq(touch:getId(), 9, "touch id")
T.eq(touch:getLocationInView().x, 10, "location in view")
local touchEvent = cc.EventTouch:new()
touchEvent:setEventCode(2)
T.eq(touchEvent:getEventCode(), 2, "event code")
T.eq(touchEvent:getType(), 0, "touch event type")
touchEvent:setResult(nil)
T.eq(touchEvent:getResult(), "", "nil result is the empty text")
T.eq(touchEvent:getCurrentTarget(), nil, "no current target")
touchEvent:stopPropagation()
T.eq(touchEvent:isStopped(), true, "stopped")
local mouseEvent = cc.EventMouse:new(1)
mouseEvent:setCursorPosition(1, 2)
mouseEvent:setCursorPosition(3, 4)
T.near(mouseEvent:getPreviousLocation().x, 1, "previous location", 1)
T.near(mouseEvent:getLocation().x, 3, "location", 1)
T.near(mouseEvent:getStartLocation().x, 1, "start location", 1)
mouseEvent:setScrollData(5, 6)
T.eq(mouseEvent:getScrollY(), 6, "scroll")
mouseEvent:setMouseButton(2)
T.eq(mouseEvent:getMouseButton(), 2, "button")
T.eq(tolua.type(cc.EventKeyboard:new(7, true)), "cc.EventKeyboard", "keyboard event")
T.eq(tolua.type(cc.EventFocus:new(nil, nil)), "cc.EventFocus", "focus event")
T.raises(function() cc.EventFocus:new(nil) end, T.countInstance("cc.EventFocus:EventFocus", 1, 2), "focus count")
