-- Particlemark: E emitters of N particles each (a 32-pixel spot drawn at 8
-- pixels, two-second lives, colour fading), filled before the timed frames.
-- Meant to run headless with a fixed step:
--
--   EMITTERS=10 PARTICLES=1000 PARTICLE_FRAMES=120 tarn --resource-root DIR \
--       --frames 121 --fixed-dt 0.016666
--
-- DIR holds this script in src/ and the spot image as res/spot.png (the
-- bench script writes both). Times are os.clock, as in the bunnymark.

function __G__TRACKBACK__(message)
    release_print("[LUA ERROR] " .. tostring(message) .. "\n" .. debug.traceback())
    return message
end

local function main()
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

    local director = cc.Director:getInstance()
    local size = director:getWinSize()
    -- The texture cache has no script rows yet: a sprite loads the image.
    local texture = cc.Sprite:create("res/spot.png"):getTexture()
    local scene = cc.Scene:create()
    local layer = cc.Layer:create()
    scene:addChild(layer)

    local emitters = {}
    for i = 1, EMITTERS do
        local e = cc.ParticleSystemQuad:createWithTotalParticles(COUNT)
        e:setTexture(texture)
        e:setDuration(-1)
        e:setLife(LIFE)
        e:setLifeVar(0)
        e:setEmissionRate(COUNT / LIFE)
        e:setAngle(0)
        e:setAngleVar(180)
        e:setSpeed(100)
        e:setSpeedVar(50)
        e:setGravity({ x = 0, y = -50 })
        e:setStartSize(8)
        e:setStartSizeVar(0)
        e:setEndSize(-1)
        e:setStartColor({ r = 1, g = 0.5, b = 0.2, a = 1 })
        e:setEndColor({ r = 0.2, g = 0.2, b = 1, a = 0 })
        e:setPosVar({ x = 200, y = 100 })
        e:setPosition(size.width * (i - 0.5) / EMITTERS, size.height / 2)
        -- Filled before the scene runs: 2.5 s of updates.
        for _ = 1, 150 do
            e:update(1 / 60)
        end
        layer:addChild(e)
        emitters[i] = e
    end

    local clock = os.clock
    local frame, lastStart = 0, nil
    local frameTimes = {}
    -- Minor page faults of the process (Linux: the 10th field of
    -- /proc/self/stat), counted from frame 60 on: a steady frame takes none.
    local FAULTS_FROM = math.min(60, FRAMES - 1)
    local function minorFaults()
        local file = io.open("/proc/self/stat", "r")
        if not file then
            return nil
        end
        local stat = file:read("*a")
        file:close()
        -- The command name (field 2) may hold spaces: count from its ")".
        local rest = stat:match("%)%s+(.*)$")
        if not rest then
            return nil
        end
        local fields = {}
        for field in rest:gmatch("%S+") do
            fields[#fields + 1] = field
        end
        return tonumber(fields[8])
    end
    local faultsStart
    local function median(values)
        table.sort(values)
        local n = #values
        if n == 0 then
            return 0
        end
        return n % 2 == 1 and values[(n + 1) / 2] or (values[n / 2] + values[n / 2 + 1]) / 2
    end

    local function update()
        local start = clock()
        frame = frame + 1
        if lastStart and frame > WARMUP + 1 then
            frameTimes[#frameTimes + 1] = start - lastStart
        end
        lastStart = start
        if frame == FAULTS_FROM then
            faultsStart = minorFaults()
        end
        if frame == FRAMES then
            local faults = minorFaults()
            local faultsPerFrame = -1
            if faults and faultsStart and FRAMES > FAULTS_FROM then
                faultsPerFrame = (faults - faultsStart) / (FRAMES - FAULTS_FROM)
            end
            local living = 0
            for i = 1, EMITTERS do
                living = living + emitters[i]:getParticleCount()
            end
            release_print(string.format(
                "particlemark: emitters=%d particles=%d living=%d frames=%d median_frame_ms=%.3f faults_per_frame=%.1f",
                EMITTERS, COUNT, living, #frameTimes, median(frameTimes) * 1000, faultsPerFrame))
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
