-- Menus and menu items: the generated state rows, the hand-written creates,
-- tap handlers (by activate and by touch) and alignment.

local scene = T.runningScene()

local function box(w, h) return cc.LayerColor:create({ r = 255, g = 255, b = 255, a = 255 }, w or 100, h or 100) end

-- Creates by form.
local rt = cc.RenderTexture:create(8, 8)
local image = rt:newImage()
local path = kiln_test.tmp_dir .. "/kiln_menu_item.png"
T.eq(image:saveToFile(path), true, "item image saved")
image:release()
T.cases("item creates", {
    { "cc.MenuItemImage", function() return cc.MenuItemImage:create() end },
    { "cc.MenuItemImage", function() return cc.MenuItemImage:create(path, path) end },
    { "cc.MenuItemImage", function() return cc.MenuItemImage:create(path, path, path) end },
    { "cc.MenuItemLabel", function() return cc.MenuItemLabel:create(box()) end },
    { "cc.MenuItemFont", function() return cc.MenuItemFont:create("Play") end },
    { "cc.MenuItemSprite", function() return cc.MenuItemSprite:create(box(), box()) end },
    { "cc.MenuItemSprite", function() return cc.MenuItemSprite:create(box(), box(), box()) end },
    { "cc.MenuItemToggle", function() return cc.MenuItemToggle:create(cc.MenuItemFont:create("a")) end },
    { "cc.Menu", function() return cc.Menu:create() end },
    { "cc.Menu", function() return cc.Menu:create(cc.MenuItemFont:create("a"), nil, 3) end },
}, function(row) T.eq(tolua.type(row[2]()), row[1], row[1]) end)
T.eq(cc.MenuItemImage:create(path, path):getNormalImage():getContentSize().width, 8, "image item uses the file")
T.eq(cc.MenuItemLabel:create(5), nil, "a label that is no node makes no item")
T.cases("create errors", {
    { function() cc.MenuItemImage:create(path) end, T.countManual("cc.MenuItemImage:create", 1, 0) },
    { function() cc.MenuItemImage:create(path, path, path, path) end, T.countManual("cc.MenuItemImage:create", 4, 0) },
    { function() cc.MenuItemLabel:create() end, T.countManual("cc.MenuItemLabel:create", 0, 1) },
    { function() cc.MenuItemFont:create() end, T.countManual("cc.MenuItemFont:create", 0, 1) },
    { function() cc.MenuItemSprite:create(box()) end, T.countManual("cc.MenuItemSprite:create", 1, 3) },
    { function() cc.MenuItemToggle:create() end, T.countManual("cc.MenuItemToggle:create", 0, 1) },
    { function() cc.Menu.create() end, "create wrong number of arguments: -1, was expecting 0\n" },
}, function(row) T.raises(row[1], row[2]) end)

-- Item state rows.
local item = cc.MenuItemSprite:create(box(40, 20), box(40, 20))
item:setPosition(100, 50)
item:setAnchorPoint({ x = 0.5, y = 0.5 })
local rect = item:rect()
T.eq(rect.x, 80, "rect x")
T.eq(rect.y, 40, "rect y")
T.eq(rect.width, 40, "rect width")
T.eq(rect.height, 20, "rect height")
item:setAnchorPoint({ x = 0, y = 0 })
T.eq(item:rect().x, 100, "rect x at anchor 0")
item:selected()
T.eq(item:isSelected(), true, "selected")
item:unselected()
T.eq(item:isSelected(), false, "unselected")
item:setEnabled(false)
T.eq(item:isEnabled(), false, "disabled")
item:setEnabled(true)
local disabledImage = box(40, 20)
item:setDisabledImage(disabledImage)
T.eq(item:getDisabledImage(), disabledImage, "disabled image")
local selectedImage = box(40, 20)
item:setSelectedImage(selectedImage)
T.eq(item:getSelectedImage(), selectedImage, "selected image")
local normalImage = box(40, 20)
item:setNormalImage(normalImage)
T.eq(item:getNormalImage(), normalImage, "normal image")
local frame = cc.SpriteFrame:createWithTexture(rt:getSprite():getTexture(), { x = 0, y = 0, width = 8, height = 8 })
local imageItem = cc.MenuItemImage:create(path, path)
imageItem:setNormalSpriteFrame(frame)
imageItem:setSelectedSpriteFrame(frame)
imageItem:setDisabledSpriteFrame(nil)
T.eq(tolua.type(imageItem:getNormalImage()), "cc.Sprite", "a sprite from the frame")
T.cases("item errors", {
    { function() cc.MenuItemFont:create("x"):setEnabled() end, T.countInstance("cc.MenuItem:setEnabled", 0, 1) },
    { function() item:setEnabled() end, T.countInstance("cc.MenuItemSprite:setEnabled", 0, 1) },
    { function() item:rect(1) end, T.countInstance("cc.MenuItem:rect", 1, 0) },
    { function() imageItem:setNormalSpriteFrame(item) end, T.invalid("lua_kiln_MenuItemImage_setNormalSpriteFrame") },
    { function() cc.MenuItem.activate(cc.Node:create()) end, "invalid 'self' in function 'lua_kiln_MenuItem_activate'" },
}, function(row) T.raises(row[1], row[2]) end)

