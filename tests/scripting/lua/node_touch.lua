-- Node touch functions from scripts: touch entries, modes, swallowing and
-- capture, with touches injected through the GL view (view coordinates: y
-- from the top of the 640-high window).

local scene = T.runningScene()
local events = {}
local answers = {}
rawset(cc.Node, "EventDispatcher", function(node, kind, event)
    local name = node:getName()
    events[#events + 1] = name .. ":" .. event.name .. ":" .. event.phase .. (event.mode == 0 and ":all" or "")
    local answer = answers[name]
    if answer == nil then return true end
    return answer
end)
local function take()
    local text = table.concat(events, " ")
    events = {}
    return text
end
local function tap(x, y)
    kiln_test.touch("began", 1, x, 640 - y)
    kiln_test.touch("ended", 1, x, 640 - y)
end

local function box(name, x, y)
    local node = cc.Node:create()
    node:setName(name)
    node:setContentSize({ width = 100, height = 100 })
    node:setPosition(x, y)
    scene:addChild(node)
    return node
end

-- A node without an entry answers the defaults and gets none from a false.
local lower = box("lower", 100, 100)
T.eq(lower:isTouchEnabled(), false, "no entry")
T.eq(lower:isTouchSwallowEnabled(), false, "no entry: no swallowing")
T.eq(lower:isTouchCaptureEnabled(), false, "no entry: no capture")
T.eq(lower:getTouchMode(), 1, "no entry: one by one")
lower:setTouchEnabled(false)
T.eq(lower:isTouchEnabled(), false, "false makes no entry")
lower:setTouchCaptureEnabled(true)
T.eq(lower:isTouchSwallowEnabled(), true, "a new entry swallows")
T.eq(lower:isTouchCaptureEnabled(), true, "and captures")

lower:setTouchEnabled(true)
T.eq(lower:isTouchEnabled(), true, "enabled")
tap(150, 150)
T.eq(take(), "lower:began:capturing lower:began:targeting lower:ended:capturing lower:ended:targeting", "a tap on the node: its capture phase, then its target phase")
tap(500, 500)
T.eq(take(), "", "a tap elsewhere")

-- An upper node that swallows ends the search; without swallowing both see it.
local upper = box("upper", 120, 120)
upper:setTouchEnabled(true)
tap(150, 150)
T.eq(take(), "upper:began:capturing upper:began:targeting upper:ended:capturing upper:ended:targeting", "the upper node swallows")
upper:setTouchSwallowEnabled(false)
T.eq(upper:isTouchSwallowEnabled(), false, "swallowing off")
tap(150, 150)
T.eq(take(), "upper:began:capturing upper:began:targeting lower:began:capturing lower:began:targeting "
    .. "upper:ended:capturing upper:ended:targeting lower:ended:capturing lower:ended:targeting", "both see it")
upper:removeTouchEvent()
T.eq(upper:isTouchEnabled(), false, "removed")
T.eq(upper:getTouchMode(), 1, "removed: the default mode")

-- All at once: the entry is registered anew under mode 0.
lower:setTouchMode(0)
T.eq(lower:getTouchMode(), 0, "all at once")
T.eq(lower:isTouchEnabled(), true, "still enabled")
tap(150, 150)
T.eq(take(), "lower:began:capturing:all lower:began:targeting:all lower:ended:capturing:all lower:ended:targeting:all", "touches delivered together")
lower:setTouchMode(0)
lower:setTouchMode(1)

-- A parent that captures sees the touch first; refusing it stops the road.
local parent = cc.Node:create()
parent:setName("parent")
parent:setContentSize({ width = 960, height = 640 })
scene:addChild(parent)
local child = box("child", 300, 300)
child:retain()
child:removeFromParent()
parent:addChild(child)
child:release()
child:setTouchEnabled(true)
parent:setTouchEnabled(true)
parent:setTouchSwallowEnabled(false)
tap(350, 350)
local road = take()
T.truthy(road:find("^parent:began:capturing child:began:capturing child:began:targeting") ~= nil,
    "the parent captures first, then the child: " .. road)
answers.parent = false
tap(350, 350)
road = take()
T.truthy(road:find("parent:began:capturing", 1, true) ~= nil and road:find("child", 1, true) == nil,
    "a refused capture stops the touch: " .. road)
answers.parent = nil
parent:setTouchCaptureEnabled(false)
tap(350, 350)
T.eq(take(), "", "a parent that does not capture takes its subtree out of the touch system")

-- The view's current touches while one is down.
local view = cc.Director:getInstance():getOpenGLView()
kiln_test.touch("began", 7, 10, 10)
local touches = view:getAllTouches()
T.eq(#touches, 1, "one touch down")
T.eq(tolua.type(touches[1]), "cc.Touch", "a touch object")
T.eq(type(touches[1]:getId()), "number", "its id")
kiln_test.touch("ended", 7, 10, 10)
T.eq(#view:getAllTouches(), 0, "none after it ended")
T.raises(function() view:getAllTouches(1) end, T.countInstance("cc.GLView:getAllTouches", 1, 0))

-- The cascade bounding box.
local bounds = parent:getCascadeBoundingBox()
T.eq(bounds.width, 960, "the parent's box")
T.eq(parent:getCascadeBoundingBox(1), nil, "nothing with an argument")

for _, node in ipairs({ lower, child, parent }) do node:removeTouchEvent() end
take()
