-- The label benchmark scene for the comparison run: N texts of 20 characters
-- in the same fonts, changing every frame (love.graphics.print) or static
-- (Text objects made once). Settings from the same environment variables as
-- the client's scene (LABELS, LABEL_MODE, LABEL_FONT, LABEL_FRAMES,
-- LABEL_WARMUP); the same line is printed at the end.

local function setting(name, default)
    local value = tonumber(os.getenv(name) or "")
    if value and value >= 0 then
        return math.floor(value)
    end
    return default
end

local COUNT = setting("LABELS", 1000)
local FRAMES = math.max(1, setting("LABEL_FRAMES", 120))
local WARMUP = math.min(setting("LABEL_WARMUP", 10), FRAMES - 1)
local CHANGING = os.getenv("LABEL_MODE") ~= "static"
local TTF = os.getenv("LABEL_FONT") ~= "bitmap"

local seed = 1
local function random()
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed / 2147483648
end

local function text(i, frame)
    return string.format("%06d frame %07d", i % 1000000, frame % 10000000)
end

local font
local xs, ys, texts = {}, {}, {}
local clock = os.clock
local frame, lastStart = 0, nil
local frameTimes, luaTimes = {}, {}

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
    if TTF then
        font = love.graphics.newFont("DejaVuSans.ttf", 16)
    else
        font = love.graphics.newFont("font.fnt")
    end
    love.graphics.setFont(font)
    local width, height = love.graphics.getDimensions()
    for i = 1, COUNT do
        -- The client's y axis points up; here it points down: mirror.
        xs[i] = random() * (width - 160)
        ys[i] = height - 20 - random() * (height - 20)
        if not CHANGING then
            texts[i] = love.graphics.newText(font, text(i, 0))
        end
    end
end

function love.update()
    local start = clock()
    frame = frame + 1
    if lastStart and frame > WARMUP + 1 then
        frameTimes[#frameTimes + 1] = start - lastStart
    end
    lastStart = start
end

function love.draw()
    local start = clock()
    love.graphics.clear(0, 0, 0, 1)
    if CHANGING then
        local print = love.graphics.print
        for i = 1, COUNT do
            print(text(i, frame), xs[i], ys[i])
        end
    else
        local draw = love.graphics.draw
        for i = 1, COUNT do
            draw(texts[i], xs[i], ys[i])
        end
    end
    if frame > WARMUP then
        luaTimes[#luaTimes + 1] = clock() - start
    end
    if frame == FRAMES then
        print(string.format("labelmark: labels=%d frames=%d median_frame_ms=%.3f mean_frame_ms=%.3f median_lua_ms=%.3f",
            COUNT, #frameTimes, median(frameTimes) * 1000, mean(frameTimes) * 1000, median(luaTimes) * 1000))
        io.stdout:flush()
        love.event.quit()
    end
end

-- The shared comparison loop (bench/love-common/run.lua, copied beside this file).
require("bench_run")
