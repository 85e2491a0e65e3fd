-- Start-up scene: nothing on it. At its first update, in the client's second
-- frame, it prints the shared libraries the process has mapped and its
-- resident memory, read from /proc (Linux). Run by bench/startup.sh (two
-- frames).

local function report()
    local names, count = {}, 0
    local maps = io.open("/proc/self/maps", "r")
    if maps then
        for line in maps:lines() do
            local path = line:match("(/%S+%.so[%.%d]*)$")
            if path and not names[path] then
                names[path] = true
                count = count + 1
            end
        end
        maps:close()
    end
    local rss = -1
    local status = io.open("/proc/self/status", "r")
    if status then
        rss = tonumber(status:read("*a"):match("VmRSS:%s*(%d+)")) or -1
        status:close()
    end
    release_print(string.format("startup: libraries=%d rss_mb=%.1f", count, rss / 1024))
end

local scene = cc.Scene:create()
local layer = cc.Layer:create()
scene:addChild(layer)
local reported = false
layer:scheduleUpdateWithPriorityLua(function()
    if not reported then
        reported = true
        report()
    end
end, 0)
local director = cc.Director:getInstance()
if director:getRunningScene() then
    director:replaceScene(scene)
else
    director:runWithScene(scene)
end
