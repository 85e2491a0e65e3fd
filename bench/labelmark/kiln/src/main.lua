-- Label benchmark scene: N labels of 20 characters, in a TrueType or a
-- bitmap font, whose text changes every frame or stays as it is. Run by
-- bench/labelmark.sh, which copies the fonts into res/:
--
--   LABELS=1000 LABEL_MODE=changing LABEL_FONT=ttf LABEL_FRAMES=120 \
--       tarn --resource-root DIR --frames 121 --fixed-dt 0.016666
--
-- Times come from os.clock (processor time); the script runs the GL driver on
-- the main thread, so this is the time the frame took.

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

    local COUNT = setting("LABELS", 1000)
    local FRAMES = math.max(1, setting("LABEL_FRAMES", 120))
    local WARMUP = math.min(setting("LABEL_WARMUP", 10), FRAMES - 1)
    local CHANGING = os.getenv("LABEL_MODE") ~= "static"
    local TTF = os.getenv("LABEL_FONT") ~= "bitmap"

    local director = cc.Director:getInstance()
    local size = director:getWinSize()
    local seed = 1
    local function random()
        seed = (seed * 1103515245 + 12345) % 2147483648
        return seed / 2147483648
    end

    local function text(i, frame)
        -- Always 20 characters.
        return string.format("%06d frame %07d", i % 1000000, frame % 10000000)
    end

    local scene = cc.Scene:create()
    local layer = cc.Layer:create()
    scene:addChild(layer)
    local labels = {}
    for i = 1, COUNT do
        local label
        if TTF then
            label = cc.Label:createWithTTF(text(i, 0), "res/DejaVuSans.ttf", 16)
        else
            label = cc.Label:createWithBMFont("res/font.fnt", text(i, 0))
        end
        label:setAnchorPoint({ x = 0, y = 0 })
        label:setPosition(random() * (size.width - 160), random() * (size.height - 20))
        layer:addChild(label)
        labels[i] = label
    end

    local clock = os.clock
    local frame, lastStart = 0, nil
    local frameTimes, luaTimes = {}, {}
    -- Minor page faults of the process (Linux: the 10th field of
    -- /proc/self/stat), counted over the first 60 frames and from frame 60
    -- on: a steady frame takes none.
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
    local faultsFirst, faultsFrom
    local function perFrame(from, to, frames)
        if from and to and frames > 0 then
            return (to - from) / frames
        end
        return -1
    end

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

    local function update()
        local start = clock()
        frame = frame + 1
        if lastStart and frame > WARMUP + 1 then
            frameTimes[#frameTimes + 1] = start - lastStart
        end
        lastStart = start
        if CHANGING then
            for i = 1, COUNT do
                labels[i]:setString(text(i, frame))
            end
        end
        if frame > WARMUP then
            luaTimes[#luaTimes + 1] = clock() - start
        end
        if frame == 1 then
            faultsFirst = minorFaults()
        end
        if frame == FAULTS_FROM then
            faultsFrom = minorFaults()
        end
        if frame == FRAMES then
            local faults = minorFaults()
            release_print(string.format(
                "labelmark: labels=%d frames=%d median_frame_ms=%.3f mean_frame_ms=%.3f median_lua_ms=%.3f " ..
                    "early_faults_per_frame=%.1f faults_per_frame=%.1f",
                COUNT, #frameTimes, median(frameTimes) * 1000, mean(frameTimes) * 1000, median(luaTimes) * 1000,
                perFrame(faultsFirst, faultsFrom, FAULTS_FROM - 1), perFrame(faultsFrom, faults, FRAMES - FAULTS_FROM)))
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
