-- Objects that call a script function and are removed by it: schedules,
-- node events, actions, event listeners fed through the window's entry,
-- physics contacts, the studio armature and timeline, Spine and DragonBones
-- skeletons, the video player, the GL node's drawing and the assets
-- manager. For each kind the handler removes its sender, or the sender's
-- parent, or does either and then collects garbage. The sender must live
-- until the handler's caller is done with it (freed right there, the
-- engine method that called the handler would go on in freed memory), be
-- freed after the frame (nothing leaks), and its method must go on as
-- before: the event is not sent again, and a sibling after the sender still
-- gets its own life-cycle events from the loops over children the handler
-- changed. The script may also have retained the sender and release it
-- there, or replace the running scene instead. Last, senders outside the
-- node tree let go of by their own handlers: requests, sockets, the
-- manifest updater and sounds.

local FRAME = 1 / 60
local director = cc.Director:getInstance()
local dispatcher = director:getEventDispatcher()
local scheduler = director:getScheduler()
local dir = kiln_test.tmp_dir

-- True while the native object behind `object` is there: the userdata of a
-- freed object raises on every call.
local function alive(object)
    return object ~= nil and (pcall(function() return object:getReferenceCount() end))
end

local function steps(count, dt)
    for _ = 1, count do
        kiln_test.step(dt or FRAME)
    end
end

-- Steps frames until `done()` (at most `limit` frames); true when it came.
local function stepUntil(done, limit, dt)
    for _ = 1, limit or 120 do
        if done() then
            return true
        end
        kiln_test.step(dt or FRAME)
    end
    return done()
end

-- A fresh running scene for each case (a physics one on request).
local function freshScene(physics)
    local scene = physics and cc.Scene:createWithPhysics() or cc.Scene:create()
    if director:getRunningScene() then
        director:replaceScene(scene)
    else
        director:runWithScene(scene)
    end
    kiln_test.step(FRAME)
    return scene
end

-- The events of a node's life, in their order.
local LIFE = "enter enterTransitionFinish exitTransitionStart exit cleanup"

