-- Widgets, extension controls and views, menu items and edit boxes whose own
-- script handler removes them. One row per kind and event: how to make the
-- sender inside a parent node of a running scene, how to register its
-- handler and how to make it call that handler (touches through the GL
-- view, typing into the focused field, or the kind's own trigger). Each row
-- runs once per way of removing: the sender removes itself, removes its
-- parent, either of those followed by a garbage collection, or replaces the
-- scene. For each, the sender is still alive inside its handler right after
-- the removal, the event is heard once (the sender's method goes on without
-- sending it again), and the sender is freed once the frame has ended.

local director = cc.Director:getInstance()

-- View coordinates run downwards from the top of the 640-point-high view.
local touchIds = 0
local function touch(phase, id, x, y)
    kiln_test.touch(phase, id, x, 640 - y)
end
local function newTouch()
    touchIds = touchIds + 1
    return touchIds
end
local function tap(x, y)
    local id = newTouch()
    touch("began", id, x, y)
    touch("ended", id, x, y)
end
-- A touch through the points, first to last; `last` is the phase it ends with.
local function drag(points, last)
    local id = newTouch()
    touch("began", id, points[1][1], points[1][2])
    for i = 2, #points do
        touch("moved", id, points[i][1], points[i][2])
    end
    local p = points[#points]
    touch(last or "ended", id, p[1], p[2])
end
local function frames(n, dt)
    for _ = 1, n do
        kiln_test.step(dt or 1 / 60)
    end
end

-- False once the object behind a userdata has been freed (its methods then raise).
local function alive(object)
    return (pcall(function() return object:getReferenceCount() end))
end

-- Image files the controls and menu items are drawn from.
T.runningScene()
local images = {}
for _, spec in ipairs({ { "track", 100, 20 }, { "thumb", 20, 20 }, { "item", 80, 40 }, { "dial", 100, 100 } }) do
    images[spec[1]] = kiln_test.tmp_dir .. "/senders_" .. spec[1] .. ".png"
    T.writeRedImage(images[spec[1]], spec[2], spec[3])
end
local function sprite(name)
    return cc.Sprite:create(images[name or "thumb"])
end
cc.FileUtils:getInstance():addSearchPath(kiln_test.resources_dir)

---------------------------------------------------------------------------
-- The ways a handler removes its sender: `act(sender, parent)` runs inside
-- the handler, each time the handler hears its event (as a game's handler
-- would: a sender that sends it again while being removed is removed again;
-- `first` tells the first time);
-- `frames` is how many frames the removal takes to free it.
local function removeParent(_, parent)
    -- No parent: an earlier call removed the sender itself.
    if parent then
        parent:removeFromParent()
    end
end
local ways = {
    { name = "removes itself", act = function(sender) sender:removeFromParent() end },
    { name = "removes its parent", act = removeParent },
    { name = "removes its parent and collects garbage", act = function(sender, parent)
        removeParent(sender, parent)
        collectgarbage("collect")
    end },
    { name = "removes itself and collects garbage", act = function(sender)
        sender:removeFromParent()
        collectgarbage("collect")
    end },
    -- The script held the sender too (retained when made) and lets go of it
    -- once, as it removes it.
    { name = "removes itself and releases it", retain = true, act = function(sender, _, first)
        sender:removeFromParent()
        if first then
            sender:release()
        end
    end },
    -- The scene goes at the next frame, then the sender with it.
    { name = "replaces the scene", scene = true, frames = 2, act = function()
        director:replaceScene(cc.Scene:create())
    end },
}

---------------------------------------------------------------------------
-- The rows. make(holder) adds the sender to `holder` (a node of the running
-- scene) and answers it; listen(sender, on) registers the handler, which
-- calls on(sender as the handler received it, event); fire(sender) makes the
-- sender send its events. `trigger` is the event whose handler removes the
-- sender; `after`, when given, lists the events the sender's method still
-- sends after it (a removal by scene replacement comes later: not checked);
-- `repeats` marks a trigger that comes again while the scene is still there
-- (a drag moves on). make may answer a second value, which goes to fire
-- and, once the case has run, to check(value, label, way).

-- A widget of 200 x 100 at (100, 100), touchable; its centre is (200, 150).
local function placed(widget, holder)
    widget:ignoreContentAdaptWithSize(false)
    widget:setContentSize({ width = 200, height = 100 })
    widget:setAnchorPoint({ x = 0, y = 0 })
    widget:setPosition(100, 100)
    widget:setTouchEnabled(true)
    holder:addChild(widget)
    return widget
end

local function touchListener(sender, on)
    sender:addTouchEventListener(function(who, kind) on(who, kind) end)
end
local function clickListener(sender, on)
    sender:addClickEventListener(function(who) on(who, "click") end)
end
local function eventListener(sender, on)
    sender:addEventListener(function(who, kind) on(who, kind) end)
end

local tapCentre = function() tap(200, 150) end

local rows = {}
local function row(r)
    rows[#rows + 1] = r
end

-- Widget touches and clicks: 0 began, 1 moved, 2 ended, 3 cancelled.
local widgetKinds = {
    { "ccui.Button", function() return ccui.Button:create() end },
    { "ccui.CheckBox", function() return ccui.CheckBox:create() end },
    { "ccui.ImageView", function() return ccui.ImageView:create() end },
    { "ccui.Layout", function() return ccui.Layout:create() end },
}
for _, kind in ipairs(widgetKinds) do
    local make = function(holder) return placed(kind[2](), holder) end
    row({ name = kind[1] .. " touch began", make = make, listen = touchListener, trigger = 0, after = "",
          fire = function() drag({ { 200, 150 }, { 210, 150 } }) end })
    row({ name = kind[1] .. " touch moved", make = make, listen = touchListener, trigger = 1, after = "",
          repeats = true,
          fire = function() drag({ { 200, 150 }, { 210, 150 }, { 220, 150 } }) end })
    row({ name = kind[1] .. " touch ended", make = make, listen = touchListener, trigger = 2, after = "",
          fire = tapCentre })
    row({ name = kind[1] .. " touch cancelled", make = make, listen = touchListener, trigger = 3, after = "",
          fire = function() drag({ { 200, 150 }, { 800, 600 } }) end })
    row({ name = kind[1] .. " click", make = make, listen = clickListener, trigger = "click", after = "",
          fire = tapCentre })
end

row({ name = "ccui.CheckBox selected", trigger = 0, after = "", fire = tapCentre, listen = eventListener,
      make = function(holder) return placed(ccui.CheckBox:create(), holder) end })
row({ name = "ccui.CheckBox unselected", trigger = 1, after = "", fire = tapCentre, listen = eventListener,
      make = function(holder)
          local box = placed(ccui.CheckBox:create(), holder)
          box:setSelected(true)
          return box
      end })
row({ name = "ccui.Slider percent changed", trigger = 0, listen = eventListener, repeats = true,
      make = function(holder)
          local slider = ccui.Slider:create()
          slider:loadBarTexture(images.track)
          slider:loadSlidBallTextures(images.thumb, images.thumb, images.thumb)
          placed(slider, holder)
          slider:setPercent(50)
          return slider
      end,
      -- From the ball, in the middle of the bar.
      fire = function() drag({ { 200, 150 }, { 225, 150 }, { 250, 150 } }) end })

-- Scroll views: 200 x 100 over a 200 x 400 container. 4 is "scrolling".
local function scrollView(view, holder)
    placed(view, holder)
    view:setDirection(1)
    view:setInnerContainerSize({ width = 200, height = 400 })
    view:setBounceEnabled(false)
    view:setInertiaScrollEnabled(false)
    view:jumpToTop()
    return view
end
local scrollDrag = function() drag({ { 200, 120 }, { 200, 140 }, { 200, 160 }, { 200, 180 } }) end
row({ name = "ccui.ScrollView scrolling by touch", trigger = 4, listen = eventListener, fire = scrollDrag,
      repeats = true,
      make = function(holder) return scrollView(ccui.ScrollView:create(), holder) end })
row({ name = "ccui.ScrollView scrolling by itself", trigger = 4, listen = eventListener, repeats = true,
      make = function(holder) return scrollView(ccui.ScrollView:create(), holder) end,
      fire = function(view)
          view:scrollToBottom(0.2, true)
          frames(30)
      end })

local function listView(holder)
    local list = scrollView(ccui.ListView:create(), holder)
    for _ = 1, 6 do
        local item = ccui.Layout:create()
        item:setContentSize({ width = 200, height = 40 })
        item:setTouchEnabled(true)
        list:pushBackCustomItem(item)
    end
    list:refreshView()
    list:jumpToTop()
    return list
end
row({ name = "ccui.ListView scrolling by touch", trigger = 4, fire = scrollDrag, make = listView, repeats = true,
      listen = function(list, on) list:addScrollViewEventListener(function(who, kind) on(who, kind) end) end })
-- Selection: 0 when a touch starts on an item, 1 when it ends there.
row({ name = "ccui.ListView selection started", trigger = 0, fire = tapCentre, make = listView,
      listen = eventListener })
row({ name = "ccui.ListView selection ended", trigger = 1, after = "", fire = tapCentre, make = listView,
      listen = eventListener })

row({ name = "ccui.PageView turning", trigger = 0, after = "", listen = eventListener,
      make = function(holder)
          local pages = placed(ccui.PageView:create(), holder)
          for _ = 1, 3 do
              local page = ccui.Layout:create()
              page:setContentSize({ width = 200, height = 100 })
              pages:addPage(page)
          end
          return pages
      end,
      fire = function()
          drag({ { 280, 150 }, { 240, 150 }, { 180, 150 }, { 120, 150 } })
          frames(60)
      end })

-- Text fields: 0 attached to the input method, 1 detached, 2 text inserted,
-- 3 text deleted; each reported at the field's next update.
local function textField(holder)
    local field = ccui.TextField:create("type here", "Arial", 20)
    return placed(field, holder)
end
row({ name = "ccui.TextField attached", trigger = 0, after = "", make = textField, listen = eventListener,
      fire = function()
          tapCentre()
          frames(2)
      end })
row({ name = "ccui.TextField detached", trigger = 1, after = "", make = textField, listen = eventListener,
      fire = function()
          tapCentre()
          frames(2)
          tap(800, 600)
          frames(2)
      end })
row({ name = "ccui.TextField text inserted", trigger = 2, make = textField, listen = eventListener,
      fire = function()
          tapCentre()
          frames(2)
          kiln_test.ime_insert("abc")
          frames(2)
      end })
row({ name = "ccui.TextField text deleted", trigger = 3, make = textField, listen = eventListener,
      fire = function()
          tapCentre()
          frames(2)
          kiln_test.ime_insert("ab")
          frames(2)
          kiln_test.ime_delete()
          frames(2)
      end })

-- Edit boxes: 200 x 40 around (200, 150). Their handler gets the event's
-- name, then the box. A box that stops editing reports "ended" once.
local function editBox(holder, x, y)
    local box = ccui.EditBox:create({ width = 200, height = 40 }, ccui.Scale9Sprite:create())
    box:setPosition(x or 200, y or 150)
    holder:addChild(box)
    return box
end
local function editHandler(box, on)
    box:registerScriptEditBoxHandler(function(name, who) on(who, name) end)
end
row({ name = "ccui.EditBox began", trigger = "began", after = "ended", make = editBox, listen = editHandler,
      fire = tapCentre })
row({ name = "ccui.EditBox changed by typing", trigger = "changed", after = "ended", make = editBox,
      listen = editHandler,
      fire = function()
          tapCentre()
          kiln_test.field_type("a")
      end })
row({ name = "ccui.EditBox changed by deleting", trigger = "changed", after = "ended", listen = editHandler,
      make = function(holder)
          local box = editBox(holder)
          box:setText("ab")
          return box
      end,
      fire = function()
          tapCentre()
          kiln_test.field_delete()
      end })
row({ name = "ccui.EditBox ended by the return key", trigger = "ended", after = "return", make = editBox,
      listen = editHandler,
      fire = function()
          tapCentre()
          kiln_test.field_return()
      end })
row({ name = "ccui.EditBox return", trigger = "return", after = "", make = editBox, listen = editHandler,
      fire = function()
          tapCentre()
          kiln_test.field_return()
      end })
-- The other box takes the editing (unless it went with the parent).
row({ name = "ccui.EditBox ended by a tap on another box", trigger = "ended", after = "", listen = editHandler,
      othersEdit = true,
      make = function(holder)
          editBox(holder, 200, 300)
          return editBox(holder)
      end,
      fire = function()
          tapCentre()
          tap(200, 300)
      end })
-- The same, when the game opens the other box's keyboard itself.
row({ name = "ccui.EditBox ended when another box opens its keyboard", trigger = "ended", after = "",
      listen = editHandler, othersEdit = true,
      make = function(holder)
          local other = editBox(holder, 200, 300)
          return editBox(holder), other
      end,
      fire = function(_, other)
          tapCentre()
          other:touchDownAction(other, 2)
      end })
-- The box ends its editing as it exits with its scene: its siblings after it
-- (in its parent, and in the scene) still exit, once each.
local function exitWatcher(parent, heard)
    local node = cc.Node:create()
    node:registerScriptHandler(function(event)
        if event == "exit" then
            heard[#heard + 1] = event
        end
    end)
    parent:addChild(node)
end
row({ name = "ccui.EditBox ended by a new scene", trigger = "ended", after = "", listen = editHandler,
      make = function(holder)
          local box = editBox(holder)
          local exits = {}
          exitWatcher(holder, exits)
          exitWatcher(holder:getParent(), exits)
          return box, exits
      end,
      fire = function()
          tapCentre()
          director:replaceScene(cc.Scene:create())
          frames(1)
      end,
      check = function(exits, label)
          T.eq(table.concat(exits, ","), "exit,exit", label .. ": the nodes after it exit with the scene")
      end })
row({ name = "ccui.EditBox click while editing", trigger = "click", after = "", make = editBox,
      listen = clickListener, fire = tapCentre })

---------------------------------------------------------------------------
-- Extension controls: the handler gets the control and the event's bit
-- (1 touch down, 2 drag inside, 32 up inside, 256 value changed).
local ALL_EVENTS = 511
local function controlHandler(control, on)
    control:registerControlEventHandler(function(who, mask) on(who, mask) end, ALL_EVENTS)
end
local function centred(control, holder)
    control:setPosition(200, 150)
    holder:addChild(control)
    return control
end
local function controlButton(holder)
    return centred(cc.ControlButton:create("Press", "Arial", 30), holder)
end
row({ name = "cc.ControlButton touch down", trigger = 1, after = "", make = controlButton,
      listen = controlHandler, fire = tapCentre })
row({ name = "cc.ControlButton drag inside", trigger = 2, after = "", make = controlButton,
      listen = controlHandler, fire = function() drag({ { 200, 150 }, { 202, 150 } }) end })
row({ name = "cc.ControlButton up inside", trigger = 32, after = "", make = controlButton,
      listen = controlHandler, fire = tapCentre })
-- The button's other touch events: 4 drag outside, 8 drag enter, 16 drag
-- exit, 64 up outside, 128 cancelled.
local away = { 800, 600 }
row({ name = "cc.ControlButton drag outside", trigger = 4, after = "", make = controlButton,
      listen = controlHandler, fire = function() drag({ { 200, 150 }, away, { 810, 600 } }) end })
row({ name = "cc.ControlButton drag enter", trigger = 8, after = "", make = controlButton,
      listen = controlHandler, fire = function() drag({ { 200, 150 }, away, { 200, 150 } }) end })
row({ name = "cc.ControlButton drag exit", trigger = 16, after = "", make = controlButton,
      listen = controlHandler, fire = function() drag({ { 200, 150 }, away }) end })
row({ name = "cc.ControlButton up outside", trigger = 64, after = "", make = controlButton,
      listen = controlHandler, fire = function() drag({ { 200, 150 }, away }) end })
row({ name = "cc.ControlButton cancelled", trigger = 128, after = "", make = controlButton,
      listen = controlHandler, fire = function() drag({ { 200, 150 } }, "cancelled") end })
row({ name = "cc.ControlSlider value changed", trigger = 256, listen = controlHandler, repeats = true,
      make = function(holder)
          return centred(cc.ControlSlider:create(images.track, images.track, images.thumb), holder)
      end,
      fire = function() drag({ { 170, 150 }, { 200, 150 }, { 230, 150 } }) end })
row({ name = "cc.ControlStepper value changed", trigger = 256, listen = controlHandler,
      make = function(holder) return centred(cc.ControlStepper:create(sprite(), sprite()), holder) end,
      fire = function(stepper)
          local plus = stepper:getPlusSprite()
          local p = stepper:convertToWorldSpace({ x = plus:getPositionX(), y = plus:getPositionY() })
          local id = newTouch()
          touch("began", id, p.x, p.y)
          frames(60)
          touch("ended", id, p.x, p.y)
      end })
row({ name = "cc.ControlSwitch value changed", trigger = 256, listen = controlHandler, fire = tapCentre,
      make = function(holder)
          return centred(cc.ControlSwitch:create(sprite("track"), sprite("track"), sprite("track"), sprite()), holder)
      end })
row({ name = "cc.ControlPotentiometer value changed", trigger = 256, listen = controlHandler, repeats = true,
      make = function(holder)
          return centred(cc.ControlPotentiometer:create(images.dial, images.dial, images.thumb), holder)
      end,
      fire = function() drag({ { 230, 150 }, { 220, 170 }, { 200, 180 }, { 180, 170 } }) end })
row({ name = "cc.ControlColourPicker value changed", trigger = 256, listen = controlHandler, repeats = true,
      make = function(holder) return centred(cc.ControlColourPicker:create(), holder) end,
      fire = function(picker)
          -- Along the hue ring, then across the saturation square.
          local hue = picker:getHuePicker()
          local ring = hue:getBackground()
          local c = ring:convertToWorldSpace({ x = ring:getContentSize().width / 2, y = ring:getContentSize().height })
          drag({ { c.x, c.y - 2 }, { c.x + 5, c.y - 4 } })
          local square = picker:getcolourPicker():getBackground()
          local s = square:convertToWorldSpace({ x = square:getContentSize().width / 2,
                                                 y = square:getContentSize().height / 2 })
          drag({ { s.x, s.y }, { s.x + 5, s.y + 5 } })
      end })

---------------------------------------------------------------------------
-- The extension scroll view (its handler gets no sender) and the table view
-- (0 scroll, 2 cell touched, 3 highlight, 4 unhighlight, 6 cell size,
-- 7 cell at index, 8 number of cells).
local function extensionScrollView(holder)
    local container = cc.Layer:create()
    container:setContentSize({ width = 200, height = 400 })
    local view = cc.ScrollView:create({ width = 200, height = 100 }, container)
    view:setDirection(1)
    view:setPosition(100, 100)
    view:setBounceable(false)
    view:setContentOffset({ x = 0, y = -300 })
    view:setDelegate()
    holder:addChild(view)
    return view
end
row({ name = "cc.ScrollView scroll by touch", trigger = "scroll", make = extensionScrollView, fire = scrollDrag,
      repeats = true,
      listen = function(view, on) view:registerScriptHandler(function() on(view, "scroll") end, 0) end })
row({ name = "cc.ScrollView scroll by itself", trigger = "scroll", make = extensionScrollView, repeats = true,
      listen = function(view, on) view:registerScriptHandler(function() on(view, "scroll") end, 0) end,
      fire = function(view)
          view:setContentOffsetInDuration({ x = 0, y = -100 }, 0.2)
          frames(30)
      end })
row({ name = "cc.ScrollView zoom", trigger = "zoom", make = extensionScrollView, repeats = true,
      listen = function(view, on) view:registerScriptHandler(function() on(view, "zoom") end, 1) end,
      fire = function(view)
          view:setMaxScale(3)
          view:setZoomScaleInDuration(2, 0.2)
          frames(30)
      end })

local function tableView(holder)
    local tv = cc.TableView:create({ width = 200, height = 100 })
    tv:setDirection(1)
    tv:setVerticalFillOrder(0)
    tv:setPosition(100, 100)
    tv:registerScriptHandler(function() return 40, 200 end, 6)
    tv:registerScriptHandler(function(t) return t:dequeueCell() or cc.TableViewCell:new() end, 7)
    tv:registerScriptHandler(function() return 10 end, 8)
    tv:setDelegate()
    holder:addChild(tv)
    tv:reloadData()
    return tv
end
local function tableHandler(kind, name, answer)
    return function(tv, on)
        tv:registerScriptHandler(function(who, ...)
            on(who, name)
            if answer then
                return answer(who, ...)
            end
        end, kind)
    end
end
row({ name = "cc.TableView cell touched", trigger = "touched", after = "", make = tableView, fire = tapCentre,
      listen = tableHandler(2, "touched") })
row({ name = "cc.TableView cell highlighted", trigger = "highlight", make = tableView, fire = tapCentre,
      listen = tableHandler(3, "highlight") })
row({ name = "cc.TableView cell unhighlighted", trigger = "unhighlight", make = tableView, fire = tapCentre,
      listen = tableHandler(4, "unhighlight") })
row({ name = "cc.TableView scroll by touch", trigger = "scroll", make = tableView, fire = scrollDrag, repeats = true,
      listen = tableHandler(0, "scroll") })
row({ name = "cc.TableView cell size", trigger = "size", make = tableView, fire = scrollDrag, repeats = true,
      listen = tableHandler(6, "size", function() return 40, 200 end) })
row({ name = "cc.TableView cell at index", trigger = "cell", make = tableView, fire = scrollDrag, repeats = true,
      listen = tableHandler(7, "cell", function(t) return t:dequeueCell() or cc.TableViewCell:new() end) })
-- A cell about to be recycled, named by its index: a scroll recycles the
-- cells it moves out of sight (here the third, at the bottom of the view),
-- a reload every cell in use. (A table view's zoom has no row: the table is
-- its scroll view's delegate and keeps zooming to itself, so no zoom handler
-- of a table view is ever called.)
local recycleListener = function(tv, on)
    tv:registerScriptHandler(function(who, cell) on(who, "recycle " .. cell:getIdx()) end, 5)
end
row({ name = "cc.TableView cell will recycle by scrolling", trigger = "recycle 2", make = tableView,
      listen = recycleListener, repeats = true,
      fire = function() drag({ { 200, 180 }, { 200, 160 }, { 200, 140 }, { 200, 120 } }) end })
row({ name = "cc.TableView cell will recycle by reloading", trigger = "recycle 0", make = tableView,
      fire = function(tv) tv:reloadData() end, listen = recycleListener })
row({ name = "cc.TableView number of cells", trigger = "count", make = tableView, fire = scrollDrag, repeats = true,
      listen = tableHandler(8, "count", function() return 10 end) })

---------------------------------------------------------------------------
-- Menu items tapped through their menu; the menu is the item's parent.
local function menuItem(make)
    return function(holder)
        local item = make()
        item:setPosition(200, 150)
        local menu = cc.Menu:create(item)
        menu:setPosition(0, 0)
        holder:addChild(menu)
        return item
    end
end
local function tapHandler(item, on)
    item:registerScriptTapHandler(function(_, who) on(who, "tap") end)
end
T.cases("menu item kinds", {
    { "cc.MenuItemLabel", function()
        return cc.MenuItemLabel:create(cc.Label:createWithSystemFont("Tap", "Arial", 30))
    end },
    { "cc.MenuItemFont", function() return cc.MenuItemFont:create("Tap") end },
    { "cc.MenuItemSprite", function() return cc.MenuItemSprite:create(sprite("item"), sprite("item")) end },
    { "cc.MenuItemImage", function() return cc.MenuItemImage:create(images.item, images.item) end },
    { "cc.MenuItemToggle", function()
        local toggle = cc.MenuItemToggle:create(cc.MenuItemSprite:create(sprite("item"), sprite("item")))
        toggle:addSubItem(cc.MenuItemSprite:create(sprite("item"), sprite("item")))
        return toggle
    end },
}, function(kind)
    row({ name = kind[1] .. " tapped", trigger = "tap", after = "", make = menuItem(kind[2]), listen = tapHandler,
          fire = tapCentre })
end)

---------------------------------------------------------------------------
local function countOf(list, value)
    local n = 0
    for _, v in ipairs(list) do
        if v == value then
            n = n + 1
        end
    end
    return n
end

-- The events heard, as a short text: a sender caught in a loop sends hundreds.
local function shown(heard)
    if #heard <= 12 then
        return table.concat(heard, ",")
    end
    return table.concat(heard, ",", 1, 12) .. ", ... (" .. #heard .. " events)"
end

local function runCase(r, way)
    local label = r.name .. ", handler " .. way.name
    if os.getenv("SENDERS_TRACE") then
        io.stderr:write(label, "\n")
    end
    local scene = T.runningScene()
    local holder = cc.Node:create()
    scene:addChild(holder)
    local sender, extra = r.make(holder)
    if way.retain then
        sender:retain()
    end
    kiln_test.step()
    local heard, firing, removed = {}, false, false
    local seen = {}
    local trigger = tostring(r.trigger)
    r.listen(sender, function(who, event)
        if not firing then
            return
        end
        event = tostring(event)
        heard[#heard + 1] = event
        if event ~= trigger then
            return
        end
        local first = not removed
        removed = true
        if first then
            seen.index = #heard
        end
        local parent = who:getParent()
        way.act(who, parent, first)
        if first then
            seen.sender = alive(who)
            seen.parent = parent == nil or alive(parent)
        end
    end)
    firing = true
    r.fire(sender, extra)
    frames(way.frames or 1)
    firing = false
    T.eq(removed, true, label .. ": the handler heard " .. trigger .. " (heard: " .. shown(heard) .. ")")
    if removed then
        T.eq(seen.sender, true, label .. ": the sender is alive in its handler after the removal")
        T.eq(seen.parent, true, label .. ": so is its parent")
        if not (way.scene and r.repeats) then
            T.eq(countOf(heard, trigger), 1,
                label .. ": " .. trigger .. " heard once (heard: " .. shown(heard) .. ")")
        end
        if r.after and not way.scene then
            local after = { unpack(heard, seen.index + 1) }
            T.eq(shown(after), r.after, label .. ": what the sender sent after the removal")
        end
    end
    T.eq(alive(sender), false, label .. ": the sender is freed once the frame has ended")
    if not r.othersEdit then
        T.eq(kiln_test.field_editing(), false, label .. ": no native field is left editing")
    end
    if r.check then
        r.check(extra, label, way)
    end
    if way.retain and not removed then
        sender:release()
    end
    if alive(sender) then
        holder:removeFromParent()
        kiln_test.step()
    end
end

-- While debugging: SENDERS_ONLY=text runs the rows whose name holds the text;
-- SENDERS_TRACE=1 names each case on the error stream as it starts.
local only = os.getenv("SENDERS_ONLY")
for _, r in ipairs(rows) do
    for _, way in ipairs(only and not r.name:find(only, 1, true) and {} or ways) do
        local ok, err = pcall(runCase, r, way)
        if not ok then
            T.fail(r.name .. ", handler " .. way.name .. ": " .. tostring(err))
        end
    end
end
T.truthy(#rows > 40, "every kind has its rows")