-- Label items.
local labelNode = box(10, 10)
local labelItem = cc.MenuItemLabel:create(labelNode)
T.eq(labelItem:getLabel(), labelNode, "getLabel")
labelItem:setDisabledColor({ r = 1, g = 2, b = 3 })
T.eq(labelItem:getDisabledColor().b, 3, "disabled colour")
local otherLabel = box(20, 20)
labelItem:setLabel(otherLabel)
T.eq(labelItem:getLabel(), otherLabel, "setLabel")
labelItem:setString("ignored by a label that is no text")

-- Font items: class-wide defaults and the item's own settings.
local fontItem = cc.MenuItemFont:create("Options")
local ownSize = fontItem:getFontSizeObj()
local defaultSize, defaultName = cc.MenuItemFont:getFontSize(), cc.MenuItemFont:getFontName()
cc.MenuItemFont:setFontSize(32)
T.eq(cc.MenuItemFont:getFontSize(), 32, "setFontSize")
T.eq(fontItem:getFontSizeObj(), ownSize, "an existing item keeps its size")
cc.MenuItemFont:setFontName("Courier")
T.eq(cc.MenuItemFont:getFontName(), "Courier", "setFontName")
fontItem:setFontSizeObj(18)
T.eq(fontItem:getFontSizeObj(), 18, "setFontSizeObj")
fontItem:setFontNameObj("Arial")
T.eq(fontItem:getFontNameObj(), "Arial", "setFontNameObj")
cc.MenuItemFont:setFontSize(defaultSize)
cc.MenuItemFont:setFontName(defaultName)
T.raises(function() cc.MenuItemFont:setFontSize() end, T.countStatic("cc.MenuItemFont:setFontSize", 0, 1), "static")
T.raises(function() fontItem:setFontSizeObj("x") end, T.invalid("lua_kiln_MenuItemFont_setFontSizeObj"), "invalid")

-- Toggles: the first item is selected; setSubItems keeps the index.
local t1, t2, t3 = cc.MenuItemFont:create("one"), cc.MenuItemFont:create("two"), cc.MenuItemFont:create("three")
local toggle = cc.MenuItemToggle:create(t1, t2, t3)
T.eq(toggle:getSelectedIndex(), 0, "first selected")
T.eq(toggle:getSelectedItem(), t1, "first item")
toggle:setSelectedIndex(2)
T.eq(toggle:getSelectedItem(), t3, "setSelectedIndex")
toggle:setSubItems({ t1, t2, 5 })
T.eq(toggle:getSelectedIndex(), 2, "index kept after setSubItems")
toggle:setSelectedIndex(1)
T.eq(toggle:getSelectedItem(), t2, "two items left")
toggle:addSubItem(t3)
toggle:setSelectedIndex(2)
T.eq(toggle:getSelectedItem(), t3, "addSubItem")
toggle:setSubItems({ t1 })
T.eq(toggle:getSelectedItem(), nil, "an index past the list reads no item")
toggle:setSubItems({})
toggle:activate()
T.eq(toggle:getSelectedIndex(), 2, "an empty toggle keeps its index")
T.raises(function() toggle:setSubItems(1) end, T.invalid("lua_kiln_MenuItemToggle_setSubItems"), "setSubItems")

