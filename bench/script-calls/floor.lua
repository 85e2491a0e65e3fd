-- The floor of the script-call benchmark: plain lua5.1, an empty Lua function
-- called in the same loop shape as the engine calls.
package.path = arg[0]:gsub("[^/]*$", "") .. "?.lua;" .. package.path
local common = require("common")

local function empty() end
common.case("lua5.1", "empty", os.clock, function(n)
    for _ = 1, n do
        empty()
    end
end)
common.case("lua5.1", "table{width,height}", os.clock, function(n)
    for i = 1, n do
        local _ = { width = i, height = 2 }
    end
end)

-- Not goals of their own: the protected calls scripts make, an empty
-- function called through each, and a value taken from a coroutine.
do
    local function empty() end
    local function handler(m)
        return m
    end
    common.case("lua5.1", "pcall(empty)", os.clock, function(n)
        for _ = 1, n do
            pcall(empty)
        end
    end)
    common.case("lua5.1", "xpcall(empty)", os.clock, function(n)
        for _ = 1, n do
            xpcall(empty, handler)
        end
    end)
    common.case("lua5.1", "coroutine.resume+yield", os.clock, function(n)
        local co = coroutine.create(function()
            while true do
                coroutine.yield()
            end
        end)
        for _ = 1, n do
            coroutine.resume(co)
        end
    end)
    common.case("lua5.1", "coroutine.wrap-generator", os.clock, function(n)
        local values = coroutine.wrap(function()
            local i = 0
            while true do
                i = i + 1
                coroutine.yield(i)
            end
        end)
        for _ = 1, n do
            values()
        end
    end)
end
