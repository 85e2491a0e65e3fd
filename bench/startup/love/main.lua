-- Start-up scene: two empty frames, like the client's. In the second it
-- prints the shared libraries the process has mapped and its resident
-- memory, read from /proc (Linux), and quits after presenting it. Run by
-- bench/startup.sh.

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
    print(string.format("startup: libraries=%d rss_mb=%.1f", count, rss / 1024))
end

local frames = 0
function love.draw()
    frames = frames + 1
    if frames == 2 then
        report()
        love.event.quit()
    end
end

-- The shared comparison loop (bench/love-common/run.lua, copied beside this file).
require("bench_run")
