-- Scroll, list and page views from scripts: creates, items and pages by
-- index (including indices out of range and nil), the event listeners
-- fired by injected drags, selection and page turning, and the errors.

local scene = T.runningScene()

local function widgetOfSize(w, h)
    local widget = ccui.Widget:create()
    widget:ignoreContentAdaptWithSize(false)
    widget:setContentSize({ width = w, height = h })
    return widget
end

-- Scroll views: a 200 x 200 view over a 200 x 600 container at (100, 100).
local view = ccui.ScrollView:create()
T.eq(tolua.type(view), "ccui.ScrollView", "create")
T.eq(tolua.type(ccui.ScrollView:createInstance()), "ccui.ScrollView", "createInstance")
T.raises(function() ccui.ScrollView:create(1) end, T.countStatic("ccui.ScrollView:create", 1, 0))
T.raises(function() ccui.ScrollView:new(1) end, T.countInstance("ccui.ScrollView:ScrollView", 1, 0))
view:setContentSize({ width = 200, height = 200 })
view:setInnerContainerSize({ width = 200, height = 600 })
T.eq(view:getInnerContainerSize().height, 600, "inner container size")
T.eq(tolua.type(view:getInnerContainer()), "ccui.Layout", "inner container")
view:setDirection(1)
T.eq(view:getDirection(), 1, "vertical")
T.eq(view:getLayoutType(), 0, "a scroll view keeps its own layout type")
view:setAnchorPoint({ x = 0, y = 0 })
view:setPosition(100, 100)
view:setTouchEnabled(true)
view:setInertiaScrollEnabled(false)
T.eq(view:isInertiaScrollEnabled(), false, "inertia off")
view:setBounceEnabled(false)
T.eq(view:isBounceEnabled(), false, "bounce off")
scene:addChild(view)
view:jumpToTop()
T.eq(view:getInnerContainer():getPositionY(), -400, "jumpToTop shows the container's top")
view:jumpToBottom()
T.eq(view:getInnerContainer():getPositionY(), 0, "jumpToBottom")
view:jumpToPercentVertical(50)
T.raises(function() view:scrollToTop(1) end, T.countInstance("ccui.ScrollView:scrollToTop", 1, 2))
T.raises(function() view:scrollToPercentBothDirection(1, 1, true) end,
    T.invalid("lua_kiln_ui_ScrollView_scrollToPercentBothDirection"))

