# Ends `tarn` while its workers are busy: a streamed sound looping, two
# downloads waiting on a server that never answers, a debug-console
# client connected and the texture loader with images of files that cannot be
# loaded, asked for every frame and again by a node's exit handler and by a
# finalizer as the run ends. The program must exit 0 with OpenAL's device closed
# (openal-soft complains at unload otherwise); under the tsan preset no
# worker may still touch what the exit tears down. Called by CTest with -DTARN=<program> -DOUT=<folder>.
include(${CMAKE_CURRENT_LIST_DIR}/RunTarn.cmake)
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/game/src")
file(WRITE "${OUT}/game/src/main.lua" [==[
local socket = require("socket")
local writable = cc.FileUtils:getInstance():getWritablePath()

-- A 16-bit stereo WAV of 1.6 MB: long enough to be streamed, not decoded whole.
local function u16(v) return string.char(v % 256, math.floor(v / 256) % 256) end
local function u32(v) return u16(v % 65536) .. u16(math.floor(v / 65536)) end
local period = {}
for i = 0, 99 do
    local v = math.floor(8000 * math.sin(2 * math.pi * i / 100))
    if v < 0 then v = v + 65536 end
    period[#period + 1] = u16(v) .. u16(v)
end
local samples = string.rep(table.concat(period), 4000)
local wav = writable .. "long.wav"
local file = assert(io.open(wav, "wb"))
file:write("RIFF", u32(36 + #samples), "WAVE", "fmt ", u32(16), u16(1), u16(2), u32(44100),
           u32(44100 * 4), u16(4), u16(16), "data", u32(#samples), samples)
file:close()
local sound = ccexp.AudioEngine:play2d(wav, true)

-- Takes connections and never answers: both downloads stay in flight.
silent = assert(socket.bind("127.0.0.1", 0))
local _, port = silent:getsockname()
local url = "http://127.0.0.1:" .. port .. "/never"
request = cc.HTTPRequest:createWithUrl(function() end, url, cc.kCCHTTPRequestMethodGET)
request:retain()
request:setTimeout(120)
request:start()
xhr = cc.XMLHttpRequest:new()
xhr.timeout = 120
xhr:open("GET", url)
xhr:send()

-- The console serves a socket made here; its client stays connected.
local listening = assert(socket.bind("127.0.0.1", 0))
local _, consolePort = listening:getsockname()
local fd = listening:getfd()
listening:setfd(-1)
assert(cc.Director:getInstance():getConsole():listenOnFileDescriptor(fd))
client = assert(socket.connect("127.0.0.1", consolePort))
client:settimeout(0)
client:send("help\n")

-- A loading screen whose files cannot be loaded: the loader drops each image
-- it fails to decode, also while the run ends and the script state closes.
local textures = cc.Director:getInstance():getTextureCache()
local asked = 0
local function askForImages(count)
    for _ = 1, count do
        asked = asked + 1
        textures:addImageAsync("missing-" .. asked .. ".png", function() end)
    end
end
local scene = cc.Scene:create()
cc.Director:getInstance():runWithScene(scene)
local leaving = cc.Node:create()
leaving:registerScriptHandler(function(event) if event == "exit" then askForImages(4) end end)
scene:addChild(leaving)
loadsAtClose = newproxy(true)
getmetatable(loadsAtClose).__gc = function() askForImages(4) end

local replied, reported = false, false
cc.Director:getInstance():getScheduler():scheduleScriptFunc(function()
    askForImages(3)
    replied = replied or client:receive("*l") ~= nil
    local playing = ccexp.AudioEngine:getState(sound) == 1
    local waiting = request:getState() == cc.kCCHTTPRequestStateInProgress
    if replied and playing and waiting then
        if not reported then
            release_print("clean-exit: all in flight")
            reported = true
        end
    else
        socket.sleep(0.02)  -- real time for the workers between fixed-step frames
    end
end, 0, false)
]==])
kiln_run_tarn("" "${TARN}" --frames 150 --fixed-dt 0.016666667 --resource-root "${OUT}/game"
              --writable-path "${OUT}/writable")
kiln_expect_printed("clean-exit: all in flight" "the workers were never all busy")
foreach(unwanted "alc_cleanup" "ThreadSanitizer")
  string(FIND "${output}" "${unwanted}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "tarn's exit was not clean (\"${unwanted}\"):\n${output}")
  endif()
endforeach()
