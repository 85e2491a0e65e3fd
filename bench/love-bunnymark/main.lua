-- The bunnymark scene for the comparison run: the same bunnies, moved by the
-- same Lua code on the same deterministic sequence, drawn with one texture.
-- Settings come from the same environment variables as the client's scene
-- (BUNNIES, BUNNY_FRAMES, BUNNY_WARMUP); the same line is printed at the end.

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

local seed = 1
local function random()
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed / 2147483648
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

local image
local xs, ys, vxs, vys = {}, {}, {}, {}
local maxX, maxY
local clock = os.clock
local frame, lastStart = 0, nil
local frameTimes, moveTimes, handoffTimes = {}, {}, {}
local moveSoFar = 0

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

function love.load()
    image = love.graphics.newImage("bunny.png")
    maxX, maxY = love.graphics.getDimensions()
    for i = 1, COUNT do
        xs[i] = random() * maxX
        ys[i] = random() * maxY
        vxs[i] = random() * 10 - 5
        vys[i] = random() * 10 - 5
    end
end

-- The screen's y axis points down here: the client's scene is mirrored
-- (y' = maxY - y), so gravity and the floor are the same motion.
function love.update()
    local start = clock()
    frame = frame + 1
    if lastStart and frame > WARMUP + 1 then
        frameTimes[#frameTimes + 1] = start - lastStart
    end
    lastStart = start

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
    moveSoFar = clock() - start
end

function love.draw()
    local start = clock()
    love.graphics.clear(0, 0, 0, 1)
    local draw = love.graphics.draw
    -- Anchor at the bottom middle like the client's sprites (26x37 image).
    for i = 1, COUNT do
        draw(image, xs[i] - 13, maxY - ys[i] - 37)
    end
    -- "move" is the update's motion; "hand-off" the draw calls, which batch
    -- the quads inside LÖVE (the client's engine does that outside Lua).
    if frame > WARMUP then
        moveTimes[#moveTimes + 1] = moveSoFar
        handoffTimes[#handoffTimes + 1] = clock() - start
    end
    if frame == FRAMES then
        print(string.format("bunnymark: bunnies=%d frames=%d median_frame_ms=%.3f mean_frame_ms=%.3f median_move_ms=%.3f "
            .. "median_handoff_ms=%.3f peak_rss_mb=%.1f",
            COUNT, #frameTimes, median(frameTimes) * 1000, mean(frameTimes) * 1000, median(moveTimes) * 1000,
            median(handoffTimes) * 1000, peakResidentMB()))
        io.stdout:flush()
        love.event.quit()
    end
end

-- The shared comparison loop (bench/love-common/run.lua, copied beside this file).
require("bench_run")
