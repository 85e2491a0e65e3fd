-- Layer rows and the layer script input: touches, keypad, accelerometer.

-- Generated layer rows.
T.raises(function() cc.Layer:create(1) end, T.countStatic("cc.Layer:create", 1, 0), "Layer create count")
local colored = cc.LayerColor:create({ r = 255, g = 0, b = 0, a = 128 }, 100, 50)
T.eq(colored:getContentSize().width, 100, "LayerColor with a size")
T.eq(colored:getOpacity(), 128, "alpha becomes opacity")
T.eq(cc.LayerColor:create({ r = 1, g = 2, b = 3, a = 4 }):getContentSize().width, 960, "window size")
T.eq(cc.LayerColor:create():getOpacity(), 0, "transparent black")
colored:changeWidthAndHeight(10, 20)
colored:changeWidth(30)
T.eq(colored:getContentSize().width, 30, "changeWidth")
T.eq(colored:getContentSize().height, 20, "changeWidthAndHeight")
T.raises(function() cc.LayerColor:create({}, 1) end, T.countOverloaded("cc.LayerColor:create", 2, 1), "two args")
T.raises(function() cc.LayerColor:create({}, "a", 1) end, T.countOverloaded("cc.LayerColor:create", 3, 1), "bad width")

local gradient = cc.LayerGradient:create({ r = 255, g = 0, b = 0, a = 255 }, { r = 0, g = 0, b = 255, a = 100 })
T.eq(gradient:getVector().y, -1, "default direction")
T.eq(gradient:getEndOpacity(), 100, "end alpha becomes end opacity")
gradient:setStartOpacity(300)
T.eq(gradient:getStartOpacity(), 44, "low 8 bits")
gradient:setStartColor({ r = 1, g = 2, b = 3 })
T.eq(gradient:getStartColor().b, 3, "start colour")
gradient:setEndColor({ r = 4, g = 5, b = 6 })
T.eq(gradient:getEndColor().r, 4, "end colour")
gradient:setCompressedInterpolation(false)
T.eq(gradient:isCompressedInterpolation(), false, "compressed interpolation")
local aimed = cc.LayerGradient:create({}, {}, { x = 1, y = 0 })
T.eq(aimed:getVector().x, 1, "direction given")
T.raises(function() cc.LayerGradient:create({}) end, T.countOverloaded("cc.LayerGradient:create", 1, 3), "one arg")
T.raises(function() gradient:setStartOpacity("x") end, T.invalid("lua_kiln_LayerGradient_setStartOpacity"), "invalid")

local first, second = cc.Layer:create(), cc.Layer:create()
local multiplex = cc.LayerMultiplex:create(first)
multiplex:addLayer(second)
multiplex:switchTo(1)
T.eq(multiplex:getChildrenCount(), 1, "one layer shown")
T.eq(multiplex:getChildren()[1], second, "the second layer")
T.raises(function() cc.LayerMultiplex:create() end, T.countManual("cc.LayerMultiplex:create", 0, 1), "no layer")
T.raises(function() cc.LayerMultiplex:create(cc.Director:getInstance()) end,
    "error in tolua_kiln_LayerMultiplex_create \n", "not a layer")

-- Settings start absent: the getters answer nothing.
local scene = T.runningScene()
local layer = cc.Layer:create()
T.eq(select("#", layer:isTouchEnabled()), 0, "isTouchEnabled without settings")
T.eq(select("#", layer:getTouchMode()), 0, "getTouchMode without settings")
scene:addChild(layer)
layer:setContentSize(960, 640)

