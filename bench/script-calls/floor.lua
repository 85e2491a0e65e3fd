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

-- Not goals of their own: the protected calls scripts make.
common.protectedCallCases("lua5.1", os.clock)
