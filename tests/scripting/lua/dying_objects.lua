-- Containers whose destructors send "cleanup" to what they hold: a menu
-- item toggle to its items, a layer multiplex to its layers. The handler of
-- that event reaches the dying container, through a handle it kept or
-- through the item's parent, and tries to take it back: add it to the scene
-- or run an action on it. Neither can happen: the kept handle raises (the
-- container is gone for scripts once its destruction has begun), its parent
-- reads nil, and nothing is left holding the freed container: the scene
-- has no new child and the action manager took no action for it.

local FRAME = 1 / 60

-- Each container: made around `part`, and where it is put in the scene
-- (the toggle needs a menu; the multiplex is a child of its own).
local CONTAINERS = {
    toggle = {
        part = function() return cc.MenuItemFont:create("item") end,
        make = function(part) return cc.MenuItemToggle:create(part) end,
        holder = function(container) return cc.Menu:create(container) end,
    },
    multiplex = {
        part = function() return cc.Layer:create() end,
        make = function(part) return cc.LayerMultiplex:create(part) end,
        holder = function(container) return container end,
    },
}

-- How the part's handler tries to take the dying container back.
local TAKES = {
    ["adds the kept handle"] = function(scene, kept, part)
        scene:addChild(kept)
    end,
    ["runs an action on the kept handle"] = function(scene, kept, part, action)
        kept:runAction(action)
    end,
    ["adds the part's parent"] = function(scene, kept, part)
        local parent = part:getParent()
        if parent then
            scene:addChild(parent)
        end
        return parent
    end,
    ["runs an action on the part's parent"] = function(scene, kept, part, action)
        local parent = part:getParent()
        if parent then
            parent:runAction(action)
        end
        return parent
    end,
}

for kindName, kind in pairs(CONTAINERS) do
    for takeName, take in pairs(TAKES) do
        local what = kindName .. ", the handler " .. takeName
        local scene = T.runningScene()
        local part = kind.part()
        local kept = kind.make(part)
        -- Held here only, so that who else holds it can be read afterwards.
        local action = cc.FadeOut:create(0.2)
        action:retain()
        local armed, heard, taken, parentSeen = false, 0, nil, "not asked"
        part:registerScriptHandler(function(event)
            -- The removal's own cleanup comes first, while the container lives.
            if event ~= "cleanup" or not armed or taken ~= nil then
                return
            end
            heard = heard + 1
            taken = pcall(function() parentSeen = take(scene, kept, part, action) end)
        end)
        local holder = kind.holder(kept)
        scene:addChild(holder)
        kiln_test.step(FRAME)
        local childrenBefore = scene:getChildrenCount()
        -- Removed by a handler: the frame's end frees the holder, and with
        -- it the container.
        scene:runAction(cc.CallFunc:create(function()
            holder:removeFromParent()
            holder = nil
            armed = true
        end))
        kiln_test.step(FRAME)
        T.truthy(heard >= 1, what .. ": the part heard the container's cleanup")
        T.eq(scene:getChildrenCount(), childrenBefore - 1, what .. ": children of the scene")
        T.eq(action:getReferenceCount(), 1, what .. ": holders of the action")
        if parentSeen ~= "not asked" then
            T.eq(parentSeen, nil, what .. ": the part's parent as scripts see it")
        else
            T.eq(taken, false, what .. ": the kept handle raises")
        end
        action:release()
        kiln_test.step(FRAME)
    end
end
