-- Falling boxes with love.physics, laid out as bench/physics_bench.cpp lays
-- them out (LÖVE's y axis points down). Settings: BOXES, DRAW (0 or 1),
-- STEPS, SLEEP (0 turns the bodies' sleeping off). Prints one result line.

local function setting(name, default)
    local value = tonumber(os.getenv(name) or "")
    return value or default
end

local COUNT = setting("BOXES", 1000)
local DRAW = setting("DRAW", 0) == 1
local STEPS = setting("STEPS", 600)
local SLEEP = setting("SLEEP", 1) == 1
local BOX, GAP = 8, 1
local H = 640

local world
local boxes = {}
local stepTimes, frameTimes = {}, {}
local lastFrame
local startTime

local function median(values)
    local sorted = {}
    for i = 1, #values do sorted[i] = values[i] end
    table.sort(sorted)
    return #sorted > 0 and sorted[math.floor(#sorted / 2) + 1] or 0
end

local function mean(values)
    local sum = 0
    for i = 1, #values do sum = sum + values[i] end
    return #values > 0 and sum / #values or 0
end

function love.load()
    world = love.physics.newWorld(0, 98, SLEEP)
    local columns = COUNT >= 5000 and 100 or 50
    local width = columns * (BOX + GAP)
    local left = 480 - width / 2
    local floor = love.physics.newBody(world, 480, H - 20, "static")
    love.physics.newFixture(floor, love.physics.newEdgeShape(-width / 2 - 20, 0, width / 2 + 20, 0))
    for i = 0, COUNT - 1 do
        local x = left + (i % columns) * (BOX + GAP) + BOX / 2
        local y = H - (40 + math.floor(i / columns) * (BOX + GAP) + BOX / 2)
        local body = love.physics.newBody(world, x, y, "dynamic")
        local fixture = love.physics.newFixture(body, love.physics.newRectangleShape(BOX, BOX), 1)
        fixture:setRestitution(0)
        fixture:setFriction(0.5)
        boxes[#boxes + 1] = {body = body, shape = fixture:getShape()}
    end
    startTime = love.timer.getTime()
end

function love.update()
    local now = love.timer.getTime()
    if lastFrame then
        frameTimes[#frameTimes + 1] = (now - lastFrame) * 1000
    end
    lastFrame = now
    -- Processor time, as the engine's side measures its steps.
    local t0 = os.clock()
    world:update(1 / 60)
    stepTimes[#stepTimes + 1] = (os.clock() - t0) * 1000
    if #stepTimes >= STEPS then
        local top = 0
        for _, b in ipairs(boxes) do
            top = math.max(top, H - b.body:getY())
        end
        print(string.format("physicsbench: engine=love boxes=%d draw=%d steps=%d step_median_ms=%.3f "
            .. "step_mean_ms=%.3f frame_median_ms=%.3f total_ms=%.1f pile_top=%.0f sleep=%d",
            COUNT, DRAW and 1 or 0, #stepTimes, median(stepTimes), mean(stepTimes), median(frameTimes),
            (love.timer.getTime() - startTime) * 1000, top, SLEEP and 1 or 0))
        io.stdout:flush()
        love.event.quit()
    end
end

function love.draw()
    if not DRAW then
        return
    end
    for _, b in ipairs(boxes) do
        local points = {b.body:getWorldPoints(b.shape:getPoints())}
        love.graphics.setColor(1, 0, 0, 0.3)
        love.graphics.polygon("fill", points)
        love.graphics.setColor(1, 0, 0, 1)
        love.graphics.polygon("line", points)
    end
end

-- The shared comparison loop (bench/love-common/run.lua, copied beside this file).
require("bench_run")
