-- cc.SimpleAudioEngine from Lua, on openal-soft's null output: the short
-- names reach the music members, defaults, results, count and conversion
-- errors, a walk of every entry and the engine after destroyInstance.

local dir = kiln_test.tmp_dir .. "/"
local files = cc.FileUtils:getInstance()
local savedPaths = files:getSearchPaths()
files:setSearchPaths({ dir })

T.writeWav("hit.wav", 0.3)
T.writeWav("music.wav", 1.0)
T.writeWav("12", 0.1)

local refused = tonumber("FEEDBAB", 16)
local audio = cc.SimpleAudioEngine:getInstance()

-- The class and the singleton.
T.eq(tolua.type(audio), "cc.SimpleAudioEngine", "type of getInstance")
T.truthy(rawequal(audio, cc.SimpleAudioEngine:getInstance()), "getInstance pushes the same object")
T.eq(audio, cc.SimpleAudioEngine:getInstance(), "both values compare equal")

-- Volumes: floats widened to Lua numbers, clamped by the engine.
T.cases("volumes", {
    { 0.5, 0.5 }, { 1.7, 1.0 }, { -0.3, 0.0 }, { 0.0, 0.0 },
}, function(row)
    audio:setMusicVolume(row[1])
    T.eq(audio:getMusicVolume(), row[2], "music volume after " .. row[1])
    audio:setEffectsVolume(row[1])
    T.eq(audio:getEffectsVolume(), row[2], "effects volume after " .. row[1])
end)
audio:setEffectsVolume(0.1)
local tenth = audio:getEffectsVolume()
T.truthy(tenth ~= 0.1 and math.abs(tenth - 0.1) < 1e-7, "0.1 comes back as the nearest float: " .. tenth)
audio:setEffectsVolume(1)
audio:setMusicVolume(1)

-- Effects: the id is a number; a missing file is refused; the path may be
-- given as a number (its text names the file).
T.cases("playEffect arguments", {
    { name = "path alone", args = { "hit.wav" } },
    { name = "looped", args = { "hit.wav", true } },
    { name = "loop and pitch", args = { "hit.wav", true, 1.5 } },
    { name = "pan", args = { "hit.wav", false, 1.0, -0.5 } },
    { name = "all five", args = { "hit.wav", false, 1.0, 0.5, 0.7 } },
    { name = "number as path", args = { 12 } },
}, function(row)
    local id = audio:playEffect(unpack(row.args))
    T.eq(type(id), "number", row.name .. ": id type")
    T.truthy(id ~= refused and id > 0, row.name .. ": played, id " .. tostring(id))
    audio:stopEffect(id)
end)
T.eq(audio:playEffect("missing.wav"), refused, "a missing file is refused")
T.eq(audio:playEffect(nil), refused, "nil is the empty path")

local looping = audio:playEffect("hit.wav", true)
audio:pauseEffect(looping)
audio:resumeEffect(looping)
audio:pauseAllEffects()
audio:resumeAllEffects()
audio:stopAllEffects()
audio:preloadEffect("hit.wav")
audio:unloadEffect("hit.wav")

-- Music through the short names.
T.eq(audio:willPlayMusic(), true, "willPlayMusic")
audio:playMusic("music.wav", true)
T.eq(audio:isMusicPlaying(), true, "playing after playMusic")
audio:pauseMusic()
T.eq(audio:isMusicPlaying(), false, "paused")
audio:resumeMusic()
T.eq(audio:isMusicPlaying(), true, "resumed")
audio:stopMusic()
T.eq(audio:isMusicPlaying(), false, "stopMusic() stops")
audio:rewindMusic()
T.eq(audio:isMusicPlaying(), true, "rewindMusic plays again")
audio:stopMusic(true)
T.eq(audio:isMusicPlaying(), false, "stopMusic(true) stops")
audio:preloadMusic("music.wav")
audio:preloadMusic(nil)
audio:playMusic("music.wav")
T.eq(audio:isMusicPlaying(), true, "playMusic with the path alone")
audio:stopMusic()

