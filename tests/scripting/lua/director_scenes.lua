-- cc.Director, cc.Scene and cc.GLView: running, replacing, pushing and
-- popping scenes; node events and per-frame updates from scripts.

local director = cc.Director:getInstance()
T.eq(director, cc.Director:getInstance(), "one director")
T.eq(director:getRunningScene(), nil, "no running scene yet")

local events = {}
local first = cc.Scene:create()
local layer = cc.Layer:create()
first:addChild(layer)
layer:registerScriptHandler(function(event) events[#events + 1] = event end)

director:runWithScene(first)
kiln_test.step()
T.eq(director:getRunningScene(), first, "runWithScene")
T.eq(events[1], "enter", "enter event")
T.eq(events[2], "enterTransitionFinish", "enter transition finished")

-- Per-frame updates reach the Lua function with the frame's delta time.
local deltas = {}
layer:scheduleUpdateWithPriorityLua(function(dt) deltas[#deltas + 1] = dt end, 0)
kiln_test.step(0.25)
kiln_test.step(0.25)
T.eq(#deltas, 2, "one update per frame")
T.near(deltas[2], 0.25, "delta time")
layer:unscheduleUpdate()
kiln_test.step()
T.eq(#deltas, 2, "no update after unscheduleUpdate")
layer:scheduleUpdateWithPriorityLua(function() end, "not a number")
T.raises(function() layer:scheduleUpdateWithPriorityLua(function() end) end,
    T.countManual("cc.Node:scheduleUpdateWithPriorityLua", 1, 2), "schedule count")

-- Push, pop and replace.
local second = cc.Scene:create()
director:pushScene(second)
kiln_test.step()
T.eq(director:getRunningScene(), second, "pushScene")
T.eq(events[#events - 1], "exitTransitionStart", "exit transition started on the pushed-over scene")
T.eq(events[#events], "exit", "exit event")
director:popScene()
kiln_test.step()
T.eq(director:getRunningScene(), first, "popScene")
T.eq(events[#events], "enterTransitionFinish", "entered again")

local third = cc.Scene:createWithSize({ width = 100, height = 50 })
director:replaceScene(third)
kiln_test.step()
T.eq(director:getRunningScene(), third, "replaceScene")
T.eq(events[#events], "cleanup", "replaced scene's nodes clean up")
-- The replaced scene and its layer are gone: their userdata hold nothing.
T.raises(function() layer:unregisterScriptHandler() end,
    "invalid 'self' in function 'tolua_kiln_Node_unregisterScriptHandler'", "destroyed layer")
T.raises(function() first:getChildrenCount() end, "invalid 'self' in function 'lua_kiln_Node_getChildrenCount'",
    "destroyed scene")
T.raises(function() third:registerScriptHandler() end, T.countManual("cc.Node:registerScriptHandler", 0, 1),
    "registerScriptHandler count")

-- A switch while a fade runs: a "back" during a pushed fade, a replace during
-- a fade, a replace from the faded-in scene's own "enterTransitionFinish".
-- The scene asked for last runs, and its updates tick.
T.cases("switch during a transition", {
    { name = "pop", run = function(base)
        director:pushScene(cc.TransitionFade:create(0.5, cc.Scene:create()))
        kiln_test.step(0.1)
        kiln_test.step(0.1)
        director:popScene()
        return base
    end },
    { name = "replace", run = function()
        director:replaceScene(cc.TransitionFade:create(0.5, cc.Scene:create()))
        kiln_test.step(0.1)
        kiln_test.step(0.1)
        local target = cc.Scene:create()
        director:replaceScene(target)
        return target
    end },
    { name = "splash", retained = true, run = function()
        local target = cc.Scene:create()
        target:retain()
        local splash = cc.Scene:create()
        splash:registerScriptHandler(function(event)
            if event == "enterTransitionFinish" then director:replaceScene(target) end
        end)
        director:replaceScene(cc.TransitionFade:create(0.2, splash))
        return target
    end },
}, function(row)
    local base = cc.Scene:create()
    director:replaceScene(base)
    kiln_test.step(0.1)
    local target = row.run(base)
    for _ = 1, 10 do kiln_test.step(0.1) end
    T.eq(director:getRunningScene(), target, row.name .. ": the scene asked for last runs")
    T.eq(target:isRunning(), true, row.name .. ": entered")
    local ticks = 0
    target:scheduleUpdateWithPriorityLua(function() ticks = ticks + 1 end, 0)
    kiln_test.step(0.1)
    kiln_test.step(0.1)
    T.eq(ticks, 2, row.name .. ": its updates tick")
    target:unscheduleUpdate()
    if row.retained then target:release() end
end)

-- Two calls in one frame (a double press of "back", a pause screen's
-- "Settings"): the scene that stays on top hears nothing and keeps ticking;
-- a scene that left hears exit (if it ran) and cleanup, once.
local function watched(into)
    local scene = cc.Scene:create()
    scene:registerScriptHandler(function(event) into[#into + 1] = event end)
    return scene
end
-- A pause screen's "Settings": the pause scene leaves as the next comes in.
local function popThenPush(name, pop)
    return { name = name, run = function(_, left)
        director:pushScene(watched(left))
        kiln_test.step(0.1)
        pop()
        director:pushScene(cc.Scene:create())
    end, left = "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup" }
end
T.cases("two calls in one frame", {
    { name = "push, pop", stays = true, run = function(_, left)
        director:pushScene(watched(left))
        director:popScene()
    end, left = "cleanup" },
    { name = "push through a fade, pop", stays = true, run = function(_, left)
        director:pushScene(cc.TransitionFade:create(0.3, watched(left)))
        director:popScene()
    end, left = "cleanup" },
    popThenPush("pop, push", function() director:popScene() end),
    popThenPush("pop to root, push", function() director:popToRootScene() end),
    { name = "a plain push over a fade, then a pop", run = function(_, left)
        director:replaceScene(cc.TransitionFade:create(0.5, cc.Scene:create()))
        kiln_test.step(0.1)
        director:pushScene(watched(left))
        kiln_test.step(0.1)
        director:popScene()
    end, left = "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup" },
    { name = "a fade pushed over a fade, then a pop", run = function(_, left)
        director:pushScene(cc.TransitionFade:create(0.5, cc.Scene:create()))
        kiln_test.step(0.1)
        director:pushScene(cc.TransitionFade:create(0.5, watched(left)))
        kiln_test.step(0.1)
        director:popScene()
    end, left = "enter,exit,cleanup" },
}, function(row)
    local base = cc.Scene:create()
    local heard, left = {}, {}
    base:registerScriptHandler(function(event) heard[#heard + 1] = event end)
    director:replaceScene(base)
    kiln_test.step(0.1)
    local ticks = 0
    base:scheduleUpdateWithPriorityLua(function() ticks = ticks + 1 end, 0)
    heard = {}
    row.run(base, left)
    for _ = 1, 10 do kiln_test.step(0.1) end
    T.eq(table.concat(left, ","), row.left, row.name .. ": the scene that left")
    if row.stays then
        T.eq(table.concat(heard, ","), "", row.name .. ": the scene on top hears nothing")
        T.eq(ticks, 10, row.name .. ": and ticks every frame")
    end
    T.eq(director:getRunningScene():isRunning(), true, row.name .. ": the top runs")
    director:popToRootScene()
    kiln_test.step(0.1)
end)

-- A push and a pop made by the faded-in scene in every frame of the fade, its
-- last among them (a dialog opened and closed at once): the fade still hands
-- over, and leaves with the events on.
T.cases("a push and a pop while a fade ends", {
    { name = "from the scene's update", hook = function(scene, call)
        scene:scheduleUpdateWithPriorityLua(call, 0)
    end },
    { name = "from an action's callback", hook = function(scene, call)
        local node = cc.Node:create()
        scene:addChild(node)
        node:runAction(cc.RepeatForever:create(cc.Sequence:create(cc.DelayTime:create(0), cc.CallFunc:create(call))))
    end },
}, function(row)
    director:replaceScene(cc.Scene:create())
    kiln_test.step(0.1)
    local target = cc.Scene:create()
    local fade = cc.TransitionFade:create(0.3, target)
    local fadeGone = false
    fade:registerScriptHandler(function(event) if event == "cleanup" then fadeGone = true end end)
    row.hook(target, function()
        if director:getRunningScene() == fade then
            director:pushScene(cc.Scene:create())
            director:popScene()
        end
    end)
    director:pushScene(fade)
    for _ = 1, 10 do kiln_test.step(0.1) end
    T.eq(director:getRunningScene() == target, true, row.name .. ": the faded-in scene runs")
    T.eq(fadeGone, true, row.name .. ": the fade is cleaned up")
    T.eq(director:getEventDispatcher():isEnabled(), true, row.name .. ": the events are on")
    director:popToRootScene()
    kiln_test.step(0.1)
end)

-- A pop with a transition (a pop, then a replace with a transition back to the
-- new top: how a game leaves a scene) made from a handler while the director
-- switches: B came in over A through a move-in, and leaves as soon as its
-- entrance ends. A, which stays on the stack, never hears cleanup and runs
-- again with its updates; B hears cleanup once.
T.cases("a pop with a transition from a handler during a switch", {
    { name = "B's enterTransitionFinish", who = "B", event = "enterTransitionFinish" },
    { name = "A's exit", who = "A", event = "exit" },
    { name = "the move-in's exit", who = "move-in", event = "exit" },
}, function(row)
    for _, kind in ipairs({ "TransitionFade", "TransitionCrossFade", "TransitionSlideInL" }) do
        local name = row.name .. ", " .. kind
        local a = cc.Scene:create()
        local ticks = 0
        a:scheduleUpdateWithPriorityLua(function() ticks = ticks + 1 end, 0)
        director:replaceScene(a)
        kiln_test.step(0.1)
        local b = cc.Scene:create()
        local moveIn = cc.TransitionMoveInR:create(0.1, b)
        local left = false
        local heard = { A = {}, B = {}, ["move-in"] = {} }
        local function watch(scene, who)
            scene:registerScriptHandler(function(event)
                heard[who][#heard[who] + 1] = event
                if who == row.who and event == row.event and not left then
                    left = true
                    director:popScene()
                    director:replaceScene(cc[kind]:create(0.2, a))
                end
            end)
        end
        watch(a, "A")
        watch(b, "B")
        watch(moveIn, "move-in")
        director:pushScene(moveIn)
        for _ = 1, 10 do kiln_test.step(0.1) end
        local function times(who, event)
            local n = 0
            for _, e in ipairs(heard[who]) do if e == event then n = n + 1 end end
            return n
        end
        T.eq(left, true, name .. ": the handler left B")
        T.eq(director:getRunningScene() == a, true, name .. ": A runs")
        T.eq(times("A", "cleanup"), 0, name .. ": A never hears cleanup")
        T.eq(heard.A[#heard.A], "enterTransitionFinish", name .. ": A's entrance ends")
        T.eq(times("B", "cleanup"), 1, name .. ": B hears cleanup once")
        T.eq(heard.B[#heard.B], "cleanup", name .. ": and nothing after it")
        local before = ticks
        kiln_test.step(0.1)
        kiln_test.step(0.1)
        T.eq(ticks - before, 2, name .. ": A's updates run")
        T.eq(director:getEventDispatcher():isEnabled(), true, name .. ": the events are on")
        a:unscheduleUpdate()
    end
end)

-- A back key during a fade from A to B (a pop, then a replace with a fade back
-- to A, which starts from B), then a fade to C pushed over that one and popped
-- by a handler in the switch that lets the fade back go. A began to leave;
-- the top again, it hears its entrance end once more: popped before the fade
-- back's scenes exit, A exits with them and comes back; popped later, it ran
-- all along.
T.cases("a scene that began to leave comes back as the top", {
    { name = "B's cleanup", who = "B", event = "cleanup", after = "enterTransitionFinish" },
    { name = "B's exit", who = "B", event = "exit", after = "exit,enter,enterTransitionFinish" },
    { name = "the fade back's exit", who = "fade back", event = "exit", after = "exit,enter,enterTransitionFinish" },
}, function(row)
    local a = cc.Scene:create()
    director:replaceScene(a)
    kiln_test.step(0.1)
    local heard = { A = {}, B = {}, ["fade back"] = {} }
    local armed, popped = false, false
    local function watch(scene, who)
        scene:registerScriptHandler(function(event)
            heard[who][#heard[who] + 1] = event
            if armed and who == row.who and event == row.event then
                armed, popped = false, true
                director:popScene()
            end
        end)
    end
    local b = cc.Scene:create()
    watch(a, "A")
    watch(b, "B")
    director:pushScene(cc.TransitionFade:create(1, b))
    kiln_test.step(0.1)
    kiln_test.step(0.1)
    director:popScene()
    local back = cc.TransitionFade:create(1, a)
    watch(back, "fade back")
    director:replaceScene(back)
    kiln_test.step(0.1)
    kiln_test.step(0.1)
    armed = true
    director:pushScene(cc.TransitionFade:create(0.2, cc.Scene:create()))
    for _ = 1, 12 do kiln_test.step(0.1) end
    T.eq(popped, true, row.name .. ": the handler popped the fade to C")
    T.eq(director:getRunningScene() == a, true, row.name .. ": A runs")
    local last = table.concat(heard.A, ","):match(".*exitTransitionStart,?(.*)$")
    T.eq(last, row.after, row.name .. ": what A heard after it began to leave")
    T.eq(heard.B[#heard.B], "cleanup", row.name .. ": B is let go")
    T.eq(director:getEventDispatcher():isEnabled(), true, row.name .. ": the events are on")
end)

-- A transition whose in scene is a transition: a fade into a cross-fade or a
-- flip that ends before the fade, with it, or after it. C runs in the end and
-- hears enterTransitionFinish once, the events come back, and both transitions
-- are let go.
local function intoATransition(inner, duration)
    return { name = inner .. " of " .. duration .. " s inside a fade of 0.2 s", inner = inner, duration = duration }
end
T.cases("a transition into a transition", {
    intoATransition("TransitionCrossFade", 0.1),
    intoATransition("TransitionCrossFade", 0.2),
    intoATransition("TransitionCrossFade", 0.4),
    intoATransition("TransitionFlipX", 0.1),
    intoATransition("TransitionFlipX", 0.2),
    intoATransition("TransitionFlipX", 0.4),
}, function(row)
    local base = cc.Scene:create()
    director:replaceScene(base)
    kiln_test.step(0.05)
    local c = cc.Scene:create()
    local finishes = 0
    c:registerScriptHandler(function(event)
        if event == "enterTransitionFinish" then finishes = finishes + 1 end
    end)
    local cleanups = {}
    local function watchedTransition(transition, name)
        cleanups[name] = 0
        transition:registerScriptHandler(function(event)
            if event == "cleanup" then cleanups[name] = cleanups[name] + 1 end
        end)
        return transition
    end
    local inner = watchedTransition(cc[row.inner]:create(row.duration, c), "inner")
    director:pushScene(watchedTransition(cc.TransitionFade:create(0.2, inner), "outer"))
    for _ = 1, 20 do kiln_test.step(0.05) end
    T.eq(director:getRunningScene() == c, true, row.name .. ": C runs")
    T.eq(finishes, 1, row.name .. ": C hears enterTransitionFinish once")
    T.eq(director:getEventDispatcher():isEnabled(), true, row.name .. ": the events are on")
    T.eq(cleanups.inner, 1, row.name .. ": the inner transition is let go")
    T.eq(cleanups.outer, 1, row.name .. ": the outer transition is let go")
    director:popScene()
    kiln_test.step(0.05)
end)

-- Director rows.
T.cases("director values", {
    { name = "getWinSize", got = director:getWinSize().width, want = 960 },
    { name = "getVisibleSize", got = director:getVisibleSize().height, want = 640 },
    { name = "isPaused", got = director:isPaused(), want = false },
    { name = "getOpenGLView", got = tolua.type(director:getOpenGLView()), want = "cc.GLViewImpl" },
    { name = "getScheduler", got = tolua.type(director:getScheduler()), want = "cc.Scheduler" },
    { name = "getEventDispatcher", got = tolua.type(director:getEventDispatcher()), want = "cc.EventDispatcher" },
    { name = "getNotificationNode", got = director:getNotificationNode(), want = nil },
}, function(row)
    T.eq(row.got, row.want, row.name)
end)
T.near(director:convertToGL({ x = 0, y = 0 }).y, 640, "convertToGL", 1)
T.near(director:convertToUI({ x = 0, y = 640 }).y, 0, "convertToUI", 1)
director:setAnimationInterval(1 / 30)
T.near(director:getAnimationInterval(), 1 / 30, "animation interval as a double", 1e-12)
director:pause()
T.eq(director:isPaused(), true, "pause")
director:resume()
director:setDisplayStats(false)
T.eq(director:isDisplayStats(), false, "display stats")
director:setNextDeltaTimeZero(true)
T.eq(director:isNextDeltaTimeZero(), true, "next delta time zero")

-- Matrix stacks: the modelview stack is type 0.
director:pushMatrix(0)
director:loadMatrix(0, { 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1 })
local top = director:getMatrix(0)
T.eq(#top, 16, "getMatrix gives sixteen numbers")
T.eq(top[1], 2, "loaded matrix")
director:popMatrix(0)
T.raises(function() director:loadMatrix(0, { 1, 2, 3 }) end, T.invalid("lua_kiln_Director_loadMatrix"), "fifteen numbers")
T.raises(function() director:endToLua(1) end, T.countInstance("cc.Director:end", 1, 0), "endToLua label")

-- The view.
local view = director:getOpenGLView()
view:setDesignResolutionSize(960, 640, 2)
T.eq(view:getResolutionPolicy(), 2, "policy passes unchanged")
T.eq(view:getDesignResolutionSize().width, 960, "design size")
T.eq(view:getFrameSize().width, 960, "frame size")
T.eq(type(view:getVisibleRect().width), "number", "visible rect")
view:setViewName("kiln")
T.eq(view:getViewName(), "kiln", "view name")
T.eq(view:setContentScaleFactor(1), true, "setContentScaleFactor answers the engine's flag")
T.eq(select("#", cc.GLView:getGLContextAttrs()), 0, "getGLContextAttrs reports no result")
T.raises(function() cc.GLView:setGLContextAttrs() end, T.countStatic("cc.GLView:setGLContextAttrs", 0, 1), "count")
