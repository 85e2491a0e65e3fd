-- Wrapper objects that clean up in finalizers (newproxy with __gc) which call
-- the engine: they make a sprite, or dispatch a custom event a Lua listener
-- hears. The collector runs such finalizers wherever the script allocates,
-- also while a binding reads its arguments or pushes its result; every call
-- around them still answers for itself. The collector is made eager so that
-- finalizers land in the middle of calls often.

local scene = T.runningScene()
local path = kiln_test.tmp_dir .. "/finalizers_calling_engine.png"
T.writeRedImage(path, 4, 4)
local dispatcher = cc.Director:getInstance():getEventDispatcher()
local heard = 0
local listener = cc.EventListenerCustom:create("wrapper-gone", function() heard = heard + 1 end)
dispatcher:addEventListenerWithFixedPriority(listener, 1)

collectgarbage("setpause", 100)
collectgarbage("setstepmul", 400)

T.cases("finalizers that call the engine during calls", {
    { name = "a finalizer makes a sprite", event = false },
    { name = "a finalizer dispatches an event", event = true },
}, function(row)
    local wrong, made = {}, 0
    local function check(answer, where)
        if tolua.type(answer) ~= "cc.Sprite" then
            wrong[#wrong + 1] = where .. tostring(answer)
        end
    end
    local function wrap(node)
        local p = newproxy(true)
        getmetatable(p).__gc = function()
            node:removeFromParent()
            if row.event then
                dispatcher:dispatchEvent(cc.EventCustom:new("wrapper-gone"))
            else
                check(cc.Sprite:create(path), "in a finalizer: ")
            end
        end
        return p
    end
    heard = 0
    for _ = 1, 40 do
        for _ = 1, 100 do
            local sprite = cc.Sprite:create(path)
            made = made + 1
            check(sprite, "")
            if tolua.type(sprite) == "cc.Sprite" then
                scene:addChild(sprite)
                wrap(sprite)
            end
        end
        kiln_test.step()
    end
    collectgarbage()
    kiln_test.step()
    T.eq(made, 4000, "sprites asked for")
    T.eq(table.concat(wrong, ", "), "", "answers that are not sprites")
    if row.event then
        T.truthy(heard > 0, "the listener heard the finalizers' events")
    end
end)

collectgarbage("setpause", 200)
collectgarbage("setstepmul", 200)
dispatcher:removeEventListener(listener)
