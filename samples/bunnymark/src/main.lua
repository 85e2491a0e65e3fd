-- Bunnymark: N sprites of one texture bounce around the view; a Lua function
-- moves every one of them each frame. Meant to run headless with a fixed step:
--
--   BUNNIES=10000 BUNNY_FRAMES=300 tarn --resource-root samples/bunnymark \
--       --frames 301 --fixed-dt 0.016666
--
-- BUNNIES       how many sprites (default 1000)
-- BUNNY_FRAMES  after this many frames the timings are printed (default 300)
-- BUNNY_WARMUP  frames left out of the timings at the start (default 20)
--
-- Times are taken with os.clock (processor time of the process); the bench
-- script runs the GL driver on the main thread so that this equals the time
-- the frame took.

-- Errors raised in functions the engine calls (updates, touches) come here.
function __G__TRACKBACK__(message)
    release_print("[LUA ERROR] " .. tostring(message) .. "\n" .. debug.traceback())
    return message
end

-- The peak resident memory of the process so far in MB (Linux: VmHWM), for
-- the memory comparison; read at the last frame, so it covers the whole run.
local function peakResidentMB()
    local file = io.open("/proc/self/status", "r")
    if not file then
        return 0
    end
    local text = file:read("*a")
    file:close()
    local kb = tonumber(text:match("VmHWM:%s*(%d+)")) or 0
    return kb / 1024
end

-- The script body runs under xpcall so that an error while the scene is
-- built is reported like the errors of later calls.
local function main()
    local function setting(name, default)
        local value = tonumber(os.getenv(name) or "")
        if value and value >= 0 then
            return math.floor(value)
        end
        return default
    end

    local COUNT = setting("BUNNIES", 1000)
    local FRAMES = math.max(1, setting("BUNNY_FRAMES", 300))
    local WARMUP = math.min(setting("BUNNY_WARMUP", 20), FRAMES - 1)
    local GRAVITY = 0.5

    local director = cc.Director:getInstance()
    local size = director:getWinSize()
    local maxX, maxY = size.width, size.height

    -- The same deterministic sequence as the comparison scene, so both move the
    -- same bunnies the same way.
    local seed = 1
    local function random()
        seed = (seed * 1103515245 + 12345) % 2147483648
        return seed / 2147483648
    end

    local scene = cc.Scene:create()
    -- A plain layer: the view's clear colour is the background, so that no
    -- full-screen quad is drawn over it (the comparison scene only clears).
    local layer = cc.Layer:create()
    scene:addChild(layer)

    local nodes, xs, ys, vxs, vys = {}, {}, {}, {}, {}
    local texture = nil
    for i = 1, COUNT do
        local bunny
        if texture then
            bunny = cc.Sprite:createWithTexture(texture)
        else
            bunny = cc.Sprite:create("res/bunny.png")
            texture = bunny:getTexture()
        end
        bunny:setAnchorPoint({ x = 0.5, y = 0 })
        xs[i] = random() * maxX
        ys[i] = random() * maxY
        vxs[i] = random() * 10 - 5
        vys[i] = random() * 10 - 5
        bunny:setPosition(xs[i], ys[i])
        layer:addChild(bunny)
        nodes[i] = bunny
    end

    local clock = os.clock
    local frame = 0
    local lastStart = nil
    local frameTimes, moveTimes, handoffTimes = {}, {}, {}

    local function mean(values)
    local sum = 0
    for i = 1, #values do
        sum = sum + values[i]
    end
    return #values > 0 and sum / #values or 0
end

local function median(values)
        local sorted = {}
        for i = 1, #values do
            sorted[i] = values[i]
        end
        table.sort(sorted)
        local n = #sorted
        if n == 0 then
            return 0
        end
        if n % 2 == 1 then
            return sorted[(n + 1) / 2]
        end
        return (sorted[n / 2] + sorted[n / 2 + 1]) / 2
    end

    local function update(dt)
        local start = clock()
        frame = frame + 1
        if lastStart and frame > WARMUP + 1 then
            frameTimes[#frameTimes + 1] = start - lastStart
        end
        lastStart = start

        -- The view's y axis points up: gravity pulls towards 0 and the floor is y = 0.
        -- The motion runs on plain arrays first (the same code as the comparison
        -- scene), then each bunny is handed its position, so the two are timed apart.
        for i = 1, COUNT do
            local x, y = xs[i] + vxs[i], ys[i] + vys[i]
            local vx, vy = vxs[i], vys[i] - GRAVITY
            if x > maxX then
                vx, x = -vx, maxX
            elseif x < 0 then
                vx, x = -vx, 0
            end
            if y < 0 then
                vy, y = -vy * 0.85, 0
                if random() > 0.5 then
                    vy = vy + random() * 6
                end
            elseif y > maxY then
                vy, y = 0, maxY
            end
            xs[i], ys[i], vxs[i], vys[i] = x, y, vx, vy
        end
        local moved = clock()
        for i = 1, COUNT do
            nodes[i]:setPosition(xs[i], ys[i])
        end

        if frame > WARMUP then
            moveTimes[#moveTimes + 1] = moved - start
            handoffTimes[#handoffTimes + 1] = clock() - moved
        end
        if frame == FRAMES then
            release_print(string.format(
                "bunnymark: bunnies=%d frames=%d median_frame_ms=%.3f mean_frame_ms=%.3f median_move_ms=%.3f "
                    .. "median_handoff_ms=%.3f peak_rss_mb=%.1f",
                COUNT, #frameTimes, median(frameTimes) * 1000, mean(frameTimes) * 1000, median(moveTimes) * 1000,
                median(handoffTimes) * 1000, peakResidentMB()))
        end
    end
    layer:scheduleUpdateWithPriorityLua(update, 0)

    if director:getRunningScene() then
        director:replaceScene(scene)
    else
        director:runWithScene(scene)
    end
end

xpcall(main, __G__TRACKBACK__)
