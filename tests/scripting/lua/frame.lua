-- The frame every generated binding shares: counts, conversions, overload
-- trials, defaults, the error texts, self checks and class registration.

local node = cc.Node:create()
local child = cc.Node:create()

-- Count errors: the instance form, the one-signature static form and the
-- overloaded static form, and the invalid-arguments text.
T.cases("error texts", {
    { name = "instance, one signature", call = function() node:setTag() end,
      err = T.countInstance("cc.Node:setTag", 0, 1) },
    { name = "instance, too many", call = function() node:getTag(1) end,
      err = T.countInstance("cc.Node:getTag", 1, 0) },
    { name = "instance, overloaded", call = function() node:addChild(child, "a") end,
      err = T.countInstance("cc.Node:addChild", 2, 3) },
    { name = "static, one signature", call = function() cc.Director:getInstance(1) end,
      err = T.countStatic("cc.Director:getInstance", 1, 0) },
    { name = "static called with a dot", call = function() cc.Device.setKeepScreenOn(true) end,
      err = T.countStatic("cc.Device:setKeepScreenOn", 0, 1) },
    { name = "static, overloaded", call = function() cc.LayerColor:create({}, 1) end,
      err = T.countOverloaded("cc.LayerColor:create", 2, 1) },
    { name = "static, overloaded, wrong kind", call = function() cc.Sprite:create(1, 2, 3) end,
      err = T.countOverloaded("cc.Sprite:create", 3, 2) },
    { name = "constructor", call = function() cc.EventKeyboard:new(1) end,
      err = T.countInstance("cc.EventKeyboard:EventKeyboard", 1, 2) },
    { name = "invalid argument", call = function() node:setVisible({}) end,
      err = T.invalid("lua_kiln_Node_setVisible") },
    { name = "invalid constructor argument", call = function() cc.EventKeyboard:new("x", true) end,
      err = T.invalid("lua_kiln_EventKeyboard_constructor") },
    { name = "label keeps the member's name", call = function() cc.Touch:new():getId(1) end,
      err = T.countInstance("cc.Touch:getID", 1, 0) },
    { name = "overloaded name never reports a conversion", call = function() node:removeAllChildren("x") end,
      err = T.countInstance("cc.Node:removeAllChildren", 1, 0) },
    { name = "argument without a script form", call = function() cc.GLView:setGLContextAttrs({}) end,
      err = T.invalid("lua_kiln_GLView_setGLContextAttrs") },
    { name = "defaults accept a range", call = function() node:removeChildByTag(1, true, 3) end,
      err = T.countInstance("cc.Node:removeChildByTag", 3, 1) },
}, function(row)
    T.raises(row.call, row.err, row.name)
end)

-- Every conversion of a one-signature binding runs before the test; an
-- overloaded binding abandons a signature at its first failure.
T.raises(function() cc.EventDispatcher:new():addEventListenerWithSceneGraphPriority(node, node) end,
    T.invalid("lua_kiln_EventDispatcher_addEventListenerWithSceneGraphPriority"), "object of another type")

-- Conversions of the kinds: nil, numbers as text and numeric text.
T.cases("conversions", {
    { name = "nil bool is false", run = function() node:setVisible(nil); return node:isVisible() end, want = false },
    { name = "number as string", run = function() node:setName(5); return node:getName() end, want = "5" },
    { name = "nil string is empty", run = function() node:setName(nil); return node:getName() end, want = "" },
    { name = "numeric text as int", run = function() node:setTag("12"); return node:getTag() end, want = 12 },
    { name = "int truncates", run = function() node:setTag(3.9); return node:getTag() end, want = 3 },
    { name = "negative int truncates toward zero", run = function() node:setTag(-3.9); return node:getTag() end, want = -3 },
    { name = "opacity keeps the low 8 bits", run = function() node:setOpacity(300); return node:getOpacity() end, want = 44 },
    -- The node lets go of the object it held: nil reached it as a null object.
    { name = "nil object is null", run = function()
        local held = cc.Node:create()
        local before = held:getReferenceCount()
        node:setUserObject(held)
        local holding = held:getReferenceCount() - before
        node:setUserObject(nil)
        return holding .. "/" .. (held:getReferenceCount() - before)
    end, want = "1/0" },
}, function(row)
    T.eq(row.run(), row.want, row.name)
end)

-- Overload trials: "7" reads as a number, so the tag signature wins.
local parent = cc.Node:create()
local tagged = cc.Node:create()
parent:addChild(tagged, 1, "7")
T.eq(tagged:getTag(), 7, "third argument read as a tag")
T.eq(tagged:getName(), "", "no name given")
local named = cc.Node:create()
parent:addChild(named, 2, "seven")
T.eq(named:getName(), "seven", "text third argument is a name")
T.eq(named:getLocalZOrder(), 2, "z order")

-- Defaults: a missing cleanup flag is true.
parent:removeChildByTag(7)
T.eq(parent:getChildrenCount(), 1, "child removed by tag")

-- Self: nil, another class and a destroyed object raise instead of crashing.
T.raises(function() cc.Node.getTag(nil) end, "invalid 'self' in function 'lua_kiln_Node_getTag'", "nil self")
T.raises(function() cc.Sprite.isFlippedX(cc.Node:create()) end,
    "invalid 'self' in function 'lua_kiln_Sprite_isFlippedX'", "self of a base class")
T.raises(function() cc.Node.getTag(cc.Director:getInstance()) end,
    "invalid 'self' in function 'lua_kiln_Node_getTag'", "self of an unrelated class")
T.raises(function() cc.Node.getTag({}) end, "invalid 'self' in function 'lua_kiln_Node_getTag'", "table self")
T.eq(cc.Node.getTag({ [".c_instance"] = tagged }), 7, "a table carrying its object in .c_instance")

-- Registration: class tables, bases and the names no table has.
T.eq(type(cc.Node), "table", "cc.Node exists")
local aSprite = cc.Sprite:create()
T.eq(aSprite.addChild, cc.Node.addChild, "a sprite answers cc.Node names")
T.eq(aSprite.retain, cc.Ref.retain, "and cc.Ref names")
T.eq(cc.Director.retain, nil, "cc.Director has no Lua base")
T.eq(cc.Director.endToLua ~= nil and cc.Director["end"] == nil, true, "endToLua only")
T.eq(type(cc.GLView["end"]), "function", "GLView end reached by indexing")
T.eq(type(cc.EventListenerKeyboard), "table", "an empty generated table exists")
T.eq(cc.FileUtils.loadFilenameLookupDictionaryFromFile, nil, "member name of a renamed entry")
T.eq(type(cc.FileUtils.loadFilenameLookup), "function", "renamed entry")
T.eq(cc.AnimationCache.addAnimationsWithFile, nil, "addAnimations keeps its Lua name only")
T.eq(cc.SpriteFrameCache.getSpriteFrameByName, nil, "getSpriteFrame keeps its Lua name only")

-- Static names called with a dot take the first argument as the class slot.
local sprite = cc.Sprite.create("ignored.png")
T.eq(tolua.type(sprite), "cc.Sprite", "dot call with one name takes the empty overload")
T.eq(sprite:getContentSize().width, 0, "empty sprite")

-- Results come back typed by their run-time class.
local scene = cc.Scene:create()
local inScene = cc.Node:create()
scene:addChild(inScene)
T.eq(tolua.type(inScene:getParent()), "cc.Scene", "parent pushed as its own class")
T.eq(inScene:getParent(), scene, "same object gives the same userdata")
