-- The sample game: a meadow at dusk. Rabbits hop along the ground, balls
-- bounce under gravity and stars twinkle in the sky; every frame a Lua
-- function moves them all. Touching the screen drops a new ball where the
-- finger is and makes the rabbits jump.

-- Errors raised in functions the engine calls (updates, touches) come here.
function __G__TRACKBACK__(message)
    release_print("[LUA ERROR] " .. tostring(message) .. "\n" .. debug.traceback())
    return message
end

-- The script body runs under xpcall so that an error while the scene is
-- built is reported like the errors of later calls.
local function main()
    local director = cc.Director:getInstance()
    local winSize = director:getWinSize()
    local W, H = winSize.width, winSize.height
    local GROUND = 96          -- height of the ground strip
    local GRAVITY = -900       -- points per second squared

    -- A small deterministic random generator, so that every run (and every
    -- screenshot) shows the same picture.
    local seed = 12345
    local function random(low, high)
        seed = (seed * 1103515245 + 12345) % 2147483648
        return low + (high - low) * (seed / 2147483648)
    end

    local scene = cc.Scene:create()

    -- Background: a dusk sky from deep blue at the top to orange at the horizon.
    local sky = cc.LayerGradient:create({ r = 24, g = 28, b = 86, a = 255 }, { r = 250, g = 150, b = 90, a = 255 },
        { x = 0, y = -1 })
    scene:addChild(sky, -10)

    -- The ground: a strip of repeating tiles along the bottom edge.
    local tileWidth = 64
    for i = 0, math.ceil(W / tileWidth) do
        local tile = cc.Sprite:create("res/ground.png")
        tile:setAnchorPoint({ x = 0, y = 0 })
        tile:setPosition(i * tileWidth, GROUND - tileWidth)
        scene:addChild(tile, -5)
        -- A second row fills the rest of the strip below the grass.
        local below = cc.Sprite:create("res/ground.png")
        below:setAnchorPoint({ x = 0, y = 0 })
        below:setPosition(i * tileWidth, GROUND - tileWidth - 48)
        below:setTextureRect({ x = 0, y = 16, width = 64, height = 48 })
        scene:addChild(below, -5)
    end

    -- The layer that holds the moving things and hears touches.
    local layer = cc.Layer:create()
    scene:addChild(layer)

    local stars = {}
    for i = 1, 14 do
        local star = cc.Sprite:create("res/star.png")
        local size = random(0.35, 0.8)
        star:setScale(size)
        star:setPosition(random(20, W - 20), random(H * 0.55, H - 20))
        star:setRotation(random(0, 72))
        layer:addChild(star, 1)
        stars[i] = { node = star, phase = random(0, 6.28), spin = random(-60, 60) }
    end

    local balls = {}
    local function addBall(x, y, vx, vy)
        local node = cc.Sprite:create("res/ball.png")
        node:setPosition(x, y)
        layer:addChild(node, 2)
        balls[#balls + 1] = { node = node, x = x, y = y, vx = vx, vy = vy, radius = 22 }
    end
    for i = 1, 6 do
        addBall(random(60, W - 60), random(H * 0.4, H * 0.8), random(-220, 220), random(-100, 200))
    end

    local bunnies = {}
    for i = 1, 8 do
        local node = cc.Sprite:create("res/bunny.png")
        node:setScale(1.6)
        local x = (i - 0.5) * W / 8
        node:setPosition(x, GROUND + 30)
        layer:addChild(node, 3)
        bunnies[i] = {
            node = node, x = x, y = GROUND + 30, vy = 0,
            vx = (i % 2 == 0) and random(60, 140) or -random(60, 140),
            wait = random(0, 1.2),
        }
    end

    -- Touches: a touch drops a ball at the finger and sends every rabbit up.
    layer:registerScriptTouchHandler(function(phase, x, y)
        if phase == "began" then
            addBall(x, math.max(y, GROUND + 30), random(-200, 200), 0)
            for _, bunny in ipairs(bunnies) do
                if bunny.y <= GROUND + 30 then
                    bunny.vy = 520
                end
            end
            return true
        end
        return false
    end)
    layer:setTouchEnabled(true)

    local elapsed = 0
    local function update(dt)
        elapsed = elapsed + dt

        for _, star in ipairs(stars) do
            local glow = 0.5 + 0.5 * math.sin(elapsed * 3 + star.phase)
            star.node:setOpacity(math.floor(150 + 105 * glow))
            star.node:setRotation(star.node:getRotation() + star.spin * dt)
        end

        for _, ball in ipairs(balls) do
            ball.vy = ball.vy + GRAVITY * dt
            ball.x = ball.x + ball.vx * dt
            ball.y = ball.y + ball.vy * dt
            local floor = GROUND + ball.radius
            if ball.y < floor then
                ball.y = floor
                ball.vy = -ball.vy * 0.92
                if ball.vy < 250 then
                    ball.vy = 650 -- keep them lively
                end
            end
            if ball.x < ball.radius then
                ball.x, ball.vx = ball.radius, math.abs(ball.vx)
            elseif ball.x > W - ball.radius then
                ball.x, ball.vx = W - ball.radius, -math.abs(ball.vx)
            end
            ball.node:setPosition(ball.x, ball.y)
            ball.node:setRotation(ball.node:getRotation() + ball.vx * dt)
        end

        local rest = GROUND + 30
        for _, bunny in ipairs(bunnies) do
            if bunny.y <= rest and bunny.vy <= 0 then
                bunny.wait = bunny.wait - dt
                if bunny.wait <= 0 then
                    bunny.vy = random(260, 420)
                    bunny.wait = random(0.1, 0.6)
                end
            end
            bunny.vy = bunny.vy + GRAVITY * dt
            bunny.y = bunny.y + bunny.vy * dt
            if bunny.y < rest then
                bunny.y, bunny.vy = rest, 0
            end
            if bunny.y > rest then
                bunny.x = bunny.x + bunny.vx * dt
            end
            if bunny.x < 20 then
                bunny.x, bunny.vx = 20, math.abs(bunny.vx)
            elseif bunny.x > W - 20 then
                bunny.x, bunny.vx = W - 20, -math.abs(bunny.vx)
            end
            bunny.node:setFlippedX(bunny.vx < 0)
            bunny.node:setPosition(bunny.x, bunny.y)
        end
    end
    layer:scheduleUpdateWithPriorityLua(update, 0)

    if director:getRunningScene() then
        director:replaceScene(scene)
    else
        director:runWithScene(scene)
    end
    release_print(string.format("sample: %d stars, %d balls, %d rabbits on a %dx%d view", #stars, #balls,
        #bunnies, W, H))
end

xpcall(main, __G__TRACKBACK__)