local function lifeLogger(node)
    local log = {}
    node:registerScriptHandler(function(event) log[#log + 1] = event end)
    return log
end

-- What is wrong with a node's events: one sent twice, an entered node never
-- exited (it stays running outside the scene), an exit before any enter, no
-- single cleanup. The empty string when nothing is.
local function lifeFaults(log)
    local count, faults = {}, {}
    for _, event in ipairs(log) do
        count[event] = (count[event] or 0) + 1
        if count[event] == 2 then
            faults[#faults + 1] = event .. " twice"
        end
        if event == "exit" and not count.enter then
            faults[#faults + 1] = "exit before enter"
        end
    end
    if count.enter and not count.exit then
        faults[#faults + 1] = "never exited"
    end
    if count.cleanup ~= 1 then
        faults[#faults + 1] = "no single cleanup"
    end
    return table.concat(faults, ", ")
end

-- Fixture files -------------------------------------------------------------

-- Studio armature: "rig" plays "once" (a START without blend-in, then a
-- COMPLETE), "loop" (LOOP_COMPLETE) and "marks" (the frame event "mid").
local files = dofile(debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$") .. "/harness/studio_files.lua")
local key = files.key
files.sheet(dir, "senders_rig", { "body.png" })
ccs.ArmatureDataManager:getInstance():addArmatureFileInfo(files.writeArmature(dir, {
    name = "senders_rig",
    bones = { { name = "body", displays = { "body.png" } } },
    movements = {
        { name = "once", dr = 4, to = 0, drTW = 4, lp = false, tracks = { body = { key(0, 0), key(3, 30) } } },
        { name = "loop", dr = 4, to = 0, drTW = 4, lp = true, tracks = { body = { key(0, 0), key(3, 30) } } },
        { name = "marks", dr = 10, to = 0, drTW = 10, lp = true,
          tracks = { body = { key(0, 0), key(5, 50, "mid"), key(9, 90) } } },
    },
    textures = { { name = "body" } },
    sheets = { "senders_rig.plist" },
}))
local MOVEMENT = { START = 0, COMPLETE = 1, LOOP_COMPLETE = 2 }

-- Spine: one bone with a bounding box (no atlas pages needed); "walk" lasts
-- a second with the events "hit" and "tick".
local SPINE_SKELETON = T.writeTempFile("senders_spine.json", [[
{"bones":[{"name":"root"}],
 "slots":[{"name":"s","bone":"root","attachment":"box"}],
 "skins":{"default":{"s":{"box":{"type":"boundingbox","vertices":[0,0,1,0,1,1]}}}},
 "events":{"hit":{},"tick":{}},
 "animations":{
   "walk":{"bones":{"root":{"rotate":[{"time":0,"angle":0},{"time":1,"angle":90}]}},
           "events":[{"time":0.25,"name":"hit"},{"time":0.5,"name":"tick"}]}}}
]])
local SPINE_ATLAS = T.writeTempFile("senders_spine.atlas", "")
local SPINE = { start = 0, ["end"] = 1, complete = 2, event = 3 }

-- DragonBones: "walk" has a clip frame event at its start and a bone frame
-- event half-way; "idle" plays twice (a loop completion, then completion).
T.writeTempFile("senders_db.xml", [[
<dragonBones name="senders_db" version="2.3" frameRate="10">
  <armature name="body">
    <bone name="root"><transform x="0" y="0"/></bone>
    <bone name="arm" parent="root"><transform x="30" y="0"/></bone>
    <skin name="">
      <slot name="armSlot" parent="arm" z="1">
        <display name="red" type="image"><transform x="0" y="0" pX="8" pY="4"/></display>
      </slot>
    </skin>
    <animation name="walk" duration="10" loop="0">
      <frame duration="5" event="step"/><frame duration="5"/>
      <timeline name="root"><frame duration="10"><transform x="0" y="0"/></frame></timeline>
      <timeline name="arm">
        <frame duration="5" tweenEasing="0"><transform x="30" y="0"/></frame>
        <frame duration="5" event="armUp"><transform x="50" y="0"/></frame>
      </timeline>
    </animation>
    <animation name="idle" duration="4" loop="2">
      <timeline name="root"><frame duration="4"><transform x="0" y="0"/></frame></timeline>
      <timeline name="arm"><frame duration="4"><transform x="30" y="0"/></frame></timeline>
    </animation>
  </armature>
</dragonBones>
]])
T.writeTempFile("senders_db_tex.xml", [[
<TextureAtlas name="senders_db" imagePath="senders_db.png">
  <SubTexture name="red" x="0" y="0" width="16" height="8"/>
</TextureAtlas>
]])
freshScene()
T.writeRedImage(dir .. "/senders_db.png", 16, 8)
local factory = db.DBCCFactory:getInstance()
T.truthy(factory:loadDragonBonesData(dir .. "/senders_db.xml", "senders_db") ~= nil, "DragonBones skeleton loaded")
T.truthy(factory:loadTextureAtlas(dir .. "/senders_db_tex.xml", "senders_db") ~= nil, "DragonBones atlas loaded")
local DB = { frame = 1, boneFrame = 2, complete = 7, loopComplete = 8 }

-- The rows --------------------------------------------------------------------
--
-- make(case) builds the sender inside case.holder (a node of the running
-- scene) and registers case.hit as (part of) its handler; fire(case) makes it
-- call the handler; more(case), when given, repeats the trigger after the
-- sender is gone (the handler must not run again). case.also lists other
-- objects the removal lets go (listeners, actions): alive in the handler,
-- freed after the frame. detached: the holder joins the scene in fire.
-- settle(case), when given, waits for the sender's own work to end (a
-- transfer) before the check that it is freed after the frame; check(case,
-- label, way) checks what the row adds.

-- A node in the holder with a listener made by `listen(hit)` at scene-graph
-- priority.
local function listenerRow(name, listen, fire, more)
    return {
        name = name,
        make = function(case)
            local node = cc.Node:create()
            case.holder:addChild(node)
            local listener = listen(case)
            dispatcher:addEventListenerWithSceneGraphPriority(listener, node)
            case.also = { listener }
            return node
        end,
        fire = fire,
        more = more,
    }
end

local function plainNode(case)
    local node = cc.Node:create()
    case.holder:addChild(node)
    return node
end

-- A plain node that runs the action `make(case)` makes when fired (made
-- earlier, a call would come in the frame that made the node).
local function actionRow(name, make)
    return {
        name = name,
        make = plainNode,
        fire = function(case)
            case.sender:runAction(make(case))
            stepUntil(function() return case.calls > 0 end, 10)
        end,
        more = function() steps(10) end,
    }
end

-- Functions of the nodes the script touch system calls, by node.
local touchedNodes = setmetatable({}, { __mode = "k" })
rawset(cc.Node, "EventDispatcher", function(node, _, event)
    local heard = touchedNodes[node]
    if heard then
        return heard(event)
    end
    return false
end)

local function touch(phase, id)
    kiln_test.touch(phase, id or 1, 100, 100)
end

-- A node of the script touch system under the touch, whose event function
-- calls the handler on the capture phase of `phase`: the node must hear
-- nothing of the touch after that.
local function scriptTouchRow(name, phase, fire)
    return {
        name = name,
        make = function(case)
            local node = plainNode(case)
            node:setContentSize({ width = 100, height = 100 })
            node:setPosition(50, 490)
            node:setTouchEnabled(true)
            case.heard = {}
            touchedNodes[node] = function(event)
                case.heard[#case.heard + 1] = event.name .. ":" .. event.phase
                if event.name == phase and event.phase == "capturing" then
                    case.hit()
                end
                return true
            end
            return node
        end,
        fire = fire,
        more = function() touch("moved") touch("ended") end,
        check = function(case, label, way)
            if way.scene then
                -- Still in the scene for the rest of that touch, gone before the next.
                T.eq(case.heard[#case.heard], phase .. ":targeting", label .. ": the last phase the node heard")
            else
                T.eq(case.heard[#case.heard], phase .. ":capturing", label .. ": the last phase the node heard")
            end
        end,
    }
end

-- A node whose node-event handler removes it on `event`; the sender's own
-- events are kept for the check (`expected`; with the scene replaced instead,
-- `replaced`, by default the same).
local function nodeEventRow(name, event, fire, expected, detached, replaced)
    return {
        name = name,
        detached = detached,
        make = function(case)
            local node = cc.Node:create()
            case.holder:addChild(node)
            case.life = {}
            node:registerScriptHandler(function(e)
                case.life[#case.life + 1] = e
                if e == event then
                    case.hit()
                end
            end)
            return node
        end,
        fire = fire,
        check = function(case, label, way)
            T.eq(table.concat(case.life, " "), way.scene and replaced or expected, label .. ": the sender's events")
        end,
    }
end

-- Removes the holder's parent (a node of the scene made for the exit rows).
local function removeOuter(case)
    case.outer:removeFromParent()
end

local function spineRow(name, kind, fire)
    return {
        name = name,
        make = function(case)
            local node = sp.SkeletonAnimation:create(SPINE_SKELETON, SPINE_ATLAS, 1)
            case.holder:addChild(node)
            node:registerSpineEventHandler(function() case.hit() end, kind)
            return node
        end,
        fire = fire,
        more = function() steps(4, 0.25) end,
    }
end

local function armatureRow(name, movement, kind, updates)
    return {
        name = name,
        make = function(case)
            local armature = ccs.Armature:create("senders_rig")
            case.holder:addChild(armature)
            local animation = armature:getAnimation()
            if kind == "frame" then
                animation:setFrameEventCallFunc(function() case.hit() end)
            else
                animation:setMovementEventCallFunc(function(_, type)
                    if type == kind then
                        case.hit()
                    end
                end)
            end
            case.movement = movement
            return armature
        end,
        fire = function(case)
            case.sender:getAnimation():play(case.movement, 0)
            stepUntil(function() return case.calls > 0 end, updates)
        end,
        more = function() steps(30) end,
    }
end

local function dragonBonesRow(name, clip, type)
    return {
        name = name,
        make = function(case)
            local node = factory:buildArmatureNode("body", "senders_db")
            case.holder:addChild(node)
            local handler = function(event)
                if event.type == type then
                    case.hit()
                end
            end
            if type == DB.frame or type == DB.boneFrame then
                node:registerFrameEventHandler(handler)
            else
                node:registerAnimationEventHandler(handler)
            end
            node:getAnimation():gotoAndPlay(clip, 0, -1, -1, 0, "", 3, true, false)
            return node
        end,
        fire = function(case) stepUntil(function() return case.calls > 0 end, 30, 0.1) end,
        more = function() steps(20, 0.1) end,
    }
end

-- DragonBones events that scripts hear through the armature's own event
-- dispatcher (a custom listener under the event's name), of a clip that
-- starts in fire: "walk" (playing from make on, unless `first` is nil) makes
-- way for "idle", fading in over `fade` seconds while "walk" fades out.
local function dragonBonesFadeRow(name, event, first, fade)
    return {
        name = name,
        make = function(case)
            local node = factory:buildArmatureNode("body", "senders_db")
            case.holder:addChild(node)
            local listener = cc.EventListenerCustom:create(event, function() case.hit() end)
            node:getCCEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
            case.also = { listener }
            if first then
                node:getAnimation():gotoAndPlay(first, 0, -1, -1, 0, "", 3, true, false)
            end
            return node
        end,
        fire = function(case)
            case.sender:getAnimation():gotoAndPlay("idle", fade, -1, -1, 0, "", 3, true, false)
            stepUntil(function() return case.calls > 0 end, 30, 0.1)
        end,
        more = function() steps(20, 0.1) end,
    }
end

local function timelineRow(name, last)
    return {
        name = name,
        make = function(case)
            local node = cc.Node:create()
            node:setUserObject(ccs.ActionTimelineData:create(1))
            case.holder:addChild(node)
            local action = ccs.ActionTimeline:create()
            local events = ccs.Timeline:create()
            events:setActionTag(1)
            local frame = ccs.EventFrame:create()
            frame:setFrameIndex(2)
            frame:setEvent("go")
            events:addFrame(frame)
            action:addTimeline(events)
            action:setDuration(6)
            if last then
                action:setLastFrameCallFunc(function() case.hit() end)
            else
                action:setFrameEventCallFunc(function() case.hit() end)
            end
            node:runAction(action)
            action:gotoFrameAndPlay(0, true)
            case.also = { action }
            return node
        end,
        fire = function(case) stepUntil(function() return case.calls > 0 end, 30) end,
        more = function() steps(30) end,
    }
end

-- A box falling on a floor in a physics scene; its contact listener (at the
-- box's scene-graph priority) calls the handler on `kind` (53 to 56).
local function contactRow(name, kind)
    return {
        name = name,
        physics = true,
        make = function(case)
            local floor = cc.Node:create()
            local floorBody = cc.PhysicsBody:createEdgeSegment({ x = -200, y = 0 }, { x = 200, y = 0 })
            floorBody:setContactTestBitmask(-1)
            floor:setPhysicsBody(floorBody)
            case.scene:addChild(floor)
            local box = cc.Node:create()
            box:setPosition(0, 20)
            local body = cc.PhysicsBody:createBox({ width = 10, height = 10 })
            body:setContactTestBitmask(-1)
            box:setPhysicsBody(body)
            case.holder:addChild(box)
            case.body = body
            local listener = cc.EventListenerPhysicsContact:create()
            case.touching = false
            listener:registerScriptHandler(function()
                case.touching = true
                return true
            end, 53)
            listener:registerScriptHandler(function()
                case.hit()
                return true
            end, kind)
            dispatcher:addEventListenerWithSceneGraphPriority(listener, box)
            case.also = { listener }
            return box
        end,
        fire = function(case)
            if kind == 56 then
                -- Touching first, then thrown up and away (unless a bounce
                -- separated them already).
                stepUntil(function() return case.touching end, 120)
                if case.calls == 0 then
                    case.body:setVelocity({ x = 0, y = 400 })
                end
            end
            stepUntil(function() return case.calls > 0 end, 120)
        end,
        more = function() steps(30) end,
    }
end

local rows = {
    -- Schedules.
    {
        name = "scheduled update",
        make = function(case)
            local node = cc.Node:create()
            case.holder:addChild(node)
            node:scheduleUpdateWithPriorityLua(function() case.hit() end, 0)
            return node
        end,
        fire = function() kiln_test.step(FRAME) end,
        more = function() steps(3) end,
    },
    {
        name = "script timer removing a node",
        make = function(case)
            local node = cc.Node:create()
            case.holder:addChild(node)
            case.entry = scheduler:scheduleScriptFunc(function()
                scheduler:unscheduleScriptEntry(case.entry)
                case.hit()
            end, 0, false)
            return node
        end,
        fire = function() kiln_test.step(FRAME) end,
        more = function() steps(3) end,
    },
    -- Actions.
    actionRow("call after a delay", function(case)
        return cc.Sequence:create(cc.DelayTime:create(0.05), cc.CallFunc:create(function() case.hit() end))
    end),
    actionRow("call, then a move", function(case)
        return cc.Sequence:create(cc.CallFunc:create(function() case.hit() end), cc.MoveBy:create(0.1, { x = 50, y = 0 }))
    end),
    {
        -- Taking the node out cleans it up, which stops its sequence at once:
        -- the second call does not come, not even in that step. A replaced
        -- scene is cleaned up only at the next frame's switch: the sequence
        -- finishes the step it is in, and the second call comes once, with
        -- its node still there.
        name = "call, then another call",
        make = plainNode,
        fire = function(case)
            case.second = {}
            case.sender:runAction(cc.Sequence:create(cc.CallFunc:create(function() case.hit() end),
                cc.CallFunc:create(function(target)
                    case.second[#case.second + 1] = target == case.sender and alive(target)
                end)))
            kiln_test.step(FRAME)
        end,
        more = function() steps(3) end,
        check = function(case, label)
            if not case.way.scene then
                T.eq(#case.second, 0, label .. ": the stopped sequence made no second call")
                return
            end
            T.eq(#case.second, 1, label .. ": the second call came once")
            T.eq(case.second[1], true, label .. ": with the removed node alive")
        end,
    },
    actionRow("repeated call", function(case)
        return cc.RepeatForever:create(cc.Sequence:create(cc.CallFunc:create(function() case.hit() end),
            cc.DelayTime:create(0)))
    end),

    -- Node events.
    nodeEventRow("node enter", "enter", function(case) case.outer:addChild(case.holder) end,
        "enter exitTransitionStart exit cleanup", true, LIFE),
    nodeEventRow("node enter transition finished", "enterTransitionFinish",
        function(case) case.outer:addChild(case.holder) end, LIFE, true),
    nodeEventRow("node exit transition started", "exitTransitionStart", removeOuter, LIFE),
    nodeEventRow("node exit", "exit", removeOuter, LIFE),
    nodeEventRow("node cleanup", "cleanup", removeOuter, LIFE),
    nodeEventRow("node exit while the script removes it", "exit", function(case) case.sender:removeFromParent() end,
        LIFE),
    nodeEventRow("node cleanup while the script removes it", "cleanup",
        function(case) case.sender:removeFromParent() end, LIFE),
    nodeEventRow("node exit transition of a scene transition", "exitTransitionStart", function(case)
        director:replaceScene(cc.TransitionFade:create(0.1, cc.Scene:create()))
        stepUntil(function() return case.calls > 0 end, 10)
        -- The transition ends.
        steps(10)
    end, LIFE),
    nodeEventRow("node exit after a scene transition", "exit", function(case)
        director:replaceScene(cc.TransitionFade:create(0.1, cc.Scene:create()))
        stepUntil(function() return case.calls > 0 end, 30)
    end, LIFE),
    nodeEventRow("node exit on a scene change", "exit", function()
        director:replaceScene(cc.Scene:create())
        kiln_test.step(FRAME)
    end, LIFE),

    -- Event listeners.
    listenerRow("touch began", function(case)
        local listener = cc.EventListenerTouchOneByOne:create()
        listener:registerScriptHandler(function() case.hit() return true end, 40)
        for kind = 41, 43 do
            listener:registerScriptHandler(function() case.hit() end, kind)
        end
        return listener
    end, function() touch("began") end, function() touch("moved") touch("ended") end),
    listenerRow("touch moved", function(case)
        local listener = cc.EventListenerTouchOneByOne:create()
        listener:registerScriptHandler(function() return true end, 40)
        for kind = 41, 43 do
            listener:registerScriptHandler(function() case.hit() end, kind)
        end
        return listener
    end, function() touch("began") touch("moved") end, function() touch("moved") touch("ended") end),
    listenerRow("touch ended", function(case)
        local listener = cc.EventListenerTouchOneByOne:create()
        listener:registerScriptHandler(function() return true end, 40)
        listener:registerScriptHandler(function() case.hit() end, 42)
        listener:registerScriptHandler(function() case.hit() end, 43)
        return listener
    end, function() touch("began") touch("ended") end, function() touch("began") touch("ended") end),
    listenerRow("touches began", function(case)
        local listener = cc.EventListenerTouchAllAtOnce:create()
        for kind = 44, 47 do
            listener:registerScriptHandler(function() case.hit() end, kind)
        end
        return listener
    end, function() touch("began") end, function() touch("moved") touch("ended") end),
    listenerRow("touches ended", function(case)
        local listener = cc.EventListenerTouchAllAtOnce:create()
        listener:registerScriptHandler(function() case.hit() end, 46)
        return listener
    end, function() touch("began") touch("ended") end, function() touch("began") touch("ended") end),
    listenerRow("touch cancelled", function(case)
        local listener = cc.EventListenerTouchOneByOne:create()
        listener:registerScriptHandler(function() return true end, 40)
        for kind = 41, 43 do
            listener:registerScriptHandler(function() case.hit() end, kind)
        end
        return listener
    end, function() touch("began") touch("cancelled") end, function() touch("began") touch("cancelled") end),
    listenerRow("touches moved", function(case)
        local listener = cc.EventListenerTouchAllAtOnce:create()
        for kind = 45, 47 do
            listener:registerScriptHandler(function() case.hit() end, kind)
        end
        return listener
    end, function() touch("began") touch("moved") end, function() touch("moved") touch("ended") end),
    listenerRow("touches cancelled", function(case)
        local listener = cc.EventListenerTouchAllAtOnce:create()
        listener:registerScriptHandler(function() case.hit() end, 47)
        return listener
    end, function() touch("began") touch("cancelled") end, function() touch("began") touch("cancelled") end),
    listenerRow("key pressed", function(case)
        local listener = cc.EventListenerKeyboard:create()
        listener:registerScriptHandler(function() case.hit() end, 38)
        listener:registerScriptHandler(function() case.hit() end, 39)
        return listener
    end, function() kiln_test.key(7, true) end, function() kiln_test.key(7, false) kiln_test.key(7, true) end),
    listenerRow("key released", function(case)
        local listener = cc.EventListenerKeyboard:create()
        listener:registerScriptHandler(function() end, 38)
        listener:registerScriptHandler(function() case.hit() end, 39)
        return listener
    end, function() kiln_test.key(7, true) kiln_test.key(7, false) end,
        function() kiln_test.key(7, true) kiln_test.key(7, false) end),
    listenerRow("mouse down", function(case)
        local listener = cc.EventListenerMouse:create()
        for kind = 48, 51 do
            listener:registerScriptHandler(function() case.hit() end, kind)
        end
        return listener
    end, function() kiln_test.mouse(1) end, function() kiln_test.mouse(2) kiln_test.mouse(3) end),
    listenerRow("mouse up", function(case)
        local listener = cc.EventListenerMouse:create()
        listener:registerScriptHandler(function() case.hit() end, 49)
        return listener
    end, function() kiln_test.mouse(2) end, function() kiln_test.mouse(2) end),
    listenerRow("mouse move", function(case)
        local listener = cc.EventListenerMouse:create()
        listener:registerScriptHandler(function() case.hit() end, 50)
        return listener
    end, function() kiln_test.mouse(3) end, function() kiln_test.mouse(3) end),
    listenerRow("mouse scroll", function(case)
        local listener = cc.EventListenerMouse:create()
        listener:registerScriptHandler(function() case.hit() end, 51)
        return listener
    end, function() kiln_test.mouse(4) end, function() kiln_test.mouse(4) end),
    listenerRow("custom event", function(case)
        return cc.EventListenerCustom:create("senders_custom", function() case.hit() end)
    end, function() dispatcher:dispatchEvent(cc.EventCustom:new("senders_custom")) end,
        function() dispatcher:dispatchEvent(cc.EventCustom:new("senders_custom")) end),
    listenerRow("acceleration", function(case)
        return cc.EventListenerAcceleration:create(function() case.hit() end)
    end, function() kiln_test.accelerate(0, 1, 0, 1) end, function() kiln_test.accelerate(0, 1, 0, 2) end),
    {
        name = "focus",
        make = function(case)
            local widget = ccui.Widget:create()
            widget:setFocusEnabled(true)
            case.holder:addChild(widget)
            local listener = cc.EventListenerFocus:create()
            listener:registerScriptHandler(function(_, got)
                if got == case.sender then
                    case.hit()
                end
            end)
            dispatcher:addEventListenerWithSceneGraphPriority(listener, widget)
            case.also = { listener }
            return widget
        end,
        fire = function(case) case.sender:requestFocus() end,
        check = function(case, label)
            T.eq(ccui.Widget:create():getCurrentFocusedWidget(), nil, label .. ": the freed widget has no focus")
        end,
    },
    {
        name = "layer touch",
        make = function(case)
            local layer = cc.Layer:create()
            case.holder:addChild(layer)
            layer:registerScriptTouchHandler(function()
                case.hit()
                return true
            end)
            layer:setTouchEnabled(true)
            return layer
        end,
        fire = function() touch("began") end,
        more = function() touch("moved") touch("ended") end,
    },
    {
        name = "layer touches",
        make = function(case)
            local layer = cc.Layer:create()
            case.holder:addChild(layer)
            layer:registerScriptTouchHandler(function() case.hit() end, true)
            layer:setTouchEnabled(true)
            return layer
        end,
        fire = function() touch("began") end,
        more = function() touch("moved") touch("ended") end,
    },
    {
        name = "layer key",
        make = function(case)
            local layer = cc.Layer:create()
            case.holder:addChild(layer)
            layer:registerScriptKeypadHandler(function() case.hit() end)
            layer:setKeyboardEnabled(true)
            return layer
        end,
        fire = function()
            kiln_test.key(7, true)
            kiln_test.key(7, false)
        end,
        more = function()
            kiln_test.key(7, true)
            kiln_test.key(7, false)
        end,
    },
    {
        name = "layer acceleration",
        make = function(case)
            local layer = cc.Layer:create()
            case.holder:addChild(layer)
            layer:registerScriptAccelerateHandler(function() case.hit() end)
            layer:setAccelerometerEnabled(true)
            return layer
        end,
        fire = function() kiln_test.accelerate(0, 1, 0, 1) end,
        more = function() kiln_test.accelerate(0, 1, 0, 2) end,
    },
    scriptTouchRow("script touch began", "began", function() touch("began") end),
    scriptTouchRow("script touch moved", "moved", function() touch("began") touch("moved") end),
    scriptTouchRow("script touch ended", "ended", function() touch("began") touch("ended") end),
    contactRow("contact begin", 53),
    contactRow("contact pre-solve", 54),
    contactRow("contact post-solve", 55),
    contactRow("contact separate", 56),

    -- The studio armature and timeline.
    armatureRow("armature movement start", "once", MOVEMENT.START, 2),
    armatureRow("armature movement complete", "once", MOVEMENT.COMPLETE, 30),
    armatureRow("armature loop complete", "loop", MOVEMENT.LOOP_COMPLETE, 30),
    armatureRow("armature frame event", "marks", "frame", 30),
    timelineRow("timeline frame event", false),
    timelineRow("timeline last frame", true),

    -- Skeletons.
    spineRow("spine start", SPINE.start, function(case) case.sender:setAnimation(0, "walk", false) end),
    spineRow("spine event", SPINE.event, function(case)
        case.sender:setAnimation(0, "walk", false)
        stepUntil(function() return case.calls > 0 end, 8, 0.25)
    end),
    spineRow("spine complete", SPINE.complete, function(case)
        case.sender:setAnimation(0, "walk", false)
        stepUntil(function() return case.calls > 0 end, 8, 0.25)
    end),
    spineRow("spine end", SPINE["end"], function(case)
        case.sender:setAnimation(0, "walk", false)
        stepUntil(function() return case.calls > 0 end, 8, 0.25)
    end),
    dragonBonesRow("dragonbones frame event", "walk", DB.frame),
    dragonBonesRow("dragonbones bone frame event", "walk", DB.boneFrame),
    dragonBonesRow("dragonbones loop complete", "idle", DB.loopComplete),
    dragonBonesRow("dragonbones complete", "idle", DB.complete),
    dragonBonesFadeRow("dragonbones start", "start", nil, 0),
    dragonBonesFadeRow("dragonbones fade in", "fadeIn", "walk", 0.3),
    dragonBonesFadeRow("dragonbones fade in complete", "fadeInComplete", "walk", 0.3),
    dragonBonesFadeRow("dragonbones fade out", "fadeOut", "walk", 0.3),
    dragonBonesFadeRow("dragonbones fade out complete", "fadeOutComplete", "walk", 0.3),

    -- Others.
    {
        name = "video player event",
        make = function(case)
            local player = ccexp.VideoPlayer:create()
            case.holder:addChild(player)
            player:addEventListener(function() case.hit() end)
            return player
        end,
        fire = function(case) case.sender:onPlayEvent(0) end,
    },
    {
        name = "GL node drawing",
        make = function(case)
            local node = cc.GLNode:create()
            case.holder:addChild(node)
            node:registerScriptDrawHandler(function() case.hit() end)
            return node
        end,
        fire = function() kiln_test.step(FRAME) end,
        more = function() steps(3) end,
    },
}

-- The assets manager reports a missing version file to its error function.
local base = kiln_test.http_server()
rows[#rows + 1] = {
    name = "assets manager error",
    make = function(case)
        local manager = cc.AssetsManager:create(base .. "/package.zip", base .. "/senders-missing", dir .. "/am/",
            function() case.hit() end, function() end, function() end)
        case.holder:addChild(manager)
        return manager
    end,
    fire = function(case)
        case.sender:checkUpdate()
        kiln_test.wait_until(function() return case.calls > 0 end, 10)
    end,
    more = function() steps(5) end,
}

-- A package the assets manager installs: it reports progress, then success.
-- A manager removed by its handler keeps its transfer until that ends; the
-- check waits for the end, then the manager must go with the frame.
assert(kiln_test.zip(dir .. "/senders.zip", { { "senders.txt", string.rep("x", 4096) } }))
local senderPackage = assert(io.open(dir .. "/senders.zip", "rb")):read("*a")
kiln_test.http_file("/senders.zip", senderPackage)
kiln_test.http_reply("/senders-version", 200, "3\nmd5:" .. kiln_test.md5(senderPackage) .. "\n")
local storages = 0
local function managerRow(name, onProgress)
    return {
        name = name,
        make = function(case)
            storages = storages + 1
            case.percents = {}
            local manager = cc.AssetsManager:create(base .. "/senders.zip", base .. "/senders-version",
                dir .. "/am-" .. storages .. "/",
                function(code) case.ended = "error " .. code end,
                function(percent)
                    case.percents[#case.percents + 1] = percent
                    if onProgress and #case.percents == 1 then
                        case.hit()
                    end
                end,
                function()
                    case.ended = "success"
                    if not onProgress then
                        case.hit()
                    end
                end)
            case.holder:addChild(manager)
            manager:deleteVersion()
            return manager
        end,
        fire = function(case)
            case.sender:update()
            kiln_test.wait_until(function() return case.calls > 0 end, 10)
        end,
        settle = function(case) kiln_test.wait_until(function() return case.ended ~= nil end, 10) end,
        more = function() steps(5) end,
        check = function(case, label)
            T.eq(case.ended, "success", label .. ": the update went on to its end")
            local rising = true
            for i = 2, #case.percents do
                rising = rising and case.percents[i] > case.percents[i - 1]
            end
            T.truthy(rising, label .. ": each percent heard once (" .. table.concat(case.percents, ",") .. ")")
        end,
    }
end
rows[#rows + 1] = managerRow("assets manager progress", true)
rows[#rows + 1] = managerRow("assets manager success", false)

-- The manifest updater's listener, at the scene-graph priority of a node:
-- its handler removes the node (and with it the listener) when it hears
-- `code`. The script holds the updater until its update has ended.
local exApp = "senders-app/"
local EX_MANIFEST = '{"version": "%s", "packageUrl": "' .. base .. '/senders-assets", "remoteManifestUrl": "'
    .. base .. '/senders-project.manifest", "remoteVersionUrl": "' .. base .. '/senders-version.manifest",'
    .. ' "searchPaths": [], "assets": {%s}}'
cc.FileUtils:getInstance():createDirectory(dir .. "/" .. exApp)
local exManifest = T.writeTempFile(exApp .. "project.manifest", string.format(EX_MANIFEST, "1.0", ""))
kiln_test.http_reply("/senders-version.manifest", 200, '{"version": "1.1"}')
kiln_test.http_file("/senders-project.manifest", string.format(EX_MANIFEST, "1.1",
    string.format('"a.txt": {"path": "a.txt", "md5": "%s"}', kiln_test.md5("alpha"))))
kiln_test.http_file("/senders-assets/a.txt", "alpha")
-- Event codes and states of the manifest updater.
local EX = { newVersion = 3, progression = 5, assetUpdated = 6, finished = 8, upToDate = 9, failed = 10 }
local function newUpdater()
    storages = storages + 1
    return cc.AssetsManagerEx:create(exManifest, dir .. "/ex-" .. storages .. "/")
end
local function updaterRow(name, code)
    return {
        name = name,
        -- A new version is found twice, by the version file and then by the
        -- manifest, which may come before a replaced scene's switch.
        repeats = code == EX.progression or code == EX.newVersion,
        make = function(case)
            local node = cc.Node:create()
            case.holder:addChild(node)
            local updater = newUpdater()
            updater:retain()
            case.updater = updater
            local listener = cc.EventListenerAssetsManagerEx:create(updater, function(event)
                if event:getEventCode() == code then
                    case.hit()
                end
            end)
            dispatcher:addEventListenerWithSceneGraphPriority(listener, node)
            case.also = { listener }
            return node
        end,
        fire = function(case)
            case.updater:update()
            kiln_test.wait_until(function() return case.calls > 0 end, 10)
        end,
        settle = function(case)
            kiln_test.wait_until(function()
                local state = case.updater:getState()
                return state == EX.upToDate or state == EX.failed
            end, 10)
        end,
        check = function(case, label)
            T.eq(case.updater:getState(), EX.upToDate, label .. ": the update went on to its end")
            case.updater:release()
        end,
    }
end
rows[#rows + 1] = updaterRow("updater-ex listener, new version", EX.newVersion)
rows[#rows + 1] = updaterRow("updater-ex listener, progression", EX.progression)
rows[#rows + 1] = updaterRow("updater-ex listener, asset updated", EX.assetUpdated)
rows[#rows + 1] = updaterRow("updater-ex listener, finished", EX.finished)

-- The script may also hold the sender itself (retained when made) and let go
-- of it in the handler, or replace the running scene: the sender then goes
-- with the old scene, at the next frame's switch.
local WAYS = {
    { name = "removes itself" },
    { name = "removes its parent", parent = true },
    { name = "removes itself and collects", collect = true },
    { name = "removes its parent and collects", parent = true, collect = true },
    { name = "removes itself and releases it", release = true },
    { name = "removes its parent, releases it and collects", parent = true, release = true, collect = true },
    { name = "replaces the scene", scene = true },
}

local function runCase(row, way)
    local label = row.name .. " / " .. way.name
    local scene = freshScene(row.physics)
    local outer = cc.Node:create()
    scene:addChild(outer)
    local holder = cc.Node:create()
    local case = { calls = 0, scene = scene, outer = outer, holder = holder, also = {}, way = way }
    function case.hit()
        -- Only from fire on: the frame that made the sender has its
        -- autorelease pool holding it too.
        if not case.armed then
            return
        end
        case.calls = case.calls + 1
        if case.calls > 1 then
            return
        end
        local sender = case.sender
        local parent = sender:getParent()
        case.parent = parent
        if way.scene then
            director:replaceScene(cc.Scene:create())
        elseif way.parent then
            parent:removeFromParent()
        else
            sender:removeFromParent()
        end
        if way.release then
            sender:release()
        end
        if way.collect then
            collectgarbage("collect")
        end
        case.senderInside = alive(sender)
        case.parentInside = alive(parent)
        case.alsoInside = {}
        for i, object in ipairs(case.also) do
            case.alsoInside[i] = alive(object)
        end
    end
    case.sender = row.make(case)
    if way.release then
        case.sender:retain()
    end
    -- A sibling after the sender: the loops over the holder's children must
    -- not skip it when the sender leaves under them.
    local sibling = cc.Node:create()
    holder:addChild(sibling)
    local siblingLife = lifeLogger(sibling)
    if row.detached then
        -- Kept by the script until fire adds it.
        holder:retain()
    else
        outer:addChild(holder)
    end
    kiln_test.step(FRAME)

    case.armed = true
    row.fire(case)
    if row.detached then
        holder:release()
    end
    T.truthy(case.calls > 0, label .. ": the handler ran")
    if case.calls == 0 then
        return
    end
    T.eq(case.senderInside, true, label .. ": the sender lives through its handler")
    if way.parent then
        T.eq(case.parentInside, true, label .. ": the removed parent lives through the handler")
    end
    for i, object in ipairs(case.also) do
        T.eq(case.alsoInside[i], true, label .. ": object " .. i .. " it let go lives through the handler")
    end
    if row.settle then
        row.settle(case)
    end

    kiln_test.step(FRAME)
    T.eq(alive(case.sender), false, label .. ": the sender is freed after the frame")
    if way.parent then
        T.eq(alive(holder), false, label .. ": the removed parent is freed after the frame")
    end
    for i, object in ipairs(case.also) do
        T.eq(alive(object), false, label .. ": object " .. i .. " it let go is freed after the frame")
    end
    if row.more then
        row.more(case)
    end
    -- A sender whose event comes again before the scene's switch (`repeats`)
    -- is heard again while it stays in the replaced scene.
    if not (way.scene and row.repeats) then
        T.eq(case.calls, row.calls or 1, label .. ": handler calls")
    end
    if row.check then
        row.check(case, label, way)
    end

    if alive(holder) then
        holder:removeFromParent()
    end
    kiln_test.step(FRAME)
    T.eq(alive(sibling), false, label .. ": the sibling goes with its parent")
    T.eq(lifeFaults(siblingLife), "", label .. ": the sibling's events (" .. table.concat(siblingLife, " ") .. ")")
end

-- While debugging: SENDERS_ONLY=text runs the rows whose name holds the text.
local only = os.getenv("SENDERS_ONLY")
for _, row in ipairs(rows) do
    for _, way in ipairs(only and not row.name:find(only, 1, true) and {} or WAYS) do
        local ok, err = pcall(runCase, row, way)
        if not ok then
            T.fail(row.name .. " / " .. way.name .. ": " .. tostring(err))
        end
    end
end

-- Senders outside the node tree that their handler can let go of -------------

-- A request the script keeps (retained) and releases in its response
-- handler: it lives until its exchange is over, and is freed after the frame.
T.cases("a request released by its own handler", { { name = "release" }, { name = "release and collect", collect = true } },
    function(row)
        local xhr = cc.XMLHttpRequest:new()
        xhr:retain()
        local seen = { calls = 0 }
        xhr:registerScriptHandler(function()
            seen.calls = seen.calls + 1
            xhr:release()
            if row.collect then
                collectgarbage("collect")
            end
            seen.inside = alive(xhr)
            seen.text = seen.inside and xhr.responseText
        end)
        xhr:open("GET", base .. "/echo")
        xhr:send()
        T.truthy(kiln_test.wait_until(function() return seen.calls > 0 end, 10), row.name .. ": answered")
        T.eq(seen.inside, true, row.name .. ": the request lives through its handler")
        T.eq(seen.text, "GET:", row.name .. ": and still reads its response")
        kiln_test.step(FRAME)
        T.eq(alive(xhr), false, row.name .. ": freed after the frame")
        T.eq(seen.calls, 1, row.name .. ": one handler call")
    end)

-- A socket whose message handler drops the script's only reference and
-- collects it: the socket is closed and deleted inside its own delivery, the
-- next echo is not delivered, and the session ends.
do
    local url = kiln_test.ws_server()
    local ws = cc.WebSocket:create(url)
    local opened, messages, closes = false, 0, 0
    ws:registerScriptHandler(function() opened = true end, 0)
    ws:registerScriptHandler(function()
        messages = messages + 1
        ws = nil
        collectgarbage("collect")
    end, 1)
    ws:registerScriptHandler(function() closes = closes + 1 end, 2)
    T.truthy(kiln_test.wait_until(function() return opened end, 10), "the socket opened")
    local sessions = kiln_test.ws_sessions()
    ws:sendString("one")
    ws:sendString("two")
    T.truthy(kiln_test.wait_until(function() return messages > 0 end, 10), "the first echo came")
    T.truthy(kiln_test.wait_until(function() return kiln_test.ws_sessions() < sessions end, 10), "the session ended")
    steps(10)
    T.eq(messages, 1, "no echo after the socket was collected")
    T.eq(closes, 0, "no close function for a collected socket")
end

-- Sockets whose own open or close function lets go of them: the script drops
-- its only reference and collects it (deleting the socket inside its own
-- delivery), or closes it there first. The function runs once, nothing is
-- heard from the socket afterwards, and its session ends.
local SOCKET_WAYS = {
    { name = "collects it", collect = true },
    { name = "closes it", close = true },
    { name = "closes and collects it", close = true, collect = true },
}
local SOCKETS = {
    -- kind: the handler that lets go; start(ws): after the open, what makes it run.
    { name = "open", kind = 0 },
    { name = "close from the server", kind = 2, start = function(ws) ws:sendString("close") end },
    { name = "close from the script", kind = 2, start = function(ws) ws:close() end },
    { name = "close of a failed connection", kind = 2, url = "ws://127.0.0.1:1/" },
}
local socketCases = {}
for _, row in ipairs(SOCKETS) do
    for _, way in ipairs(SOCKET_WAYS) do
        if not (row.kind == 2 and way.close and not way.collect) then
            socketCases[#socketCases + 1] = { row = row, way = way, name = row.name .. " / " .. way.name }
        end
    end
end
T.cases("a socket let go of by its own handler", socketCases, function(c)
    local row, way, label = c.row, c.way, c.name
    local sessions = kiln_test.ws_sessions()
    local ws = cc.WebSocket:create(row.url or kiln_test.ws_server())
    local heard = {}
    local function hear(name)
        return function()
            heard[#heard + 1] = name
            if #heard > 1 then
                return
            end
            local held = ws
            if way.close then
                held:close()
            end
            if way.collect then
                ws, held = nil, nil
                collectgarbage("collect")
            end
        end
    end
    local opened = false
    ws:registerScriptHandler(row.kind == 0 and hear("open") or function() opened = true end, 0)
    ws:registerScriptHandler(function() heard[#heard + 1] = "message" end, 1)
    ws:registerScriptHandler(row.kind == 2 and hear("close") or function() heard[#heard + 1] = "close" end, 2)
    if row.start then
        T.truthy(kiln_test.wait_until(function() return opened end, 10), label .. ": the socket opened")
        row.start(ws)
    end
    T.truthy(kiln_test.wait_until(function() return #heard > 0 end, 10), label .. ": the handler ran")
    T.truthy(kiln_test.wait_until(function() return kiln_test.ws_sessions() <= sessions end, 10),
        label .. ": the session ended")
    if ws then
        ws:close()
    end
    steps(10)
    -- A socket the script closes runs its close function inside the close.
    local sent = row.kind == 2 and "close" or way.close and "open,close" or "open"
    T.eq(table.concat(heard, ","), sent, label .. ": what the socket sent")
    if not way.collect then
        T.eq(ws:getReadyState(), 3, label .. ": closed")
    end
    ws = nil
    collectgarbage("collect")
end)

-- The manifest updater released by its own listener's handler, which also
-- removes the listener (kept at a fixed priority): the updater lives through
-- the handler, goes after the frame, and the listener hears nothing more.
T.cases("an updater released by its own listener", {
    { name = "new version", code = EX.newVersion },
    { name = "progression", code = EX.progression },
    { name = "asset updated", code = EX.assetUpdated },
    { name = "finished", code = EX.finished },
    { name = "finished, collecting", code = EX.finished, collect = true },
}, function(row)
    local updater = newUpdater()
    updater:retain()
    local seen = { calls = 0 }
    local listener
    listener = cc.EventListenerAssetsManagerEx:create(updater, function(event)
        if event:getEventCode() ~= row.code then
            return
        end
        seen.calls = seen.calls + 1
        if seen.calls > 1 then
            return
        end
        seen.same = event:getAssetsManagerEx() == updater
        dispatcher:removeEventListener(listener)
        updater:release()
        if row.collect then
            collectgarbage("collect")
        end
        seen.inside = alive(updater)
        seen.listenerInside = alive(listener)
    end)
    dispatcher:addEventListenerWithFixedPriority(listener, 1)
    updater:update()
    T.truthy(kiln_test.wait_until(function() return seen.calls > 0 end, 10), row.name .. ": the handler ran")
    T.eq(seen.same, true, row.name .. ": the event names its updater")
    T.eq(seen.inside, true, row.name .. ": the updater lives through the handler")
    T.eq(seen.listenerInside, true, row.name .. ": so does the listener")
    kiln_test.step(FRAME)
    T.eq(alive(updater), false, row.name .. ": the updater is freed after the frame")
    T.eq(alive(listener), false, row.name .. ": so is the listener")
    kiln_test.wait_until(function() return false end, 1)
    T.eq(seen.calls, 1, row.name .. ": one handler call")
end)

-- Sounds whose finish function lets go of them: it stops every sound, or
-- unloads their file or every file, or ends the audio engine, with a second
-- sound of the same file ending in the same update. The function runs once,
-- the other sound's ends with it unheard, and the engine plays on afterwards.
local AE = ccexp.AudioEngine
local blip = T.writeWav("senders_blip.wav", 0.05)
-- OpenAL plays in real time, even on its null output.
local function waitForSound(done)
    return kiln_test.wait_until(done, 5)
end
T.cases("a sound let go of by its own finish function", {
    { name = "stops every sound", act = function() AE:stopAll() end },
    { name = "unloads its file", act = function(path) AE:uncache(path) end },
    { name = "unloads every file", act = function() AE:uncacheAll() end },
    { name = "ends the audio engine", act = function() AE["end"](AE) end },
    { name = "ends the audio engine and collects", act = function()
        AE["end"](AE)
        collectgarbage("collect")
    end },
    -- The new engine's sounds are its own: the old engine's finishing one
    -- takes nothing of theirs with it (each case starts a new engine, so
    -- the old sounds had the same first ids).
    { name = "ends the audio engine and plays again", act = function(path)
        AE["end"](AE)
        return { AE:play2d(path), AE:play2d(path) }
    end },
}, function(row)
    AE["end"](AE)
    local heard, replayed = {}, nil
    local function finished(id, path)
        heard[#heard + 1] = id
        if #heard == 1 then
            replayed = row.act(path)
        end
    end
    local first = AE:play2d(blip)
    local second = AE:play2d(blip)
    T.truthy(first >= 0 and second >= 0, row.name .. ": both play")
    AE:setFinishCallback(first, finished)
    AE:setFinishCallback(second, finished)
    T.truthy(waitForSound(function() return #heard > 0 end), row.name .. ": a finish function ran")
    for i, id in ipairs(replayed or {}) do
        T.truthy(id >= 0 and AE:getState(id) ~= -1, row.name .. ": sound " .. i .. " started there is known")
    end
    steps(10)
    T.eq(#heard, 1, row.name .. ": one finish function ran (" .. table.concat(heard, ",") .. ")")
    local again = AE:play2d(blip)
    local ended = false
    AE:setFinishCallback(again, function() ended = true end)
    T.truthy(again >= 0 and waitForSound(function() return ended end), row.name .. ": the engine plays on")
    AE:stopAll()
end)
AE["end"](AE)

freshScene()
db.DBCCFactory:destroyInstance()
ccs.ArmatureDataManager:destroyInstance()