-- Tap handlers: activate calls (tag, item) while enabled.
local taps = {}
local tapped = cc.MenuItemSprite:create(box(), box())
tapped:setTag(42)
tapped:registerScriptTapHandler(function(tag, who) taps[#taps + 1] = { tag, who } end)
tapped:activate()
T.eq(#taps, 1, "activate runs the tap handler")
T.eq(taps[1][1], 42, "with the tag")
T.eq(taps[1][2], tapped, "and the item")
tapped:setEnabled(false)
tapped:activate()
T.eq(#taps, 1, "a disabled item does nothing")
tapped:setEnabled(true)

-- A touch on a menu activates the item under it.
local menu = cc.Menu:create(tapped)
scene:addChild(menu)
T.eq(menu:isEnabled(), true, "menu enabled")
local size = cc.Director:getInstance():getWinSize()
kiln_test.touch("began", 1, size.width / 2, size.height / 2)
kiln_test.touch("ended", 1, size.width / 2, size.height / 2)
T.eq(#taps, 2, "a tap on the item")
menu:setEnabled(false)
T.eq(menu:isEnabled(), false, "menu disabled")
kiln_test.touch("began", 2, size.width / 2, size.height / 2)
kiln_test.touch("ended", 2, size.width / 2, size.height / 2)
T.eq(#taps, 2, "a disabled menu takes no tap")
tapped:unregisterScriptTapHandler()
tapped:activate()
T.eq(#taps, 2, "unregistered")
T.raises(function() tapped:registerScriptTapHandler() end,
    T.countManual("cc.MenuItem:registerScriptTapHandler", 0, 1), "tap handler count")
T.raises(function() tapped:unregisterScriptTapHandler(1) end,
    T.countManual("cc.MenuItem:unregisterScriptTapHandler", 1, 0), "unregister count")

-- Alignment.
local a, b, c = cc.MenuItemSprite:create(box(10, 10), box(10, 10)), cc.MenuItemSprite:create(box(10, 10), box(10, 10)),
    cc.MenuItemSprite:create(box(10, 10), box(10, 10))
local aligned = cc.Menu:create(a, b, c)
aligned:alignItemsVertically()
T.eq(a:getPositionX(), b:getPositionX(), "vertical: one column")
T.truthy(a:getPositionY() > b:getPositionY(), "vertical: top down")
aligned:alignItemsHorizontallyWithPadding(20)
T.eq(b:getPositionX() - a:getPositionX(), 30, "horizontal with padding")
aligned:alignItemsVerticallyWithPadding(0)
T.eq(a:getPositionY() - b:getPositionY(), 10, "vertical with padding")
aligned:alignItemsHorizontally()
T.eq(a:getPositionY(), b:getPositionY(), "horizontal: one row")
aligned:alignItemsInColumns(2, 1)
T.eq(a:getPositionY(), b:getPositionY(), "columns: two in the first row")
T.truthy(c:getPositionY() < a:getPositionY(), "columns: one in the second row")
aligned:alignItemsInRows(1, 2)
T.eq(b:getPositionX(), c:getPositionX(), "rows: two in the second column")
T.truthy(a:getPositionX() < b:getPositionX(), "rows: one in the first column")
T.cases("align errors", {
    { function() aligned:alignItemsInRows() end,
        "'alignItemsInRows' has wrong number of arguments in tolua_kiln_Menu_alignItemsInRows: 0, was expecting 1\n" },
    { function() aligned:alignItemsInColumns() end,
        "'alignItemsInColumns' has wrong number of arguments in tolua_kiln_Menu_alignItemsInColumns: 0, was expecting 1\n" },
    { function() aligned:alignItemsHorizontallyWithPadding("x") end,
        T.invalid("lua_kiln_Menu_alignItemsHorizontallyWithPadding") },
    { function() aligned:setEnabled() end, T.countInstance("cc.Menu:setEnabled", 0, 1) },
}, function(row) T.raises(row[1], row[2]) end)
