-- ccexp.AudioEngine and ccexp.AudioProfile from Lua, on openal-soft's null
-- output: the statics, defaults, results and error texts, the profile's
-- fields, the finish callback after stepping the engine, a walk of every
-- entry, and profiles that are gone.

local dir = kiln_test.tmp_dir .. "/"
local AE = ccexp.AudioEngine
local Profile = ccexp.AudioProfile
local PLAYING = 1

local blip = T.writeWav("blip.wav", 0.05)
local tone = T.writeWav("tone.wav", 2.0)

-- Frames until done() holds; OpenAL plays in real time even on its null output.
local function waitFor(done, seconds)
    local limit = os.time() + (seconds or 5) + 1
    while not done() do
        if os.time() > limit then
            return false
        end
        kiln_test.step(1 / 60)
        kiln_test.sleep(5)
    end
    return true
end

-- Profiles made by scripts: the fields the hand-written registration adds.
local p = Profile:new()
T.eq(tolua.type(p), "ccexp.AudioProfile", "type of new")
T.eq(p.name, "", "new name")
T.eq(p.maxInstances, 0, "new maxInstances")
T.eq(p.minDelay, 0.0, "new minDelay")
T.eq(p.name, "", "reading the name leaves it unchanged")
T.cases("profile fields", {
    { "maxInstances", 3.7, 3 },
    { "maxInstances", 5, 5 },
    { "maxInstances", -2, 0 },
    { "minDelay", 0.25, 0.25 },
    { "name", 12, "12" },
    { "name", "steps", "steps" },
    { "name", {}, "steps" },  -- not text: unchanged
    { "maxInstances", "many", 0 },  -- not a number: unchanged
}, function(row)
    p[row[1]] = row[2]
    T.eq(p[row[1]], row[3], row[1] .. " after setting " .. tostring(row[2]))
end)
T.raises(function() Profile:new(1) end, T.countInstance("ccexp.AudioProfile:AudioProfile", 1, 0), "new with 1")

-- The instance limit and the play results.
local limit = AE:getMaxAudioInstance()
T.eq(type(limit), "number", "getMaxAudioInstance is a number")
T.eq(limit, math.floor(limit), "and integral")
T.eq(AE:setMaxAudioInstance(0), false, "a limit of 0 is refused")
T.eq(AE:setMaxAudioInstance(8), true, "a limit of 8 is taken")
T.eq(AE:getMaxAudioInstance(), 8, "the new limit")
T.eq(AE:lazyInit(), true, "lazyInit")
T.eq(AE:play2d(dir .. "missing.wav"), -1, "a missing file is refused with -1")

local id = AE:play2d(tone)
T.truthy(type(id) == "number" and id >= 0, "play2d with a path alone gives an id")
T.eq(AE:isLoop(id), false, "no loop by default")
T.near(AE:getVolume(id), 1.0, "volume 1.0 by default")
T.truthy(waitFor(function() return AE:getState(id) == PLAYING end), "the tone plays")
T.near(AE:getDuration(id), 2.0, "duration", 0.01)
AE:setLoop(id, true)
T.eq(AE:isLoop(id), true, "setLoop")
AE:setVolume(id, 7)
T.near(AE:getVolume(id), 1.0, "volume clamps")
AE:setVolume(id, 0.25)
T.near(AE:getVolume(id), 0.25, "volume")
T.eq(AE:setCurrentTime(id, 1.0), true, "setCurrentTime inside the sound")
T.truthy(AE:getCurrentTime(id) >= 0.99, "current time after setCurrentTime: " .. AE:getCurrentTime(id))
T.eq(AE:setCurrentTime(id, 99), false, "setCurrentTime past the end")
T.eq(AE:setCurrentTime(4242, 0), false, "setCurrentTime of no sound")
AE:pause(id)
T.eq(AE:getState(id), 2, "paused")
AE:resume(id)
T.eq(AE:getState(id), PLAYING, "resumed")
AE:stop(id)
T.eq(AE:getState(id), -1, "a stopped id is gone")

-- Defaults of play2d, and a profile that limits plays under its name.
T.cases("play2d arguments", {
    { "loop", { n = 2, tone, true }, true, 1.0 },
    { "volume", { n = 3, tone, false, 0.5 }, false, 0.5 },
    { "nil profile", { n = 4, tone, false, 0.75, nil }, false, 0.75 },
}, function(row)
    local played = AE:play2d(unpack(row[2], 1, row[2].n))
    T.truthy(played >= 0, row[1] .. ": played")
    T.eq(AE:isLoop(played), row[3], row[1] .. ": loop")
    T.near(AE:getVolume(played), row[4], row[1] .. ": volume")
    AE:stop(played)
end)
local limited = Profile:new()
limited.name = "steps"
limited.maxInstances = 1
local first = AE:play2d(tone, true, 1.0, limited)
T.truthy(first >= 0, "first play under the profile")
T.eq(AE:play2d(tone, true, 1.0, limited), -1, "the profile's limit refuses a second")
local kept = AE:getProfile("steps")
T.eq(tolua.type(kept), "ccexp.AudioProfile", "getProfile by name")
T.eq(kept and kept.maxInstances, 1, "the engine copied the limit")
T.eq(AE:getProfile(first), nil, "a number is taken as a name, not as an id")
T.eq(AE:getProfile("nothing"), nil, "no profile of that name")
T.eq(AE:getProfile(3), nil, "a number names the profile by its text")
limited = nil
collectgarbage()
T.eq(AE:getProfile("steps").name, "steps", "the engine's copy outlives the script's profile")
AE:stopAll()
local default = AE:getDefaultProfile()
T.eq(tolua.type(default), "ccexp.AudioProfile", "getDefaultProfile")

