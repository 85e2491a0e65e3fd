-- nil, destroyed and odd arguments never crash: the engine copes, or the
-- binding refuses what the engine cannot take (invalid-arguments error).

local scene = T.runningScene()
local director = cc.Director:getInstance()
local dispatcher = director:getEventDispatcher()
local identity = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 }

-- Calls the engine takes with null objects.
T.cases("accepted", {
    { "addChild", function() cc.Node:create():addChild(nil) end },
    { "removeChild", function() cc.Node:create():removeChild(nil) end },
    { "reorderChild", function() cc.Node:create():reorderChild(nil, 1) end },
    { "setParent", function() cc.Node:create():setParent(nil) end },
    { "runAction", function() cc.Node:create():runAction(nil) end },
    { "stopAction", function() cc.Node:create():stopAction(nil) end },
    { "addComponent", function() cc.Node:create():addComponent(nil) end },
    { "removeComponent", function() cc.Node:create():removeComponent(nil) end },
    { "node visit with nil renderer", function() cc.Node:create():visit(nil, identity, 0) end },
    { "sprite visit with nil renderer", function() cc.Sprite:create():visit(nil, identity, 0) end },
    { "sprite draw with nil renderer", function() cc.Sprite:create():draw(nil, identity, 0) end },
    { "setGLProgram", function() cc.Node:create():setGLProgram(nil) end },
    { "scene render", function() cc.Scene:create():render(nil) end },
    { "texture initWithImage", function() cc.Texture2D:new():initWithImage(nil) end },
    { "pauseEventListenersForTarget", function() dispatcher:pauseEventListenersForTarget(nil) end },
    { "addEventListenerWithSceneGraphPriority", function() dispatcher:addEventListenerWithSceneGraphPriority(nil, scene) end },
    { "addEventListenerWithFixedPriority", function() dispatcher:addEventListenerWithFixedPriority(nil, 1) end },
    { "removeEventListener", function() dispatcher:removeEventListener(nil) end },
    { "setPriority", function() dispatcher:setPriority(nil, 1) end },
    { "dispatchEvent", function() dispatcher:dispatchEvent(nil) end },
    { "addLayer", function() cc.LayerMultiplex:create(cc.Layer:create()):addLayer(nil) end },
    { "switchTo outside", function() cc.LayerMultiplex:create(cc.Layer:create()):switchTo(5) end },
    { "setSpriteFrame", function() cc.Sprite:create():setSpriteFrame(nil) end },
    { "setTexture", function() cc.Sprite:create():setTexture(nil) end },
    { "createWithTexture", function() cc.Sprite:createWithTexture(nil) end },
    { "createWithSpriteFrame", function() cc.Sprite:createWithSpriteFrame(nil) end },
    { "setSprite", function() cc.RenderTexture:create(2, 2):setSprite(nil) end },
    { "render texture made by new", function() local r = cc.RenderTexture:new(); r:begin(); r:endToLua(); r:visit() end },
    { "addAnimation", function() cc.AnimationCache:new():addAnimation(nil, "x") end },
    { "addSpriteFrame", function() cc.SpriteFrameCache:getInstance():addSpriteFrame(nil, "x") end },
    { "empty texture", function() local t = cc.Texture2D:new(); t:drawAtPoint({ x = 0, y = 0 }); t:getDescription() end },
    { "empty image", function() local i = cc.Image:new(); i:getWidth(); i:hasAlpha() end },
    { "events made by new", function()
        dispatcher:dispatchEvent(cc.EventTouch:new())
        dispatcher:dispatchEvent(cc.EventMouse:new(3))
        dispatcher:dispatchEvent(cc.EventFocus:new(nil, nil))
    end },
    { "matrix types out of range", function() director:pushMatrix(7); director:popMatrix(9); director:getMatrix(12) end },
    { "negative data size", function() cc.FileUtils:getInstance():getValueMapFromData("", -5) end },
    { "nil user-default key", function() cc.UserDefault:getInstance():getStringForKey(nil) end },
}, function(row)
    local message = T.errorOf(row[2])
    T.eq(message, nil, row[1])
    kiln_test.step()
end)

-- Calls the engine cannot take null for: refused before they reach it.
T.cases("refused", {
    { function() cc.Node:create():convertTouchToNodeSpace(nil) end, "lua_kiln_Node_convertTouchToNodeSpace" },
    { function() cc.Node:create():setScheduler(nil) end, "lua_kiln_Node_setScheduler" },
    { function() cc.Node:create():setActionManager(nil) end, "lua_kiln_Node_setActionManager" },
    { function() cc.Node:create():setEventDispatcher(nil) end, "lua_kiln_Node_setEventDispatcher" },
    { function() director:pushScene(nil) end, "lua_kiln_Director_pushScene" },
    { function() director:replaceScene(nil) end, "lua_kiln_Director_replaceScene" },
    { function() director:runWithScene(nil) end, "lua_kiln_Director_runWithScene" },
    { function() director:setScheduler(nil) end, "lua_kiln_Director_setScheduler" },
    { function() director:setOpenGLView(nil) end, "lua_kiln_Director_setOpenGLView" },
}, function(row)
    T.raises(row[1], T.invalid(row[2]), row[2])
end)

-- A destroyed scene is refused, as an object that is gone.
local gone = cc.Scene:create()
kiln_test.step()
T.raises(function() director:pushScene(gone) end,
    "invalid argument #2 (cc.Scene) in function 'lua_kiln_Director_pushScene': the object is gone", "destroyed scene")
T.eq(director:getRunningScene(), scene, "still running")
