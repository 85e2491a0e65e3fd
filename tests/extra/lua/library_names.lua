-- Every name a script may require a preloaded library by, as its package
-- installs it, answers the engine's module: a name of the preload, the same
-- value by each of a library's names in either order, and no copy of a C
-- module loaded from package.cpath (Lua keeps a "LOADLIB: <path>" entry in
-- the registry for each one it loads).

local function loadedFromPaths()
    local paths = {}
    for key in pairs(debug.getregistry()) do
        if type(key) == "string" and key:find("^LOADLIB: ") then
            paths[#paths + 1] = key:sub(#"LOADLIB: " + 1)
        end
    end
    table.sort(paths)
    return table.concat(paths, ", ")
end

T.eq(loadedFromPaths(), "", "no C module loaded from the search paths before")

-- `same` names the library's other name whose value this one answers; a
-- name listed before its `same` is asked for first.
T.cases("the names of the preloaded libraries", {
    { name = "cjson.safe" },
    { name = "cjson", same = "cjson.safe" },
    { name = "zlib" },
    { name = "lfs" },
    { name = "lsqlite3" },
    { name = "lsqlite3complete", same = "lsqlite3" },
    { name = "socket.core" },
    { name = "socket", same = "socket.core" },
    { name = "socket.http" },
    { name = "socket.url" },
    { name = "socket.tp" },
    { name = "socket.ftp" },
    { name = "socket.smtp" },
    { name = "socket.headers" },
    { name = "socket.mbox" },
    { name = "socket.unix" },
    { name = "socket.serial" },
    { name = "ltn12" },
    { name = "mime" },
    { name = "mime.core", same = "mime" },
}, function(row)
    T.truthy(package.preload[row.name] ~= nil, row.name .. ": in package.preload")
    local ok, value = pcall(require, row.name)
    T.truthy(ok and value ~= nil and value ~= true, row.name .. ": required (" .. tostring(value) .. ")")
    if row.same then
        T.eq(value, require(row.same), row.name .. ": the same value as " .. row.same)
    end
end)

T.eq(loadedFromPaths(), "", "no C module loaded from the search paths")

-- A game that changes its search paths, or forgets what it loaded, is still
-- answered the engine's modules.
local json = require("cjson")
package.cpath = "/usr/lib/x86_64-linux-gnu/lua/5.1/?.so;/usr/lib/lua/5.1/?.so;" .. package.cpath
package.path = ""
for _, name in ipairs({ "cjson", "cjson.safe" }) do
    package.loaded[name] = nil
    T.eq(require(name), json, name .. " after the paths changed")
end
T.eq(loadedFromPaths(), "", "no C module loaded from the changed search paths")

-- The safe variant: errors answer nil and a message.
local safe = require("cjson.safe")
local bad, message = safe.decode("{broken")
T.eq(bad, nil, "the safe decode of bad text")
T.truthy(type(message) == "string" and #message > 0, "and its message")