-- One touch at a time, swallowing, scene-graph priority.
local calls = {}
layer:registerScriptTouchHandler(function(phase, x, y)
    calls[#calls + 1] = { phase, x, y }
    return phase == "began"
end)
T.eq(layer:getTouchMode(), 1, "one at a time")
T.eq(layer:isSwallowsTouches(), true, "swallowing")
T.eq(layer:isTouchEnabled(), false, "registering does not enable")
layer:setTouchEnabled(true)
T.eq(layer:isTouchEnabled(), true, "enabled")
kiln_test.touch("began", 1, 100, 600)
kiln_test.touch("moved", 1, 120, 600)
kiln_test.touch("ended", 1, 120, 600)
T.eq(#calls, 3, "three phases")
T.eq(calls[1][1], "began", "began")
T.near(calls[1][2], 100, "x in GL coordinates", 1)
T.near(calls[1][3], 40, "y flipped to GL coordinates", 1)
T.eq(calls[3][1], "ended", "ended")

-- All at once: phase and a flat array of x, y, id.
calls = {}
layer:registerScriptTouchHandler(function(phase, points) calls[#calls + 1] = { phase, points } end, true)
T.eq(layer:getTouchMode(), 0, "all at once")
kiln_test.touch("began", 6, 10, 630)
T.eq(#calls, 1, "touches began")
T.eq(calls[1][1], "began", "phase")
T.eq(#calls[1][2], 3, "x, y, id")
T.eq(type(calls[1][2][3]), "number", "touch id")
kiln_test.touch("ended", 6, 10, 630)

-- A fixed priority rebuilds the listener; unregistering stops the calls.
layer:registerScriptTouchHandler(function(phase) calls[#calls + 1] = { phase } end, false, -5)
calls = {}
kiln_test.touch("began", 2, 50, 50)
kiln_test.touch("ended", 2, 50, 50)
T.eq(#calls, 1, "began only: nil answer does not claim the touch")
layer:unregisterScriptTouchHandler()
kiln_test.touch("began", 3, 50, 50)
T.eq(#calls, 1, "unregistered")

-- setTouchMode while touches are off only stores the mode.
local quiet = cc.Layer:create()
quiet:setTouchMode(1)
T.eq(quiet:getTouchMode(), 1, "stored mode")
T.eq(quiet:isTouchEnabled(), false, "still off")
quiet:setSwallowsTouches(true)
T.eq(quiet:isSwallowsTouches(), true, "stored swallowing")

-- Keypad: every released key reaches the handler, the back and menu keys by
-- name, the others without arguments; presses do not.
local keys = {}
layer:registerScriptKeypadHandler(function(...) keys[#keys + 1] = { n = select("#", ...), name = ... } end)
layer:setKeyboardEnabled(true)
T.eq(layer:isKeyboardEnabled(), true, "keyboard enabled")
kiln_test.key(7, true)
kiln_test.key(7, false)
kiln_test.key(18, false)
kiln_test.key(30, false)
kiln_test.key(124, false)
T.eq(#keys, 4, "every release, no press")
T.eq(keys[1].name, "backClicked", "back")
T.eq(keys[1].n, 1, "back by name")
T.eq(keys[2].name, "menuClicked", "menu")
T.eq(keys[3].n, 0, "another key without arguments")
T.eq(keys[4].n, 0, "and another")
layer:setKeyboardEnabled(false)
kiln_test.key(7, false)
T.eq(#keys, 4, "keyboard off")

-- Accelerometer.
local samples = {}
layer:registerScriptAccelerateHandler(function(x, y, z, t) samples[#samples + 1] = { x, y, z, t } end)
layer:setAccelerometerEnabled(true)
layer:setAccelerometerInterval(0.1)
T.eq(layer:isAccelerometerEnabled(), true, "accelerometer on")
kiln_test.accelerate(0.25, 0.5, -1, 3)
T.eq(#samples, 1, "sample delivered")
T.eq(samples[1][3], -1, "z")
T.eq(samples[1][4], 3, "timestamp")
layer:unregisterScriptAccelerateHandler()
kiln_test.accelerate(0.25, 0.5, -1, 4)
T.eq(#samples, 1, "unregistered")
layer:setAccelerometerEnabled(false)

T.cases("layer counts", {
    { function() layer:registerScriptTouchHandler() end, T.countManual("cc.Layer:registerScriptTouchHandler", 0, 1) },
    { function() layer:setTouchEnabled() end, T.countManual("cc.Layer:setTouchEnabled", 0, 1) },
    { function() layer:isTouchEnabled(1) end, T.countManual("cc.Layer:isTouchEnabled", 1, 0) },
    { function() layer:registerScriptKeypadHandler() end, T.countManual("cc.Layer:registerScriptKeypadHandler", 0, 1) },
    { function() layer:setAccelerometerInterval() end, T.countManual("cc.Layer:setAccelerometerInterval", 0, 1) },
}, function(row)
    T.raises(row[1], row[2], row[2])
end)

-- A layer with a fixed-priority touch listener goes: its listener goes with it
-- and later touches reach nothing.
local doomed = cc.Layer:create()
scene:addChild(doomed)
local doomedCalls = 0
doomed:registerScriptTouchHandler(function() doomedCalls = doomedCalls + 1; return true end, false, -3)
doomed:setTouchEnabled(true)
kiln_test.touch("began", 7, 5, 5)
kiln_test.touch("ended", 7, 5, 5)
T.eq(doomedCalls, 2, "fixed-priority listener works")
doomed:removeFromParent()
kiln_test.step()
kiln_test.touch("began", 8, 5, 5)
kiln_test.touch("ended", 8, 5, 5)
T.eq(doomedCalls, 2, "nothing after the layer went")
