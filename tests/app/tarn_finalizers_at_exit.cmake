# A game keeps wrapper objects whose finalizers use, when the script state
# closes at the program's end, what the game fetched at start-up: the engine's
# singletons that are not reference counted (files, user defaults, the
# application, both audio engines, the studio and armature managers), the
# caches and what the director hands out. Each finalizer prints the answer of
# its call or the error it raised. The program must exit 0; every call must
# answer as during the run, except those through the running scene, which the
# end lets go before the state closes: they raise the "gone" errors. The last
# save lands in the game's writable folder, not in the user's data folder.
# Called by CTest with -DTARN=<program> -DOUT=<folder>.
include(${CMAKE_CURRENT_LIST_DIR}/RunTarn.cmake)
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/game/src" "${OUT}/data")
file(WRITE "${OUT}/game/src/main.lua" [==[
local director = cc.Director:getInstance()
director:runWithScene(cc.Scene:create())

-- What the game sets up at start-up, and keeps.
local files = cc.FileUtils:getInstance()
local store = cc.UserDefault:getInstance()
store:setStringForKey("last-save", "during the run")
store:flush()
local app = cc.Application:getInstance()
local audio = cc.SimpleAudioEngine:getInstance()
audio:setMusicVolume(0.25)
local profile = ccexp.AudioEngine:getDefaultProfile()
profile.maxInstances = 7
-- Half a second of silence, 16-bit mono, looped.
local function u16(v) return string.char(v % 256, math.floor(v / 256) % 256) end
local function u32(v) return u16(v % 65536) .. u16(math.floor(v / 65536)) end
local samples = string.rep("\0\0", 22050)
local wav = files:getWritablePath() .. "quiet.wav"
local out = assert(io.open(wav, "wb"))
out:write("RIFF", u32(36 + #samples), "WAVE", "fmt ", u32(16), u16(1), u16(1), u32(44100), u32(88200),
          u16(2), u16(16), "data", u32(#samples), samples)
out:close()
local sound = ccexp.AudioEngine:play2d(wav, true)
local loader = cc.CSLoader:getInstance()
loader:setJsonPath("ui/")
local timelines = ccs.ActionTimelineCache:getInstance()
local armatures = ccs.ArmatureDataManager:getInstance()
local gui = ccs.GUIReader:getInstance()
local studioActions = ccs.ActionManagerEx:getInstance()
local sceneReader = ccs.SceneReader:getInstance()
local factory = db.DBCCFactory:getInstance()
local clock = db.WorldClock:getInstance()
clock:setTimeScale(2)
local spriteFrames = cc.SpriteFrameCache:getInstance()
local animations = cc.AnimationCache:getInstance()
local programs = cc.GLProgramCache:getInstance()
local scheduler = director:getScheduler()
scheduler:setTimeScale(1.5)
local dispatcher = director:getEventDispatcher()
local actionManager = director:getActionManager()
local textures = director:getTextureCache()
local view = director:getOpenGLView()
local console = director:getConsole()
-- Held by the game's retain alone; each of two wrappers uses it, then lets it go.
local kept = cc.Node:create()
kept:setTag(5)
kept:retain()
local scene

local function show(v)
    if type(v) == "userdata" then return tolua.type(v) end
    return tostring(v)
end

local calls = {
    {"save", function()
        store:setStringForKey("last-save", "at exit")
        store:flush()
        return store:getStringForKey("last-save")
    end},
    {"files-writable", function() return files:getWritablePath() end},
    {"files-lookup", function() return files:fullPathForFilename("src/main.lua") end},
    {"application", function() return app:getTargetPlatform() end},
    {"simple-audio", function() return audio:getMusicVolume() end},
    {"audio-profile", function() return profile.maxInstances end},
    {"audio-engine", function() return ccexp.AudioEngine:getState(sound) end},
    {"node-loader", function() return loader:getJsonPath() end},
    {"timeline-cache", function() return timelines:createActionFromJson("none.json") end},
    {"armature-data", function() return armatures:getArmatureData("none") end},
    {"gui-reader", function() return gui:getFilePath() end},
    {"studio-actions", function() return studioActions:getActionByName("none.json", "none") end},
    {"scene-reader", function() return sceneReader:getNodeByTag(1) end},
    {"armature-factory", function() return factory:hasDragonBones("none") end},
    {"world-clock", function() return clock:getTimeScale() end},
    {"sprite-frames", function() return spriteFrames:getSpriteFrame("none.png") end},
    {"animations", function() return animations:getAnimation("none") end},
    {"programs", function() return programs:getGLProgram("ShaderPositionTextureColor") end},
    {"director", function() return director:getWinSize().width end},
    {"scheduler", function() return scheduler:getTimeScale() end},
    {"dispatcher", function() return dispatcher:isEnabled() end},
    {"action-manager", function() return actionManager:getNumberOfRunningActionsInTarget(cc.Node:create()) end},
    {"textures", function() return textures:getTextureForKey("none.png") end},
    {"view", function() return view:isOpenGLReady() end},
    {"console", function() return console:listenOnFileDescriptor(-1) end},
    {"running-scene", function() return director:getRunningScene() end},
    {"old-scene", function() return scene:getChildrenCount() end},
    {"old-scene-argument", function() return cc.Node:create():addChild(scene) end},
    {"released-node", function() local tag = kept:getTag() kept:release() return tag end},
    {"released-node", function() local tag = kept:getTag() kept:release() return tag end},
}

WRAPPERS = {}
for _, call in ipairs(calls) do
    local wrapper = newproxy(true)
    getmetatable(wrapper).__gc = function()
        local ok, answer = pcall(call[2])
        io.stderr:write("at-exit ", call[1], ": ", ok and "ok " or "error ", show(answer), "\n")
    end
    WRAPPERS[#WRAPPERS + 1] = wrapper
end

local frame = 0
scheduler:scheduleScriptFunc(function()
    frame = frame + 1
    if frame == 2 then
        scene = director:getRunningScene()
        release_print("finalizers-at-exit: running")
    end
end, 0, false)
]==])
kiln_run_tarn("" ${CMAKE_COMMAND} -E env "XDG_DATA_HOME=${OUT}/data"
              "${TARN}" --frames 5 --fixed-dt 0.016666667 --resource-root "${OUT}/game"
              --writable-path "${OUT}/writable")
kiln_expect_printed("finalizers-at-exit: running" "the game did not run")
string(FIND "${output}" "Sanitizer" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "a sanitizer reported:\n${output}")
endif()

# Each finalizer's line: its call and the answer (or error) it printed.
set(expected
  "save|ok at exit"
  "files-writable|ok ${OUT}/writable/"
  "files-lookup|ok ${OUT}/game/src/main.lua"
  "application|ok 4"
  "simple-audio|ok 0.25"
  "audio-profile|ok 7"
  "audio-engine|ok [01]"
  "node-loader|ok ui/"
  "timeline-cache|ok nil"
  "armature-data|ok nil"
  "gui-reader|ok "
  "studio-actions|ok nil"
  "scene-reader|ok nil"
  "armature-factory|ok false"
  "world-clock|ok 2"
  "sprite-frames|ok nil"
  "animations|ok nil"
  "programs|ok cc.GLProgram"
  "director|ok 960"
  "scheduler|ok 1.5"
  "dispatcher|ok false"
  "action-manager|ok 0"
  "textures|ok nil"
  "view|ok true"
  "console|ok false"
  "running-scene|ok nil"
  "old-scene|error [^\n]*invalid 'self' in function 'lua_kiln_Node_getChildrenCount'"
  "old-scene-argument|error [^\n]*invalid argument #2 \\(cc.Node\\) in function 'lua_kiln_Node_addChild': the object is gone"
  # The first of the two finalizers frees the node as the state closes: the
  # second finds it gone.
  "released-node|ok 5"
  "released-node|error [^\n]*invalid 'self' in function 'lua_kiln_Node_getTag'")
foreach(item IN LISTS expected)
  string(FIND "${item}" "|" bar)
  string(SUBSTRING "${item}" 0 ${bar} name)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${item}" ${from} -1 answer)
  string(REGEX MATCHALL "at-exit ${name}: [^\n]*\n" lines "${output}")
  if(NOT lines)
    message(FATAL_ERROR "the finalizer of \"${name}\" printed nothing:\n${output}")
  endif()
  set(found FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^at-exit ${name}: ${answer}\n$")
      set(found TRUE)
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "at exit, \"${name}\" did not print \"${answer}\":\n${output}")
  endif()
endforeach()

set(saved "${OUT}/writable/UserDefaults.plist")
if(NOT EXISTS "${saved}")
  message(FATAL_ERROR "no user defaults in the writable folder:\n${output}")
endif()
file(READ "${saved}" text)
if(NOT text MATCHES "last-save</key>[ \t\r\n]*<string>at exit</string>")
  message(FATAL_ERROR "the writable folder's user defaults miss the last save:\n${text}")
endif()
file(GLOB_RECURSE stray "${OUT}/data/*")
if(stray)
  message(FATAL_ERROR "the exit wrote into the user's data folder: ${stray}")
endif()
