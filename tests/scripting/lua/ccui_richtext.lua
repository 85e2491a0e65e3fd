-- Rich text and the widget helpers from scripts: element creates and
-- inits, inserts and removes by element and by index (out of range and nil
-- included), the gravity default, seeks and the error texts.

local scene = T.runningScene()
local dir = kiln_test.tmp_dir
local white = { r = 255, g = 255, b = 255 }

local rt = cc.RenderTexture:create(12, 12)
scene:addChild(rt)
rt:beginWithClear(1, 1, 0, 1)
rt["end"](rt)
kiln_test.step()
local image = rt:newImage()
local png = dir .. "/rich.png"
T.eq(image:saveToFile(png), true, "image saved")
image:release()

-- Made by new and dropped without init: nothing to release.
ccui.RichElementCustomNode:new()
kiln_test.step()

-- Elements.
local text = ccui.RichElementText:create(1, white, 300, "hi ", "Arial", 12)
T.eq(tolua.type(text), "ccui.RichElementText", "text element")
T.raises(function() ccui.RichElementText:create(1, white, 255, "a", "Arial") end,
    T.countStatic("ccui.RichElementText:create", 5, 6))
T.raises(function() ccui.RichElementText:create(1, 2, 255, "a", "Arial", 3) end,
    T.invalid("lua_kiln_ui_RichElementText_create"))
local img = ccui.RichElementImage:create(2, white, 255, png)
T.eq(tolua.type(img), "ccui.RichElementImage", "image element")
local custom = ccui.RichElementCustomNode:create(3, white, 255, cc.Node:create())
T.eq(tolua.type(custom), "ccui.RichElementCustomNode", "custom element")
T.raises(function() ccui.RichElementCustomNode:new(1) end,
    T.countInstance("ccui.RichElementCustomNode:RichElementCustomNode", 1, 0))
T.eq(ccui.RichElement:new():init(1, white, 255), true, "a bare element inits")
T.eq(ccui.RichElementText:new():init(1, white, 255, "x", "Arial", 10), true, "text init")
T.eq(ccui.RichElementImage:new():init(1, white, 255, png), true, "image init")
T.eq(ccui.RichElementCustomNode:new():init(1, white, 255, cc.Node:create()), true, "custom init")

-- The rich text.
local rich = ccui.RichText:create()
T.eq(rich:getGravity(), 1, "a new rich text's gravity")
rich:setGravity(0)
rich:setGravity()
T.eq(rich:getGravity(), 1, "no argument sets 1")
T.raises(function() rich:setGravity(1, 2) end, T.countInstance("ccui.RichText:setGravity", 2, 0))
T.raises(function() rich:setGravity("x") end, T.invalid("lua_kiln_ui_RichText_setGravity"))
rich:pushBackElement(text)
rich:pushBackElement(img)
rich:insertElement(custom, 1)
rich:insertElement(ccui.RichElementText:create(9, white, 255, "x", "Arial", 12), 9)
rich:insertElement(ccui.RichElementText:create(9, white, 255, "x", "Arial", 12), -1)
rich:insertElement(nil, 0)
rich:pushBackElement(nil)
rich:pushBackElement(ccui.RichElement:new())
rich:pushBackElement(ccui.RichElementCustomNode:new())
rich:formatText()
scene:addChild(rich)
kiln_test.step()
T.truthy(rich:getContentSize().width > 12, "laid out text, image and node on one line")

-- removeElement: an element first, then an index; nil takes the element trial.
rich:removeElement(img)
rich:removeElement(0)
rich:removeElement(42)
rich:removeElement(nil)
T.raises(function() rich:removeElement(true) end, T.countInstance("ccui.RichText:removeElement", 1, 1))
T.raises(function() rich:removeElement() end, T.countInstance("ccui.RichText:removeElement", 0, 1))
rich:formatText()
rich:ignoreContentAdaptWithSize(false)
rich:setContentSize({ width = 30, height = 100 })
rich:setVerticalSpace(2)
rich:setAnchorPoint({ x = 0.5, y = 0.5 })
rich:formatText()
kiln_test.step()

-- A run that starts with no room left wraps whole to the next row.
local hello = cc.Label:createWithSystemFont("Hello", "DejaVu Sans", 20):getContentSize()
local rows = ccui.RichText:create()
rows:ignoreContentAdaptWithSize(false)
rows:setContentSize({ width = hello.width + 5, height = 10 })
rows:pushBackElement(ccui.RichElementText:create(1, white, 255, "Hello", "DejaVu Sans", 20))
rows:pushBackElement(ccui.RichElementText:create(2, white, 255, "World", "DejaVu Sans", 20))
rows:formatText()
T.near(rows:getContentSize().height, 2 * hello.height, "two rows: World is not dropped", 0.01)

-- The box follows the anchor: anchored at its middle, a rich text at
-- (300, 150) two rows high is centred on 150.
rows:setPosition(300, 150)
scene:addChild(rows)
kiln_test.step()
local box = rows:getBoundingBox()
T.near(box.y, 150 - hello.height, "centred vertically", 0.01)
rows:setAnchorPoint({ x = 0, y = 0 })
kiln_test.step()
T.near(rows:getBoundingBox().y, 150, "from its bottom", 0.01)
T.near(rows:getBoundingBox().x, 300, "and its left", 0.01)
rows:removeFromParent()

-- Helper.
local root = ccui.Layout:create()
local child = ccui.Button:create()
child:setTag(7)
child:setName("go")
child:setActionTag(70)
root:addChild(child)
T.eq(ccui.Helper:seekWidgetByTag(root, 7), child, "by tag")
T.eq(tolua.type(ccui.Helper:seekWidgetByTag(root, 7)), "ccui.Button", "under its own type")
T.eq(ccui.Helper:seekWidgetByTag(root, 8), nil, "no such tag")
T.eq(ccui.Helper:seekWidgetByName(root, "go"), child, "by name")
T.eq(ccui.Helper:seekWidgetByName(root, "stop"), nil, "no such name")
T.eq(ccui.Helper:seekActionWidgetByActionTag(root, 70), child, "by action tag")
T.eq(ccui.Helper:getSubStringOfUTF8String("h\195\169llo", 1, 2), "\195\169l", "characters, not bytes")
ccui.Helper:changeLayoutSystemActiveState(true)
ccui.Helper:doLayout(root)
T.raises(function() ccui.Helper:doLayout() end, T.countStatic("ccui.Helper:doLayout", 0, 1))
T.raises(function() ccui.Helper:seekWidgetByTag(root, "x") end, T.invalid("lua_kiln_ui_Helper_seekWidgetByTag"))
T.eq(ccui.Helper.new, nil, "no new for the helper")
scene:removeAllChildren()
kiln_test.step()
