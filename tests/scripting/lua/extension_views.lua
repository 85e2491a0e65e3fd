-- The extension scroll view and table view from scripts: creates and their
-- defaults, the scroll view's delegate, the table view's Lua data source and
-- delegate (handler kinds 21 to 29), error texts and dead objects.

local scene = T.runningScene()

---------------------------------------------------------------------------
-- cc.ScrollView.
T.eq(tolua.type(cc.ScrollView:create()), "cc.ScrollView", "create()")
local container = cc.Layer:create()
local view = cc.ScrollView:create({ width = 200, height = 100 }, container)
T.eq(tolua.type(view), "cc.ScrollView", "create(size, container)")
T.eq(view:getContainer(), container, "the given container")
T.eq(tolua.type(cc.ScrollView:create({ width = 50, height = 50 })), "cc.ScrollView", "create(size)")
T.raises(function() cc.ScrollView:create({ width = 1, height = 1 }, "x") end,
    T.countOverloaded("cc.ScrollView:create", 2, 1), "a string for the container")
T.raises(function() cc.ScrollView:create(1, 2, 3) end, T.countOverloaded("cc.ScrollView:create", 3, 1),
    "three arguments")

T.eq(cc.ScrollView:new():initWithViewSize({ width = 10, height = 10 }), true, "initWithViewSize with a size")
T.raises(function() cc.ScrollView:new():initWithViewSize(5) end,
    T.invalid("lua_kiln_extension_ScrollView_initWithViewSize"), "a number for the size")
T.raises(function() cc.ScrollView:new():initWithViewSize() end,
    T.countInstance("cc.ScrollView:initWithViewSize", 0, 1), "no size")

container:setContentSize({ width = 400, height = 300 })
view:setContentSize({ width = 400, height = 300 })
scene:addChild(view)
view:setContentOffset({ x = -50, y = -20 })
local offset = view:getContentOffset()
T.eq(offset.x .. "," .. offset.y, "-50,-20", "offset set without animation")
view:setContentOffset({ x = -10, y = 0 }, true)
T.eq(view:getContentOffset().x, -50, "animated: not there yet")
for _ = 1, 30 do
    kiln_test.step(1 / 60)
end
T.near(view:getContentOffset().x, -10, "animated offset arrives", 1e-3)
T.raises(function() view:pause() end, T.countInstance("cc.ScrollView:pause", 0, 1), "the scroll view's own pause")
T.raises(function() view:resume() end, T.countInstance("cc.ScrollView:resume", 0, 1), "the scroll view's own resume")
view:setTouchEnabled(false)
T.eq(view:isTouchEnabled(), false, "the scroll view's touch switch")
view:setTouchEnabled(true)
view:setDirection(1)
T.eq(view:getDirection(), 1, "direction as a number")
view:setBounceable(false)
T.eq(view:isBounceable(), false, "bounceable")
view:setClippingToBounds(false)
T.eq(view:isClippingToBounds(), false, "clipping")
view:setMinScale(0.5)
view:setMaxScale(2)
view:setZoomScale(1.5)
T.near(view:getZoomScale(), 1.5, "zoom", 1e-5)
view:setZoomScale(1, false)
T.near(view:getZoomScale(), 1, "zoom with the animation flag", 1e-5)
T.raises(function() view:setZoomScale() end, T.countInstance("cc.ScrollView:setZoomScale", 0, 1), "zoom count")
T.eq(view:getViewSize().width, 200, "view size")
T.eq(type(view:minContainerOffset()), "table", "min offset")
T.eq(view:isNodeVisible(container), true, "the container is visible")
T.eq(view:isDragging() or view:isTouchMoved(), false, "no drag")

