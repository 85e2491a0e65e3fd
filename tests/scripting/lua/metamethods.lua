-- The metamethods of the class tables called directly, with the class table
-- itself, values of other kinds and objects of other classes: a Lua error or
-- an answer, never a crash (the sanitizer build reports any bad read).

-- Every class table reachable from the modules, with the metatables of a few
-- objects (their classes' tables, or the twins objects with fields get).
local tables = {}
local function collect(prefix, t, depth)
    for key, value in pairs(t) do
        if type(key) == "string" and type(value) == "table" and key:sub(1, 1) ~= "." and key:sub(1, 2) ~= "__"
            and depth < 2 then
            tables[#tables + 1] = { name = prefix .. "." .. key, t = value }
            collect(prefix .. "." .. key, value, depth + 1)
        end
    end
end
for _, module in ipairs({ "cc", "ccexp", "sp", "db" }) do
    if type(_G[module]) == "table" then
        collect(module, _G[module], 0)
    end
end
local withField = cc.Node:create()
withField.someField = 1
tables[#tables + 1] = { name = "twin of cc.Node", t = getmetatable(withField) }
tables[#tables + 1] = { name = "metatable of cc.Ray", t = getmetatable(cc.Ray:new()) }
T.truthy(#tables > 200, "class tables found")

local node = cc.Node:create()
local ray = cc.Ray:new()
local values = { nil, 1, "s", true, {}, cc.Ref, cc.Node, node, ray, print, coroutine.create(function() end) }
local names = { "__index", "__newindex", "__gc", ".collector", "__call", "__add", "__sub", "__mul", "__div",
    "__lt", "__le", "__eq", "__len", "__tostring", "__concat", "__unm" }

local calls = 0
for _, entry in ipairs(tables) do
    for _, name in ipairs(names) do
        local fn = rawget(entry.t, name)
        if type(fn) == "function" then
            -- The class itself, alone and with keys and values.
            for _, args in ipairs({ {}, { entry.t }, { entry.t, "k" }, { entry.t, "k", 1 }, { entry.t, nil, 1 },
                { entry.t, entry.t } }) do
                pcall(fn, unpack(args, 1, #args))
                calls = calls + 1
            end
            if name ~= "__gc" and name ~= ".collector" then
                for i = 1, #values + 1 do
                    pcall(fn, values[i], "k", 1)
                    calls = calls + 1
                end
            end
        end
    end
end
T.truthy(calls > 1000, "metamethods called")

-- The cases the crashes came from, as Lua errors.
T.eq(cc.Ray.__index(cc.Ray), nil, "a class table alone looks up nothing")
T.eq(cc.Ray.__index(cc.Ray, "new"), cc.Ray.new, "a class table is looked up as a table")
T.truthy(T.errorOf(cc.Director.__gc, cc.Director) ~= nil, "__gc of a class table is an error")
T.truthy(T.errorOf(cc.Ray.__gc, node) ~= nil, "__gc of another class's object is an error")
T.truthy(T.errorOf(cc.Node.__newindex, 5, "k", 1) ~= nil, "__newindex of a number is an error")

-- Assigning into a class table stores the value there (it used to recurse
-- until the C stack ran out); objects of derived classes see it.
cc.Node.extraFromScript = 42
T.eq(rawget(cc.Node, "extraFromScript"), 42, "stored in the class table")
T.eq(cc.Sprite:create().extraFromScript, 42, "seen through a derived class")
cc.Node.extraFromScript = nil
T.eq(cc.Node.extraFromScript, nil, "removed again")
cc.Node.__newindex(cc.Node, "direct", 7)
T.eq(rawget(cc.Node, "direct"), 7, "a direct __newindex call on the class table")
rawset(cc.Node, "direct", nil)

-- A Lua-owned object freed through its collector: no double free when the
-- collector comes again, and the object then reads as destroyed.
local owned = cc.Ray:new()
local collector = rawget(getmetatable(owned), ".collector") or rawget(cc.Ray, ".collector")
if collector then
    collector(owned)
    collector(owned)
    T.truthy(T.errorOf(function() return owned:intersects(cc.AABB:new()) end) ~= nil, "a collected object")
end
local gc = rawget(getmetatable(ray), "__gc")
if gc then
    gc(ray)
    gc(ray)
end
collectgarbage("collect")

-- Objects still work after all of it.
local sprite = cc.Sprite:create()
sprite:setTag(5)
T.eq(sprite:getTag(), 5, "methods still found")
sprite.field = "x"
T.eq(sprite.field, "x", "fields still stored in objects")
kiln_test.step()
