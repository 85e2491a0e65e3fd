-- The particlemark scene for the comparison run: the same emitters with the
-- same settings in LÖVE's ParticleSystem (EMITTERS, PARTICLES,
-- PARTICLE_FRAMES, PARTICLE_WARMUP); the same line is printed at the end.
-- The spot image is written beside this file by the bench script.

local function setting(name, default)
    local value = tonumber(os.getenv(name) or "")
    if value and value >= 0 then
        return math.floor(value)
    end
    return default
end

local EMITTERS = math.max(1, setting("EMITTERS", 10))
local COUNT = math.max(1, setting("PARTICLES", 1000))
local FRAMES = math.max(1, setting("PARTICLE_FRAMES", 120))
local WARMUP = math.min(setting("PARTICLE_WARMUP", 10), FRAMES - 1)
local LIFE = 2

local systems = {}
local clock = os.clock
local frame, lastStart = 0, nil
local frameTimes = {}

local function median(values)
    table.sort(values)
    local n = #values
    if n == 0 then
        return 0
    end
    return n % 2 == 1 and values[(n + 1) / 2] or (values[n / 2] + values[n / 2 + 1]) / 2
end

function love.load()
    local image = love.graphics.newImage("spot.png")
    local width, height = love.graphics.getDimensions()
    for i = 1, EMITTERS do
        local ps = love.graphics.newParticleSystem(image, COUNT)
        ps:setParticleLifetime(LIFE, LIFE)
        ps:setEmissionRate(COUNT / LIFE)
        ps:setDirection(0)
        ps:setSpread(2 * math.pi)
        ps:setSpeed(50, 150)
        -- y points down here: the client's gravity (0, -50) pulls the same way.
        ps:setLinearAcceleration(0, 50, 0, 50)
        ps:setSizes(0.25)
        ps:setColors(1, 0.5, 0.2, 1, 0.2, 0.2, 1, 0)
        ps:setEmissionArea("uniform", 200, 100)
        ps:setPosition(width * (i - 0.5) / EMITTERS, height / 2)
        for _ = 1, 150 do
            ps:update(1 / 60)
        end
        systems[i] = ps
    end
end

function love.update()
    local start = clock()
    frame = frame + 1
    if lastStart and frame > WARMUP + 1 then
        frameTimes[#frameTimes + 1] = start - lastStart
    end
    lastStart = start
    for i = 1, EMITTERS do
        systems[i]:update(1 / 60)
    end
end

function love.draw()
    love.graphics.clear(0, 0, 0, 1)
    for i = 1, EMITTERS do
        love.graphics.draw(systems[i])
    end
    if frame == FRAMES then
        local living = 0
        for i = 1, EMITTERS do
            living = living + systems[i]:getCount()
        end
        print(string.format("particlemark: emitters=%d particles=%d living=%d frames=%d median_frame_ms=%.3f",
            EMITTERS, COUNT, living, #frameTimes, median(frameTimes) * 1000))
        io.stdout:flush()
        love.event.quit()
    end
end

-- The shared comparison loop (bench/love-common/run.lua, copied beside this file).
require("bench_run")