-- Errors.
local label = "ccexp.AudioEngine:"
T.cases("count errors", {
    { "setVolume", { 1 }, T.countStatic(label .. "setVolume", 1, 2) },
    { "play2d", { n = 5, tone, false, 1, nil, 5 }, T.countStatic(label .. "play2d", 5, 1) },
    { "play2d", {}, T.countStatic(label .. "play2d", 0, 1) },
    { "getState", {}, T.countStatic(label .. "getState", 0, 1) },
    { "stopAll", { 1 }, T.countStatic(label .. "stopAll", 1, 0) },
    { "getProfile", {}, T.countOverloaded(label .. "getProfile", 0, 1) },
    { "getProfile", { "a", "b" }, T.countOverloaded(label .. "getProfile", 2, 1) },
    { "setFinishCallback", { 1 }, T.countStatic(label .. "setFinishCallback", 1, 2) },
}, function(row)
    T.raises(function() return AE[row[1]](AE, unpack(row[2], 1, row[2].n or #row[2])) end,
        row[3], row[1])
end)
T.raises(function() return AE["end"]() end, T.countStatic(label .. "end", -1, 0), "end without the class")
T.cases("conversion errors", {
    { "setVolume", { "x", 1 } },
    { "getVolume", { {} } },
    { "play2d", { tone, false, 1, 42 } },
    { "play2d", { {} } },
    { "setLoop", { 1, "yes" } },
}, function(row)
    T.raises(function() return AE[row[1]](AE, unpack(row[2])) end,
        T.invalid("lua_kiln_audioengine_AudioEngine_" .. row[1]), row[1])
end)
T.raises(function() return AE:getProfile({}) end, T.countOverloaded(label .. "getProfile", 1, 1),
    "getProfile of a value neither overload takes")

-- The finish callback: once with (id, path) for a sound that ends by
-- itself; never for a looping or a stopped one.
local finished = {}
local function record(audioID, path) finished[#finished + 1] = { audioID, path } end
local ending = AE:play2d(blip)
local looping = AE:play2d(blip, true)
local stopped = AE:play2d(tone)
for _, which in ipairs({ ending, looping, stopped }) do
    AE:setFinishCallback(which, record)
end
AE:setFinishCallback(4242, function() T.fail("a callback for no sound ran") end)
T.truthy(waitFor(function() return AE:getState(stopped) == PLAYING end), "the tone plays")
AE:stop(stopped)
T.truthy(waitFor(function() return #finished > 0 end), "the blip finished")
for _ = 1, 20 do
    kiln_test.step(1 / 60)
    kiln_test.sleep(5)
end
T.eq(#finished, 1, "one call")
T.eq(finished[1] and finished[1][1], ending, "with the id")
T.eq(finished[1] and finished[1][2], blip, "and the path")
T.eq(AE:getState(looping), PLAYING, "the looping blip plays on")

-- A handler that raises is caught; one that is not a function calls nothing.
local raised = false
local bad = AE:play2d(blip)
AE:setFinishCallback(bad, function() raised = true; error("handler fails") end)
local quiet = AE:play2d(blip)
AE:setFinishCallback(quiet, 42)
T.truthy(waitFor(function() return raised and AE:getState(quiet) == -1 end), "the failing handler ran")
AE:setFinishCallback("x", record)
AE:stopAll()

-- Every entry once with valid arguments.
local walk = {
    lazyInit = {}, setCurrentTime = { 0, 0 }, getVolume = { 0 }, uncache = { blip }, resumeAll = {},
    stopAll = {}, pause = { 0 }, getMaxAudioInstance = {}, getCurrentTime = { 0 },
    setMaxAudioInstance = { 8 }, isLoop = { 0 }, pauseAll = {}, uncacheAll = {}, setVolume = { 0, 1 },
    play2d = { blip }, getState = { 0 }, resume = { 0 }, stop = { 0 }, getDuration = { 0 },
    setLoop = { 0, false }, getDefaultProfile = {}, getProfile = { "steps" },
}
local walked = 0
for _, item in ipairs(kiln_test.manifest("audioengine")) do
    local class, name = item[1], item[2]
    if class == "ccexp.AudioEngine" and name ~= "" and name ~= "end" then
        T.truthy(walk[name], "walk has arguments for " .. name)
        local ok, err = pcall(AE[name], AE, unpack(walk[name] or {}))
        T.truthy(ok, name .. " with valid arguments: " .. tostring(err))
        walked = walked + 1
    end
end
T.eq(walked, 22, "static entries walked")

-- end takes the default profile with it: the value a script held is dead;
-- the next getDefaultProfile is a new one. Scripts' own profiles live on.
local own = Profile:new()
own.name = "own"
AE["end"](AE)
T.raises(function() return default.name end,
    "invalid 'self' in function 'lua_kiln_audioengine_AudioProfile_get_name'", "the ended default profile")
T.raises(function() default.minDelay = 1 end,
    "invalid 'self' in function 'lua_kiln_audioengine_AudioProfile_set_minDelay'", "writing the ended profile")
local fresh = AE:getDefaultProfile()
T.eq(fresh and fresh.maxInstances, 0, "a new default profile")
T.eq(own.name, "own", "a script's profile outlives end")
AE:setMaxAudioInstance(limit)
AE["end"](AE)
