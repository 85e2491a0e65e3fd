-- Every generated class table of every module exists and holds every entry
-- its description lists; every entry raises a Lua error (never crashes) for
-- a nil object or a count no signature takes.

local extra = {}
for i = 1, 25 do
    extra[i] = i
end

-- The class table of a Lua type: the part before the dot names the module's
-- table ("ccexp.TMXLayer" lives in ccexp).
local function classTable(luaType)
    local tableName, className = luaType:match("^([^.]+)%.(.+)$")
    local module = tableName and rawget(_G, tableName)
    return type(module) == "table" and module[className] or nil
end

-- Walks one module's manifest; answers its class and entry counts.
local function walk(moduleName)
    local manifest = kiln_test.manifest(moduleName)
    T.truthy(manifest and #manifest > 0, "the manifest of " .. moduleName .. " lists its entries")
    local classes, entries = 0, 0
    for _, item in ipairs(manifest or {}) do
        local luaType, name = item[1], item[2]
        local class = classTable(luaType)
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
    return classes, entries
end

local counts = {}
for _, name in ipairs(kiln_test.modules()) do
    local classes, entries = walk(name)
    counts[name] = { classes = classes, entries = entries }
end
T.truthy(counts.cc and counts.cc.classes >= 40, "described and type-only classes of cc registered")
-- The modules whose every class is described list exactly their totals.
T.eq(counts.cc and counts.cc.classes, 249, "cc classes")
T.eq(counts.cc and counts.cc.entries, 1362, "cc entries")
T.eq(counts.experimental and counts.experimental.entries, 37, "experimental entries")
T.eq(counts.experimental and counts.experimental.classes, 2, "experimental classes")
T.eq(counts.spine and counts.spine.entries, 25, "spine entries")
T.eq(counts.spine and counts.spine.classes, 2, "spine classes")
T.eq(counts.extension and counts.extension.entries, 226, "extension entries")
T.eq(counts.extension and counts.extension.classes, 12, "extension classes")
T.eq(counts.experimental_video and counts.experimental_video.entries, 16, "video entries")
T.eq(counts.experimental_video and counts.experimental_video.classes, 1, "video classes")
T.eq(counts.kilnaudio and counts.kilnaudio.entries, 23, "kilnaudio entries")
T.eq(counts.kilnaudio and counts.kilnaudio.classes, 1, "kilnaudio classes")
T.eq(counts.audioengine and counts.audioengine.entries, 24, "audioengine entries")
T.eq(counts.audioengine and counts.audioengine.classes, 2, "audioengine classes")
T.eq(counts.assetsmanager and counts.assetsmanager.entries, 36, "assetsmanager entries")
T.eq(counts.assetsmanager and counts.assetsmanager.classes, 5, "assetsmanager classes")
-- The studio module describes all its classes.
T.eq(counts.studio and counts.studio.entries, 424, "studio entries")
T.eq(counts.studio and counts.studio.classes, 52, "studio classes")
T.eq(counts.nanovg and counts.nanovg.entries, 20, "nanovg entries")
T.eq(counts.nanovg and counts.nanovg.classes, 2, "nanovg classes")
