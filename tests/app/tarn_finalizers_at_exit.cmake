# A game keeps wrapper objects whose finalizers use, when the script state
# closes at the end of the run, what the game fetched at start-up: the engine's
# singletons that are not reference counted (files, user defaults, the
# application, both audio engines, the studio and armature managers), the
# caches and what the director hands out. Each finalizer prints the answer of
# its call or the error it raised. It also holds, retained and never released,
# every kind of object whose end drops script functions: an action ending in
# a call, a call, requests (one in flight), a socket, skeletons of both
# runtimes, a studio armature with its callback, both asset updaters, a node;
# one finalizer ends the director and runs its loop, one ends its view. The
# run ends in every way a run ends (a row each): the host stops it (the frame
# limit; SIGINT, SIGTERM or SIGHUP, alone or two together (a logout, a closed
# terminal, timeout(1)), during the run or while the entry script
# still runs) or the game ends itself (endToLua, popping its only scene or
# ending its view) from a timer, an action, a node's handler or a finalizer;
# and the game takes its handles once at start-up or afresh wherever it uses
# them. Every row must exit 0; every call must answer as during the run,
# except those through the running scene, which the end lets go before the
# state closes: they raise the "gone" errors. The last save lands in the
# game's writable folder, not in the user's data folder.
# Called by CTest with -DTARN=<program> -DOUT=<folder>.
include(${CMAKE_CURRENT_LIST_DIR}/RunTarn.cmake)
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/game/src")
file(WRITE "${OUT}/game/src/main.lua" [==[
-- How the run ends: "host" (the host stops it) or "<call>-<from>", the call
-- ("end": endToLua, "pop": popScene of the only scene, "view": the view's
-- end, which asks for the run's end as endToLua does) made from a timer, an
-- action, a node's handler or a finalizer, after the running scene was seen.
local ending = os.getenv("ENDING") or "host"
local director = cc.Director:getInstance()
local firstScene = cc.Scene:create()
director:runWithScene(firstScene)

-- What the game sets up at start-up. It keeps each handle it takes then, or,
-- with HANDLES=fresh, takes each afresh wherever it is used: the handles the
-- finalizers find are then those first taken in a frame, after the
-- finalizers' objects were made, and the close finalizes them first.
local fresh = os.getenv("HANDLES") == "fresh"
local services = {}
local function service(get)
    services[#services + 1] = get
    if fresh then return get end
    local handle = get()
    return function() return handle end
end
local files = service(function() return cc.FileUtils:getInstance() end)
local store = service(function() return cc.UserDefault:getInstance() end)
store():setStringForKey("last-save", "during the run")
store():flush()
local app = service(function() return cc.Application:getInstance() end)
local audio = service(function() return cc.SimpleAudioEngine:getInstance() end)
audio():setMusicVolume(0.25)
local profile = service(function() return ccexp.AudioEngine:getDefaultProfile() end)
profile().maxInstances = 7
-- Half a second of silence, 16-bit mono, looped.
local function u16(v) return string.char(v % 256, math.floor(v / 256) % 256) end
local function u32(v) return u16(v % 65536) .. u16(math.floor(v / 65536)) end
local samples = string.rep("\0\0", 22050)
local wav = files():getWritablePath() .. "quiet.wav"
local out = assert(io.open(wav, "wb"))
out:write("RIFF", u32(36 + #samples), "WAVE", "fmt ", u32(16), u16(1), u16(1), u32(44100), u32(88200),
          u16(2), u16(16), "data", u32(#samples), samples)
out:close()
local sound = ccexp.AudioEngine:play2d(wav, true)
local loader = service(function() return cc.CSLoader:getInstance() end)
loader():setJsonPath("ui/")
local timelines = service(function() return ccs.ActionTimelineCache:getInstance() end)
local armatures = service(function() return ccs.ArmatureDataManager:getInstance() end)
local gui = service(function() return ccs.GUIReader:getInstance() end)
local studioActions = service(function() return ccs.ActionManagerEx:getInstance() end)
local sceneReader = service(function() return ccs.SceneReader:getInstance() end)
local factory = service(function() return db.DBCCFactory:getInstance() end)
local clock = service(function() return db.WorldClock:getInstance() end)
clock():setTimeScale(2)
local spriteFrames = service(function() return cc.SpriteFrameCache:getInstance() end)
local animations = service(function() return cc.AnimationCache:getInstance() end)
local programs = service(function() return cc.GLProgramCache:getInstance() end)
local scheduler = service(function() return director:getScheduler() end)
scheduler():setTimeScale(1.5)
local dispatcher = service(function() return director:getEventDispatcher() end)
local actionManager = service(function() return director:getActionManager() end)
local textures = service(function() return director:getTextureCache() end)
local view = service(function() return director:getOpenGLView() end)
local console = service(function() return director:getConsole() end)
-- Held by the game's retain alone; each of two wrappers uses it, then lets it go.
local kept = cc.Node:create()
kept:setTag(5)
kept:retain()
local scene

-- Objects whose end drops script functions, retained and never released.
local writable = files():getWritablePath()
local socket = require("socket")
local zlib = require("zlib")
local function write(name, text)
    local handle = assert(io.open(writable .. name, "wb"))
    handle:write(text)
    handle:close()
    return writable .. name
end
-- Takes connections and never answers: what is sent there stays in flight.
silent = assert(socket.bind("127.0.0.1", 0))
local _, port = silent:getsockname()
local url = "http://127.0.0.1:" .. port .. "/"
held = {}
local function hold(name, object)
    assert(object, name)
    object:retain()
    held[name] = object
end
hold("sequence", cc.Sequence:create(cc.DelayTime:create(1), cc.CallFunc:create(function() end)))
hold("call", cc.CallFunc:create(function() end))
local idle = cc.XMLHttpRequest:new()
idle:registerScriptHandler(function() end)
hold("idle-request", idle)
local sent = cc.XMLHttpRequest:new()
sent:registerScriptHandler(function() end)
sent.timeout = 120
sent:open("GET", url .. "never")
sent:send()
hold("sent-request", sent)
local ws = cc.WebSocket:create("ws://127.0.0.1:" .. port .. "/socket")
for kind = 0, 3 do ws:registerScriptHandler(function() end, kind) end
-- Not reference counted: the script owns it, and it goes as the state closes.
held.socket = ws
-- Spine: one bone with a bounding box, which needs no atlas page.
local spine = sp.SkeletonAnimation:create(write("hero.json", [[
{"bones":[{"name":"root"}],
 "slots":[{"name":"s","bone":"root","attachment":"box"}],
 "skins":{"default":{"s":{"box":{"type":"boundingbox","vertices":[0,0,1,0,1,1]}}}},
 "animations":{"walk":{"bones":{"root":{"rotate":[{"time":0,"angle":0},{"time":1,"angle":90}]}}}}}
]]), write("hero.atlas", ""), 1)
for kind = 0, 3 do spine:registerSpineEventHandler(function() end, kind) end
spine:setAnimation(0, "walk", true)
hold("spine", spine)
-- DragonBones: one bone showing one 16 x 8 red image.
local function be32(v)
    return string.char(math.floor(v / 16777216) % 256, math.floor(v / 65536) % 256, math.floor(v / 256) % 256, v % 256)
end
local function pngChunk(kind, data) return be32(#data) .. kind .. data .. be32(zlib.crc32()(kind .. data)) end
local pixels = string.rep("\0" .. string.rep("\255\0\0\255", 16), 8)
write("body.png", "\137PNG\r\n\26\n" .. pngChunk("IHDR", be32(16) .. be32(8) .. "\8\6\0\0\0")
      .. pngChunk("IDAT", zlib.deflate()(pixels, "finish")) .. pngChunk("IEND", ""))
factory():loadDragonBonesData(write("body.xml", [[
<dragonBones name="body" version="2.3" frameRate="10">
  <armature name="body">
    <bone name="root"><transform x="0" y="0"/></bone>
    <skin name="">
      <slot name="main" parent="root" z="0">
        <display name="red" type="image"><transform x="0" y="0" pX="8" pY="4"/></display>
      </slot>
    </skin>
    <animation name="idle" duration="4" loop="0">
      <frame duration="2" event="step"/><frame duration="2"/>
      <timeline name="root"><frame duration="4"><transform x="0" y="0"/></frame></timeline>
    </animation>
  </armature>
</dragonBones>
]]), "body")
factory():loadTextureAtlas(write("body_tex.xml", [[
<TextureAtlas name="body" imagePath="body.png"><SubTexture name="red" x="0" y="0" width="16" height="8"/></TextureAtlas>
]]), "body")
local bones = factory():buildArmatureNode("body", "body")
bones:registerAnimationEventHandler(function() end)
bones:registerFrameEventHandler(function() end)
bones:getAnimation():gotoAndPlay("idle", 0, -1, 0, 0, "", 3, true, false)
hold("dragonbones", bones)
-- A studio armature with no displays, its animation calling back.
armatures():addArmatureFileInfo(write("rig.json", '{"armature_data":[{"name":"rig","bone_data":[{"name":"b0",' ..
    '"parent":"","x":0,"y":0,"z":0,"kX":0,"kY":0,"cX":1,"cY":1,"display_data":[]}]}],"animation_data":' ..
    '[{"name":"rig","mov_data":[{"name":"idle","dr":10,"lp":true,"to":0,"drTW":10,"twE":0,' ..
    '"mov_bone_data":[]}]}],"texture_data":[]}'))
local rig = ccs.Armature:create("rig")
rig:getAnimation():setMovementEventCallFunc(function() end)
rig:getAnimation():setFrameEventCallFunc(function() end)
rig:getAnimation():play("idle")
hold("armature", rig)
local updater = cc.AssetsManager:new(url .. "package.zip", url .. "version", writable .. "package/")
for kind = 0, 2 do updater:setDelegate(function() end, kind) end
hold("updater", updater)
local manifest = write("project.manifest", '{"version":"1.0","packageUrl":"' .. url .. '","remoteManifestUrl":"' ..
    url .. 'project.manifest","remoteVersionUrl":"' .. url .. 'version.manifest","assets":{}}')
local updaterEx = cc.AssetsManagerEx:create(manifest, writable .. "storage/")
hold("updater-ex", updaterEx)
hold("updater-listener", cc.EventListenerAssetsManagerEx:create(updaterEx, function() end))
local node = cc.Node:create()
node:registerScriptHandler(function() end)
node:scheduleUpdateWithPriorityLua(function() end, 0)
hold("node", node)
-- A node of the running scene hears its exit when the scenes go.
local watcher = cc.Node:create()
watcher:registerScriptHandler(function(event)
    if event == "exit" then io.stderr:write("scene node: exit\n") end
end)
firstScene:addChild(watcher)

local function show(v)
    if type(v) == "userdata" then return tolua.type(v) end
    return tostring(v)
end

local calls = {
    {"save", function()
        store():setStringForKey("last-save", "at exit")
        store():flush()
        return store():getStringForKey("last-save")
    end},
    {"files-writable", function() return files():getWritablePath() end},
    {"files-lookup", function() return files():fullPathForFilename("src/main.lua") end},
    {"application", function() return app():getTargetPlatform() end},
    {"simple-audio", function() return audio():getMusicVolume() end},
    {"audio-profile", function() return profile().maxInstances end},
    {"audio-engine", function() return ccexp.AudioEngine:getState(sound) end},
    {"node-loader", function() return loader():getJsonPath() end},
    {"timeline-cache", function() return timelines():createActionFromJson("none.json") end},
    {"armature-data", function() return armatures():getArmatureData("none") end},
    {"gui-reader", function() return gui():getFilePath() end},
    {"studio-actions", function() return studioActions():getActionByName("none.json", "none") end},
    {"scene-reader", function() return sceneReader():getNodeByTag(1) end},
    {"armature-factory", function() return factory():hasDragonBones("none") end},
    {"world-clock", function() return clock():getTimeScale() end},
    {"sprite-frames", function() return spriteFrames():getSpriteFrame("none.png") end},
    {"animations", function() return animations():getAnimation("none") end},
    {"programs", function() return programs():getGLProgram("ShaderPositionTextureColor") end},
    {"director", function() return director:getWinSize().width end},
    {"scheduler", function() return scheduler():getTimeScale() end},
    {"dispatcher", function() return dispatcher():isEnabled() end},
    {"action-manager", function() return actionManager():getNumberOfRunningActionsInTarget(cc.Node:create()) end},
    {"textures", function() return textures():getTextureForKey("none.png") end},
    {"view", function() return view():isOpenGLReady() end},
    {"console", function() return console():listenOnFileDescriptor(-1) end},
    {"running-scene", function() return director:getRunningScene() end},
    {"old-scene", function() return scene:getChildrenCount() end},
    {"old-scene-argument", function() return cc.Node:create():addChild(scene) end},
    {"released-node", function() local tag = kept:getTag() kept:release() return tag end},
    {"released-node", function() local tag = kept:getTag() kept:release() return tag end},
    -- What the game retained goes after the state: every finalizer finds it.
    {"held-sequence", function() return held.sequence:isDone() end},
    {"held-request", function() return held["sent-request"].readyState end},
    {"held-node", function() return held.node:isRunning() end},
    -- Neither the director nor anything under the end goes with these.
    {"end-and-loop", function() director:endToLua(); director:mainLoop(); return "done" end},
    {"pop-and-loop", function() director:popScene(); director:mainLoop(); return "done" end},
    {"view-end", function() view()["end"](view()); return view():isOpenGLReady() end},
    {"director-init", function() return director:init() end},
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

local call, from = ending:match("^(%a+)-(%a+)$")
local function endIt()
    release_print("finalizers-at-exit: ending")
    if call == "pop" then director:popScene() elseif call == "view" then view()["end"](view()) else director:endToLua() end
end
if from == "action" then
    -- Runs on the fourth frame or so, after the running scene was seen.
    watcher:runAction(cc.Sequence:create(cc.DelayTime:create(0.06), cc.CallFunc:create(endIt)))
end

local frame = 0
scheduler():scheduleScriptFunc(function()
    frame = frame + 1
    if frame == 1 then
        release_print("finalizers-at-exit: first frame")
        -- Where a quit in the launch was lost, the run still ends.
        if ending == "launch" then director:endToLua() end
    elseif frame == 2 then
        if fresh then
            -- The start-up's handles go; the game takes them again, now.
            collectgarbage("collect")
            LATER = {}
            for i, get in ipairs(services) do LATER[i] = get() end
        end
        scene = director:getRunningScene()
        release_print("finalizers-at-exit: running")
    elseif frame == 3 then
        if from == "timer" then
            endIt()
            -- The loop run from the script ends nothing under it.
            director:mainLoop()
            release_print("finalizers-at-exit: the loop came back")
        elseif from == "handler" then
            local entering = cc.Node:create()
            entering:registerScriptHandler(function(event) if event == "enter" then endIt() end end)
            scene:addChild(entering)
        elseif from == "finalizer" then
            local last = newproxy(true)
            getmetatable(last).__gc = endIt
            last = nil
            collectgarbage("collect")
        end
        -- The host's signal rows wait for this file.
        write("running", "")
    end
end, 0, false)

if ending == "launch" then
    -- The host's signal comes while the entry script still runs (a long load):
    -- the script goes on to its end, and no frame runs after it.
    scene = firstScene
    write("running", "")
    local function exists(path)
        local handle = io.open(path)
        if handle then handle:close() end
        return handle ~= nil
    end
    local deadline = os.time() + 60
    while not exists(writable .. "sent") and os.time() < deadline do socket.sleep(0.01) end
    release_print("finalizers-at-exit: launched")
end
]==])

# Each row: its name, the game's ENDING, how the host ends the run:
# "frames" (a frame limit), "INT", "TERM" or "HUP" (that signal once the game
# runs, or, for the ENDING "launch", while its entry script runs; signals
# joined by "+" are sent together, as a logout, a closed terminal or
# timeout(1) sends them: one quit), or "none"
# (the game ends itself; the frame limit is far), and, optionally, "fresh":
# the game takes its handles afresh (HANDLES above).
set(rows
  "frame-limit|host|frames"
  "fresh-handles|host|frames|fresh"
  "fresh-handles-game-end|end-timer|none|fresh"
  "sigint|host|INT"
  "sigterm|host|TERM"
  "sighup|host|HUP"
  "logout|host|TERM+HUP"
  "terminal-closed|host|HUP+HUP"
  "sigint-twice|host|INT+INT"
  "sigint-in-the-launch|launch|INT"
  "sigterm-in-the-launch|launch|TERM"
  "sighup-in-the-launch|launch|HUP"
  "end-from-timer|end-timer|none"
  "end-from-action|end-action|none"
  "end-from-handler|end-handler|none"
  "end-from-finalizer|end-finalizer|none"
  "pop-from-timer|pop-timer|none"
  "pop-from-action|pop-action|none"
  "pop-from-handler|pop-handler|none"
  "pop-from-finalizer|pop-finalizer|none"
  "view-end-from-timer|view-timer|none"
  "view-end-from-finalizer|view-finalizer|none")

# Each finalizer's line: its call and the answer (or error) it printed.
set(expected
  "save|ok at exit"
  "files-writable|ok WRITABLE/"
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
  "released-node|error [^\n]*invalid 'self' in function 'lua_kiln_Node_getTag'"
  "held-sequence|ok false"
  "held-request|ok 1"
  "held-node|ok false"
  "end-and-loop|ok done"
  "pop-and-loop|ok done"
  "view-end|ok true"
  "director-init|error init: the director is made once, with its services: a script cannot make them again")

foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 ending)
  list(GET fields 2 stop)
  set(handles "")
  list(LENGTH fields count)
  if(count GREATER 3)
    list(GET fields 3 handles)
  endif()
  kiln_row_wanted("${name}")
  if(NOT run_row)
    continue()
  endif()
  set(writable "${OUT}/${name}/writable")
  set(data "${OUT}/${name}/data")
  file(MAKE_DIRECTORY "${data}")
  set(run "${TARN}" --fixed-dt 0.016666667 --resource-root "${OUT}/game" --writable-path "${writable}")
  if(stop STREQUAL "frames")
    kiln_run_tarn("${name}: " ${CMAKE_COMMAND} -E env "XDG_DATA_HOME=${data}" "ENDING=${ending}" "HANDLES=${handles}"
                  ${run} --frames 5)
  elseif(stop STREQUAL "none")
    kiln_run_tarn("${name}: " ${CMAKE_COMMAND} -E env "XDG_DATA_HOME=${data}" "ENDING=${ending}" "HANDLES=${handles}"
                  ${run} --frames 600)
  else()
    # No frame limit: the signal ends the run once the game has made its
    # file (at most a minute later); a game in its launch waits for the
    # file that says the signal was sent. The game starts with the signals at
    # their default, as in a terminal's foreground (a shell's background job
    # ignores SIGINT, and so would the game). The script has no semicolon,
    # which would split it into arguments.
    kiln_run_tarn("${name}: " ${CMAKE_COMMAND} -E env "XDG_DATA_HOME=${data}" "ENDING=${ending}" "HANDLES=${handles}"
                  "RUNNING=${writable}/running" "SENT=${writable}/sent" "SIGNAL=${stop}" sh -c [=[
env --default-signal=INT,HUP "$@" &
pid=$!
tries=0
until [ -e "$RUNNING" ]
do
  tries=$((tries + 1))
  if [ $tries -gt 600 ] || ! kill -0 $pid 2>/dev/null
  then
    kill -KILL $pid 2>/dev/null
    exit 99
  fi
  sleep 0.1
done
for signal in $(echo "$SIGNAL" | tr + ' ')
do
  kill -$signal $pid
done
touch "$SENT"
wait $pid
]=] signal ${run})
  endif()
  if(ending STREQUAL "launch")
    kiln_expect_printed("finalizers-at-exit: launched" "${name}: the entry script did not finish")
    string(FIND "${output}" "finalizers-at-exit: first frame" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${name}: a frame ran after a quit asked for in the launch:\n${output}")
    endif()
  else()
    kiln_expect_printed("finalizers-at-exit: running" "${name}: the game did not run")
    kiln_expect_printed("scene node: exit" "${name}: the running scene's node did not hear its exit")
  endif()
  if(NOT ending STREQUAL "host" AND NOT ending STREQUAL "launch")
    kiln_expect_printed("finalizers-at-exit: ending" "${name}: the game did not end itself")
  endif()
  if(ending MATCHES "-timer$")
    kiln_expect_printed("finalizers-at-exit: the loop came back" "${name}: the script's loop did not come back")
  endif()
  kiln_expect_no_sanitizer_report("${name}: ")

  foreach(item IN LISTS expected)
    string(REPLACE "WRITABLE" "${writable}" item "${item}")
    string(FIND "${item}" "|" bar)
    string(SUBSTRING "${item}" 0 ${bar} call)
    math(EXPR from "${bar} + 1")
    string(SUBSTRING "${item}" ${from} -1 answer)
    string(REGEX MATCHALL "at-exit ${call}: [^\n]*\n" lines "${output}")
    if(NOT lines)
      message(FATAL_ERROR "${name}: the finalizer of \"${call}\" printed nothing:\n${output}")
    endif()
    set(found FALSE)
    foreach(line IN LISTS lines)
      if(line MATCHES "^at-exit ${call}: ${answer}\n$")
        set(found TRUE)
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "${name}: at exit, \"${call}\" did not print \"${answer}\":\n${output}")
    endif()
  endforeach()

  kiln_expect_saved("${name}: " "${writable}" last-save "at exit" "${data}")
endforeach()