-- Scroll events from a drag: 4 scrolling, then 1 at the bottom edge.
local scrolled = {}
view:addEventListener(function(sender, kind)
    scrolled[#scrolled + 1] = kind
    T.eq(sender, view, "scroll event sender")
end)
view:jumpToTop()
kiln_test.touch("began", 1, 150, 640 - 150)
kiln_test.touch("moved", 1, 150, 640 - 130)
kiln_test.touch("moved", 1, 150, 640 - 110)
kiln_test.touch("ended", 1, 150, 640 - 110)
T.eq(scrolled[1], 4, "scrolling")
view:jumpToBottom()
scrolled = {}
kiln_test.touch("began", 2, 150, 640 - 150)
kiln_test.touch("moved", 2, 150, 640 - 200)
kiln_test.touch("ended", 2, 150, 640 - 200)
local sawBottom = false
for _, kind in ipairs(scrolled) do
    sawBottom = sawBottom or kind == 1
end
T.truthy(sawBottom, "dragging down at the bottom reports the bottom")
T.raises(function() view:addEventListener() end,
    T.countManual("'addEventListener' function of ScrollView", 0, 1))
T.cases("scale and threshold setters", {
    { "setMinScale", 0.5 }, { "setMaxScale", 3 }, { "setRadioScale", 2 },
}, function(row)
    view[row[1]](view, row[2])
end)
view:setZoomScale(1)
T.eq(view:getZoomScale(), 1, "zoom scale")
view:removeFromParent()

-- List views.
local list = ccui.ListView:create()
T.eq(tolua.type(list), "ccui.ListView", "create")
list:setContentSize({ width = 100, height = 100 })
local a, b, c = widgetOfSize(100, 20), widgetOfSize(100, 20), widgetOfSize(100, 20)
list:pushBackCustomItem(a)
list:pushBackCustomItem(c)
list:insertCustomItem(b, 1)
T.eq(list:getIndex(b), 1, "inserted in the middle")
T.eq(list:getItem(2), c, "last item")
T.eq(list:getItem(-1), nil, "index -1")
T.eq(list:getItem(3), nil, "index past the end")
list:insertCustomItem(widgetOfSize(10, 10), 7)
list:insertCustomItem(nil, 0)
list:pushBackCustomItem(nil)
T.eq(#list:getItems(), 3, "out-of-range and nil inserts change nothing")
list:insertDefaultItem(0)
T.eq(#list:getItems(), 3, "no model: no default item")
list:setItemModel(widgetOfSize(100, 10))
list:pushBackDefaultItem()
list:insertDefaultItem(0)
list:insertDefaultItem(-3)
T.eq(#list:getItems(), 5, "default items from the model")
list:removeItem(9)
list:removeItem(0)
list:removeLastItem()
T.eq(#list:getItems(), 3, "removed the first and the last")
local items = list:getItems()
T.eq(items[1], a, "items as an array")
T.eq(tolua.type(items[1]), "ccui.Widget", "items under their own type")
list:setItemsMargin(5)
T.eq(list:getItemsMargin(), 5, "margin")
list:setGravity(2)
list:setColumnCount(2.5)
T.eq(list:getColumnCount(), 2, "columns")
list:setColumnCount(1)
list:refreshView()
list:doLayout()
list:getInnerContainer():forceDoLayout()
T.near(a:getPositionY() - b:getPositionY(), 25, "items placed with the margin")
T.raises(function() list:insertCustomItem(a) end, T.countInstance("ccui.ListView:insertCustomItem", 1, 2))
T.raises(function() list:insertCustomItem(a, "x") end, T.invalid("lua_kiln_ui_ListView_insertCustomItem"))
T.raises(function() list:getIndex(5) end, T.invalid("lua_kiln_ui_ListView_getIndex"))

-- Selection events: 0 started, 1 ended; scroll events on their own listener.
local selected, scrolls = {}, {}
list:addEventListener(function(sender, kind) selected[#selected + 1] = kind end)
list:addScrollViewEventListener(function(sender, kind) scrolls[#scrolls + 1] = kind end)
list:setCurSelectedIndex(1)
T.eq(table.concat(selected, ","), "0,1", "selection started and ended")
T.eq(list:getCurSelectedIndex(), 1, "selected index")
T.raises(function() list:addScrollViewEventListener() end,
    T.countManual("'addScrollViewEventListener' function of ListView", 0, 1))
T.raises(function() list:addEventListener(1, 2) end,
    T.countManual("'addEventListener' function of ListView", 2, 1))
list:removeAllItems()
T.eq(#list:getItems(), 0, "all removed")
T.eq(tolua.type(ccui.ListView:createInstance()), "ccui.ListView", "createInstance")

-- Page views.
local pages = ccui.PageView:create()
pages:setContentSize({ width = 100, height = 100 })
pages:setAnchorPoint({ x = 0, y = 0 })
pages:setPosition(100, 100)
scene:addChild(pages)
T.eq(pages:getPage(0), nil, "no pages yet")
pages:scrollToPage(0)
T.eq(pages:getCurPageIndex(), 0, "scrolling with no pages does nothing")
local p1, p2 = ccui.Layout:create(), ccui.Layout:create()
pages:addPage(p1)
pages:insertPage(p2, 0)
T.eq(pages:getPage(0), p2, "inserted first")
T.eq(tolua.type(pages:getPage(1)), "ccui.Layout", "a page under its type")
T.eq(pages:getPage(2), nil, "past the last page")
T.eq(#pages:getPages(), 2, "pages as an array")
pages:addWidgetToPage(ccui.Widget:create(), 2, true)
T.eq(#pages:getPages(), 3, "forced a new page")
pages:removePageAtIndex(2)
pages:removePageAtIndex(-1)
T.eq(#pages:getPages(), 2, "removed by index")
local turned = {}
pages:addEventListener(function(sender, kind) turned[#turned + 1] = kind end)
pages:scrollToPage(1)
for _ = 1, 60 do
    kiln_test.step(1 / 60)
end
T.eq(pages:getCurPageIndex(), 1, "turned to the second page")
T.eq(turned[#turned], 0, "page turning event")
pages:setCustomScrollThreshold(30)
T.eq(pages:getCustomScrollThreshold(), 30, "threshold")
pages:setUsingCustomScrollThreshold(true)
T.eq(pages:isUsingCustomScrollThreshold(), true, "using it")
T.raises(function() pages:insertPage(p1) end, T.countInstance("ccui.PageView:insertPage", 1, 2))
T.raises(function() pages:addEventListener() end,
    T.countManual("'addEventListener' function of PageView", 0, 1))
pages:removePage(p2)
pages:removeAllPages()
T.eq(#pages:getPages(), 0, "no pages left")
T.eq(tolua.type(ccui.PageView:createInstance()), "ccui.PageView", "createInstance")
scene:removeAllChildren()
kiln_test.step()
