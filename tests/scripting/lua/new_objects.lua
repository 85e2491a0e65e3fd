-- Objects a binding's "new" makes skip their initialisation (no texture, no
-- atlas, no target, no points). Every member of such an object, called with
-- any of the argument sets below, must answer or raise a Lua error: never
-- reach a null member (the sanitizer build turns that into a failure).

local classes = {}
for _, module in ipairs({ "cc", "ccexp", "sp", "db", "ccs" }) do
    local tableOfModule = _G[module]
    if type(tableOfModule) == "table" then
        for name, class in pairs(tableOfModule) do
            if type(class) == "table" and type(rawget(class, "new")) == "function" then
                classes[#classes + 1] = { name = module .. "." .. name, class = class }
            end
        end
    end
end
table.sort(classes, function(a, b) return a.name < b.name end)
T.truthy(#classes >= 20, "classes with new")

-- Every function a class's objects can call, bases included.
local function members(class)
    local names, seen = {}, {}
    local t = class
    while type(t) == "table" do
        for key, value in pairs(t) do
            if type(key) == "string" and type(value) == "function" and key:sub(1, 1) ~= "_"
                and key:sub(1, 1) ~= "." and key ~= "new" and key ~= "release" and key ~= "retain" and not seen[key] then
                seen[key] = true
                names[#names + 1] = key
            end
        end
        t = getmetatable(t)
    end
    table.sort(names)
    return names
end

local SAME_CLASS = {}
local argumentSets = {
    {}, { 0 }, { 0.5 }, { 1, 1 }, { 1, 1, 1, 1 }, { true }, { "s" }, { "s", 1 }, { 1, true }, { {} },
    { { x = 0, y = 0 } }, { { x = 0, y = 0 }, { x = 1, y = 1 } },
    { "node" }, { "node", 1 }, { "node", 0.5 }, { "sprite" }, { SAME_CLASS },
}

local calls = 0
for _, entry in ipairs(classes) do
    for _, member in ipairs(members(entry.class)) do
        for _, set in ipairs(argumentSets) do
            local ok, object = pcall(entry.class.new, entry.class)
            if ok and object ~= nil then
                local args = {}
                for i, value in ipairs(set) do
                    if value == "node" then
                        value = cc.Node:create()
                    elseif value == "sprite" then
                        value = cc.Sprite:create()
                    elseif value == SAME_CLASS then
                        value = entry.class:new()
                    end
                    args[i] = value
                end
                pcall(object[member], object, unpack(args, 1, #set))
                calls = calls + 1
            end
        end
    end
    kiln_test.step()
end
T.truthy(calls > 1000, "members called on objects made by new")