-- Count errors name the member; conversions name the member's binding.
local label = "cc.SimpleAudioEngine:"
T.cases("count errors", {
    { "playEffect", { "a", false, 1, 0, 1, 6 }, T.countInstance(label .. "playEffect", 6, 1) },
    { "playEffect", {}, T.countInstance(label .. "playEffect", 0, 1) },
    { "playMusic", { "a", true, 3 }, T.countInstance(label .. "playBackgroundMusic", 3, 1) },
    { "stopMusic", { true, true }, T.countInstance(label .. "stopBackgroundMusic", 2, 0) },
    { "preloadMusic", {}, T.countInstance(label .. "preloadBackgroundMusic", 0, 1) },
    { "setMusicVolume", {}, T.countInstance(label .. "setBackgroundMusicVolume", 0, 1) },
    { "getMusicVolume", { 1 }, T.countInstance(label .. "getBackgroundMusicVolume", 1, 0) },
    { "stopEffect", {}, T.countInstance(label .. "stopEffect", 0, 1) },
}, function(row)
    T.raises(function() return audio[row[1]](audio, unpack(row[2])) end, row[3], row[1])
end)
T.raises(function() cc.SimpleAudioEngine:destroyInstance(1) end, T.countStatic(label .. "end", 1, 0),
    "destroyInstance with an argument")
T.raises(function() cc.SimpleAudioEngine:getInstance(1) end, T.countStatic(label .. "getInstance", 1, 0),
    "getInstance with an argument")
T.cases("conversion errors", {
    { "pauseEffect", { "x" }, "pauseEffect" },
    { "setEffectsVolume", { {} }, "setEffectsVolume" },
    { "playMusic", { "music.wav", "yes" }, "playBackgroundMusic" },
    { "playEffect", { "hit.wav", false, "high" }, "playEffect" },
    { "preloadMusic", { {} }, "preloadBackgroundMusic" },
}, function(row)
    T.raises(function() return audio[row[1]](audio, unpack(row[2])) end,
        T.invalid("lua_kiln_kilnaudio_SimpleAudioEngine_" .. row[3]), row[1])
end)
T.eq(audio:isMusicPlaying(), false, "a refused playMusic played nothing")

-- Every entry once with valid arguments.
local walk = {
    preloadMusic = { "music.wav" }, stopMusic = {}, stopAllEffects = {}, getMusicVolume = {},
    resumeMusic = {}, setMusicVolume = { 0.5 }, preloadEffect = { "hit.wav" }, isMusicPlaying = {},
    getEffectsVolume = {}, willPlayMusic = {}, pauseEffect = { 1 }, playEffect = { "hit.wav" },
    rewindMusic = {}, playMusic = { "music.wav" }, resumeAllEffects = {}, setEffectsVolume = { 0.5 },
    stopEffect = { 1 }, pauseMusic = {}, pauseAllEffects = {}, unloadEffect = { "hit.wav" },
    resumeEffect = { 1 },
}
local walked = 0
for _, item in ipairs(kiln_test.manifest("kilnaudio")) do
    local name = item[2]
    if name ~= "" and name ~= "destroyInstance" and name ~= "getInstance" then
        T.truthy(walk[name], "walk has arguments for " .. name)
        local ok, err = pcall(audio[name], audio, unpack(walk[name] or {}))
        T.truthy(ok, name .. " with valid arguments: " .. tostring(err))
        walked = walked + 1
    end
end
T.eq(walked, 21, "instance entries walked")
audio:stopMusic()

-- destroyInstance: the old userdata is dead; getInstance makes a new engine.
local old = audio
cc.SimpleAudioEngine:destroyInstance()
T.raises(function() return old:isMusicPlaying() end,
    "invalid 'self' in function 'lua_kiln_kilnaudio_SimpleAudioEngine_isBackgroundMusicPlaying'",
    "the destroyed engine")
T.raises(function() return audio.getMusicVolume(nil) end,
    "invalid 'self' in function 'lua_kiln_kilnaudio_SimpleAudioEngine_getBackgroundMusicVolume'", "nil self")
audio = cc.SimpleAudioEngine:getInstance()
T.eq(tolua.type(audio), "cc.SimpleAudioEngine", "a new engine")
local id = audio:playEffect("hit.wav")
T.truthy(id ~= refused, "the new engine plays")
cc.SimpleAudioEngine:destroyInstance()

files:setSearchPaths(savedPaths)