-- The scroll delegate: one empty string per call, through the user object.
view:setDelegate()
local heard = {}
view:registerScriptHandler(function(...)
    heard[#heard + 1] = select("#", ...) .. ":" .. tostring((...))
end, 0)
view:setContentOffset({ x = -20, y = 0 })
T.eq(heard[#heard], "1:", "a plain scroll view's handler receives one empty string")
local before = #heard
view:unregisterScriptHandler(0)
view:setContentOffset({ x = -30, y = 0 })
T.eq(#heard, before, "unregistered")
T.raises(function() view:setDelegate(1) end,
    "'setDelegate' function of ScrollView wrong number of arguments: 1, was expecting 0\n", "setDelegate count")
T.raises(function() view:registerScriptHandler(function() end) end,
    "cc.ScrollView:registerScriptHandler function of ScrollView has wrong number of arguments: 1, was expecting 2\n",
    "register count")
T.raises(function() view:unregisterScriptHandler() end,
    "cc.ScrollView:unregisterScriptHandler function of ScrollView  has wrong number of arguments: 0, was expecting 1\n",
    "unregister count")
-- A number whose kind (21 + n) would leave the fixed kinds is refused.
for _, n in ipairs({ 2147483647, 9979, -22, 1 / 0, 0 / 0 }) do
    T.raises(function() view:registerScriptHandler(function() end, n) end,
        "bad argument #2 to 'registerScriptHandler' (handler kind out of range)", "register number " .. tostring(n))
    T.raises(function() view:unregisterScriptHandler(n) end,
        "bad argument #1 to 'unregisterScriptHandler' (handler kind out of range)", "unregister number " .. tostring(n))
end
view:removeFromParent()

---------------------------------------------------------------------------
-- cc.TableViewCell.
local cell = cc.TableViewCell:create()
T.eq(tolua.type(cell), "cc.TableViewCell", "cell")
cell:setIdx(-3)
T.eq(cell:getIdx(), -3, "a negative index passes through")
cell:reset()
T.eq(cell:getIdx(), -1, "reset")
T.raises(function() cc.TableViewCell:create(1) end, T.countStatic("cc.TableViewCell:create", 1, 0), "cell count")

---------------------------------------------------------------------------
-- cc.TableView from a Lua data source.
local tv = cc.TableView:create({ width = 100, height = 120 })
T.eq(tolua.type(tv), "cc.TableView", "the hand-written create")
T.eq(tv:cellAtIndex(0), nil, "no cells before the script's handlers exist")
scene:addChild(tv)

local rows = 3.9
local made, events = {}, {}
tv:registerScriptHandler(function(t, idx)
    T.eq(t, tv, "the size handler gets the table")
    return 40, 100
end, 6)
tv:registerScriptHandler(function(t, idx)
    local c = t:dequeueCell() or cc.TableViewCell:new()
    made[#made + 1] = idx
    return c
end, 7)
tv:registerScriptHandler(function() return rows end, 8)
tv:setDelegate()
tv:registerScriptHandler(function(t, c) events[#events + 1] = "touched " .. c:getIdx() end, 2)
tv:registerScriptHandler(function(t) events[#events + 1] = "scrolled " .. tolua.type(t) end, 0)
tv:reloadData()
T.eq(tolua.type(tv:cellAtIndex(0)), "cc.TableViewCell", "cell 0 shown")
T.eq(tolua.type(tv:cellAtIndex(2)), "cc.TableViewCell", "cell 2 shown (3.9 gives 3 cells)")
T.eq(tv:cellAtIndex(3), nil, "no cell 3")
T.eq(tv:getContainer():getContentSize().height, 120, "three cells 40 high")
T.eq(tv:getContainer():getContentSize().width, 100, "cells 100 wide (width is the last result)")

-- A data-source handler that fails gives the neutral answer.
rows = nil
tv:reloadData()
T.eq(tv:cellAtIndex(0), nil, "a count handler answering nothing gives no cells")
tv:registerScriptHandler(function() error("broken") end, 8)
tv:reloadData()
T.eq(tv:cellAtIndex(0), nil, "a failing count handler gives no cells")
tv:registerScriptHandler(function() return 2 end, 8)
tv:registerScriptHandler(function() return "not a cell" end, 7)
tv:reloadData()
T.eq(tv:cellAtIndex(0), nil, "a non-cell answer is no cell")
tv:registerScriptHandler(function(t, idx) return t:dequeueCell() or cc.TableViewCell:new() end, 7)
tv:reloadData()

-- Touching a cell: highlight, then touched, through the delegate.
tv:setPosition(300, 200)
kiln_test.step()
events = {}
kiln_test.touch("began", 3, 310, 640 - 210)
kiln_test.touch("ended", 3, 310, 640 - 210)
local touched = false
for _, e in ipairs(events) do
    if e:find("^touched ") then touched = true end
end
T.truthy(touched, "the touched handler heard the tap")
tv:setContentOffset({ x = 0, y = -10 })
T.eq(events[#events], "scrolled cc.TableView", "a table view's scroll handler gets the table view")

tv:setVerticalFillOrder(0)
T.eq(tv:getVerticalFillOrder(), 0, "fill order as a number")
tv:insertCellAtIndex(0)
tv:removeCellAtIndex(0)
tv:updateCellAtIndex(0)

T.raises(function() tv:unregisterScriptHandler() end,
    T.countManual("cc.TableView:unregisterScriptHandler", 0, 1), "unregister without an argument")
T.raises(function() tv:registerScriptHandler(1) end,
    T.countManual("cc.TableView:registerScriptHandler", 1, 2), "register count")
T.raises(function() tv:setDataSource(1) end,
    "'setDataSource' function of TableView wrong number of arguments: 1, was expecting 0\n", "setDataSource count")
T.raises(function() cc.TableView:create() end,
    "'create' function of TableView wrong number of arguments: 0, was expecting 1\n", "create count")
T.eq(tolua.type(cc.TableView:create({ width = 10, height = 10 }, cc.Node:create())), "cc.TableView",
    "create with a container")
tv:setDataSource()
tv:reloadData()
T.eq(tv:cellAtIndex(0) ~= nil, true, "a new data source reads the same handlers")

---------------------------------------------------------------------------
-- Dead objects.
tv:removeFromParent()
kiln_test.step()
T.truthy(T.errorOf(function() tv:reloadData() end) ~= nil, "a freed table view raises")
T.truthy(T.errorOf(function() tv:registerScriptHandler(function() end, 0) end) ~= nil,
    "a freed table view's addition raises")
