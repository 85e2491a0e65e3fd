-- Handles of objects that are gone, passed as arguments. A handle outlives
-- its object (a texture removed from its cache, a node or an action the
-- frame's end freed); calling a method on it raises "invalid 'self'", and
-- passing it as an argument raises too: an error that names the argument and
-- says the object is gone, from generated and hand-written bindings alike.
-- A live object and nil (where the call takes nil) pass as before.

local scene = T.runningScene()
local path = kiln_test.tmp_dir .. "/gone_arguments.png"
T.writeRedImage(path, 8, 8)
local RECT = { x = 0, y = 0, width = 4, height = 4 }

-- The handles, each of an object that is gone by the time the rows run.
local textures = cc.Director:getInstance():getTextureCache()
local texture = textures:addImage(path)
T.eq(tolua.type(texture), "cc.Texture2D", "the texture loads")
-- Nothing else holds it: it goes at once.
textures:removeTexture(texture)
local node = cc.Node:create()
local action = cc.MoveBy:create(1, { x = 1, y = 1 })
local live = textures:addImage(path)
local frame = cc.SpriteFrame:createWithTexture(live, RECT)
local goneItem = cc.MenuItemFont:create("gone")
local goneLayer = cc.Layer:create()
-- The autoreleased ones go at the frame's end.
kiln_test.step()

local function gone(position, type, fn)
    return string.format("invalid argument #%d (%s) in function '%s': the object is gone", position, type, fn)
end

local function goneElement(position, element, type, fn)
    return string.format("invalid argument #%d (element %d, %s) in function '%s': the object is gone", position,
        element, type, fn)
end

local sprite = cc.Sprite:create()
sprite:retain()
scene:addChild(sprite)

T.cases("gone object arguments", {
    { name = "texture to Sprite:createWithTexture",
      call = function() return cc.Sprite:createWithTexture(texture) end,
      message = gone(2, "cc.Texture2D", "lua_kiln_Sprite_createWithTexture") },
    { name = "texture to sprite:setTexture",
      call = function() sprite:setTexture(texture) end,
      message = gone(2, "cc.Texture2D", "lua_kiln_Sprite_setTexture") },
    { name = "texture to SpriteFrame:createWithTexture",
      call = function() return cc.SpriteFrame:createWithTexture(texture, RECT) end,
      message = gone(2, "cc.Texture2D", "lua_kiln_SpriteFrame_createWithTexture") },
    { name = "a freed node to addChild",
      call = function() scene:addChild(node) end,
      message = gone(2, "cc.Node", "lua_kiln_Node_addChild") },
    { name = "a freed node to addChild with a z order",
      call = function() scene:addChild(node, 3) end,
      message = gone(2, "cc.Node", "lua_kiln_Node_addChild") },
    { name = "an action to runAction",
      call = function() sprite:runAction(action) end,
      message = gone(2, "cc.Action", "lua_kiln_Node_runAction") },
    { name = "a frame to setSpriteFrame",
      call = function() sprite:setSpriteFrame(frame) end,
      message = gone(2, "cc.SpriteFrame", "lua_kiln_Sprite_setSpriteFrame") },
    -- Hand-written bindings read their object arguments through the same frame.
    { name = "an action to Sequence:create (hand-written)",
      call = function() return cc.Sequence:create(cc.DelayTime:create(1), action) end,
      message = gone(3, "cc.MoveBy", "lua_kiln_Sequence_create") },
    -- An object in a list argument is refused as one on its own is, by its place in the list.
    { name = "an action in a table to Sequence:create",
      call = function() return cc.Sequence:create({ cc.DelayTime:create(1), action }) end,
      message = goneElement(2, 2, "cc.MoveBy", "lua_kiln_Sequence_create") },
    { name = "an action in a table to Spawn:create",
      call = function() return cc.Spawn:create({ action, cc.DelayTime:create(1) }) end,
      message = goneElement(2, 1, "cc.MoveBy", "lua_kiln_Spawn_create") },
    { name = "a frame in a table to Animation:createWithSpriteFrames (generated)",
      call = function() return cc.Animation:createWithSpriteFrames({ cc.SpriteFrame:createWithTexture(live, RECT), frame }, 0.1) end,
      message = goneElement(2, 2, "cc.SpriteFrame", "lua_kiln_Animation_createWithSpriteFrames") },
    { name = "a freed node to the handler registry (hand-written)",
      call = function() ScriptHandlerMgr:getInstance():registerScriptHandler(node, function() end, -1) end,
      message = gone(2, "cc.Ref", "registerScriptHandler") },
}, function(row)
    T.raises(row.call, row.message, row.name)
end)

-- The hand-written creators that take several objects read and check them all
-- before they make anything: a call that raises leaves the live objects it
-- was given as they were (no parent, no extra reference), so the game can use
-- them again in the same frame; so does one whose later argument's lookup
-- raises (a "strict" table whose __index raises). Called through pcall
-- itself, each names its binding as the generated ones do (Lua has no name
-- for it there).
local function noParent(...)
    for _, object in ipairs({ ... }) do
        if object:getParent() ~= nil then
            return false
        end
    end
    return true
end

local function retainedOnce(...)
    for _, object in ipairs({ ... }) do
        if object:getReferenceCount() ~= 1 then
            return false
        end
    end
    return true
end

local strict = setmetatable({}, { __index = function(_, k) error("no field " .. k, 0) end })

T.cases("creators failing on an argument after live ones", {
    { name = "Menu:create(item, gone)",
      make = function() local item = cc.MenuItemFont:create("live"); return cc.Menu.create, { cc.Menu, item, goneItem }, { item } end,
      message = gone(3, "cc.MenuItemFont", "lua_kiln_Menu_create"), kept = noParent },
    { name = "Menu:create(gone, item)",
      make = function() local item = cc.MenuItemFont:create("live"); return cc.Menu.create, { cc.Menu, goneItem, item }, { item } end,
      message = gone(2, "cc.MenuItemFont", "lua_kiln_Menu_create"), kept = noParent },
    { name = "MenuItemToggle:create(item, item, gone)",
      make = function()
          local a, b = cc.MenuItemFont:create("on"), cc.MenuItemFont:create("off")
          return cc.MenuItemToggle.create, { cc.MenuItemToggle, a, b, goneItem }, { a, b }
      end,
      message = gone(4, "cc.MenuItemFont", "lua_kiln_MenuItemToggle_create"), kept = noParent },
    { name = "Menu:create(item, item, strict)",
      make = function()
          local a, b = cc.MenuItemFont:create("a"), cc.MenuItemFont:create("b")
          return cc.Menu.create, { cc.Menu, a, b, strict }, { a, b }
      end,
      message = "no field .c_instance", kept = retainedOnce },
    { name = "MenuItemToggle:create(item, item, strict)",
      make = function()
          local a, b = cc.MenuItemFont:create("on"), cc.MenuItemFont:create("off")
          return cc.MenuItemToggle.create, { cc.MenuItemToggle, a, b, strict }, { a, b }
      end,
      message = "no field .c_instance", kept = retainedOnce },
    { name = "MenuItemSprite:create(normal, selected, gone)",
      make = function()
          local normal, selected = cc.Sprite:create(), cc.Sprite:create()
          return cc.MenuItemSprite.create, { cc.MenuItemSprite, normal, selected, node }, { normal, selected }
      end,
      message = gone(4, "cc.Node", "lua_kiln_MenuItemSprite_create"), kept = noParent },
    { name = "MenuItemLabel:create(gone)",
      make = function() return cc.MenuItemLabel.create, { cc.MenuItemLabel, node }, {} end,
      message = gone(2, "cc.Node", "lua_kiln_MenuItemLabel_create"), kept = noParent },
    { name = "LayerMultiplex:create(layer, gone)",
      make = function() local layer = cc.Layer:create(); return cc.LayerMultiplex.create, { cc.LayerMultiplex, layer, goneLayer }, { layer } end,
      message = gone(3, "cc.Layer", "lua_kiln_LayerMultiplex_create"), kept = noParent },
    { name = "Sequence:create(action, action, gone)",
      make = function()
          local a, b = cc.DelayTime:create(1), cc.MoveBy:create(1, { x = 1, y = 0 })
          return cc.Sequence.create, { cc.Sequence, a, b, action }, { a, b }
      end,
      message = gone(4, "cc.MoveBy", "lua_kiln_Sequence_create"), kept = retainedOnce },
    { name = "Sequence:create{action, gone, action}",
      make = function()
          local a, b = cc.DelayTime:create(1), cc.MoveBy:create(1, { x = 1, y = 0 })
          return cc.Sequence.create, { cc.Sequence, { a, action, b } }, { a, b }
      end,
      message = goneElement(2, 2, "cc.MoveBy", "lua_kiln_Sequence_create"), kept = retainedOnce },
    { name = "Sequence:create(action, action, strict)",
      make = function()
          local a, b = cc.DelayTime:create(1), cc.MoveBy:create(1, { x = 1, y = 0 })
          return cc.Sequence.create, { cc.Sequence, a, b, strict }, { a, b }
      end,
      message = "no field .c_instance", kept = retainedOnce },
    { name = "Spawn:create(action, strict)",
      make = function() local a = cc.RotateBy:create(1, 90); return cc.Spawn.create, { cc.Spawn, a, strict }, { a } end,
      message = "no field .c_instance", kept = retainedOnce },
    { name = "Spawn:create(action, gone)",
      make = function() local a = cc.RotateBy:create(1, 90); return cc.Spawn.create, { cc.Spawn, a, action }, { a } end,
      message = gone(3, "cc.MoveBy", "lua_kiln_Spawn_create"), kept = retainedOnce },
    { name = "Spawn:create{action, action, gone}",
      make = function()
          local a, b = cc.RotateBy:create(1, 90), cc.FadeOut:create(1)
          return cc.Spawn.create, { cc.Spawn, { a, b, action } }, { a, b }
      end,
      message = goneElement(2, 3, "cc.MoveBy", "lua_kiln_Spawn_create"), kept = retainedOnce },
    { name = "CCArray:exchangeObject(object, gone)",
      make = function()
          local array, object = CCArray:create(), cc.Node:create()
          array:addObject(object)
          return array.exchangeObject, { array, object, node }, { object }
      end,
      message = gone(3, "cc.Ref", "lua_kiln_CCArray_exchangeObject"), kept = noParent },
}, function(row)
    local fn, args, liveOnes = row.make()
    local ok, message = pcall(fn, unpack(args))
    T.eq(ok, false, row.name .. " raises")
    T.eq(message, row.message, row.name .. ": the error")
    T.truthy(row.kept(unpack(liveOnes)), row.name .. ": the live objects are as they were")
end)

-- And the game's retry in the same frame takes them.
do
    local item = cc.MenuItemFont:create("retry")
    T.eq(pcall(cc.Menu.create, cc.Menu, item, goneItem), false, "the menu with a gone item raises")
    local menu = cc.Menu:create()
    scene:addChild(menu)
    menu:addChild(item)
    T.eq(item:getParent(), menu, "the live item joins the retry's menu in the same frame")
    local first = cc.MoveBy:create(1, { x = 5, y = 0 })
    T.eq(pcall(cc.Sequence.create, cc.Sequence, first, action), false, "the sequence with a gone action raises")
    sprite:runAction(first)
    T.eq(sprite:getNumberOfRunningActions(), 1, "the live action runs on a node")
    T.eq(first:getReferenceCount(), 2, "held by the node's run alone")
    sprite:stopAllActions()
    menu:removeFromParent()
end

-- What still passes: a live object, and nil where the call takes it.
T.eq(tolua.type(cc.Sprite:createWithTexture(live)), "cc.Sprite", "a live texture makes a sprite")
sprite:setTexture(live)
T.eq(sprite:getTexture(), live, "a live texture is set")
T.eq(T.errorOf(function() scene:addChild(cc.Node:create()) end), nil, "a live node is added")
T.eq(T.errorOf(function() sprite:setTexture(nil) end), nil, "nil is still a texture setTexture takes")
T.eq(tolua.type(cc.Sequence:create({ cc.DelayTime:create(1), cc.DelayTime:create(1) })), "cc.Sequence",
    "a table of live actions makes a sequence")
T.eq(cc.Animation:createWithSpriteFrames({ cc.SpriteFrame:createWithTexture(live, RECT) }, 0.1):getFrames()[1]
    and true, true, "a table of live frames makes an animation")
-- A gone argument's error leaves nothing pending: the next call runs clean.
T.eq(T.errorOf(function() sprite:setPosition(1, 2) end), nil, "the next call after a gone argument")

sprite:removeFromParent()
sprite:release()
kiln_test.step()
