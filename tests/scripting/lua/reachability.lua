-- Every generated class table exists and holds every entry its description
-- lists; every entry raises a Lua error (never crashes) for a nil object or a
-- count no signature takes.

local manifest = kiln_test.manifest()
T.truthy(#manifest > 0, "the manifest lists the generated entries")

local extra = {}
for i = 1, 25 do
    extra[i] = i
end

local classes, entries = 0, 0
for _, item in ipairs(manifest) do
    local luaType, name = item[1], item[2]
    local class = cc[luaType:sub(4)]
    if name == "" then
        classes = classes + 1
        if type(class) ~= "table" then
            T.fail("class table missing: " .. luaType)
        end
    else
        entries = entries + 1
        local fn = class and rawget(class, name)
        if type(fn) ~= "function" then
            T.fail("entry missing: " .. luaType .. ":" .. name)
        else
            local message = T.errorOf(fn, nil, unpack(extra))
            local ok = message ~= nil and (message:find("^invalid 'self' in function '") ~= nil
                or message:find("has wrong number of arguments: 25, was expecting") ~= nil)
            if not ok then
                T.fail("entry " .. luaType .. ":" .. name .. " answered " .. tostring(message))
            end
        end
    end
end
T.checks = T.checks + entries
T.truthy(classes >= 40, "described and type-only classes registered")
