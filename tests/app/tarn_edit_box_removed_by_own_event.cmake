# An edit box whose own script handler removes it, in the client: it starts
# editing, then EVENT names the event whose handler removes the box ("began"
# or "ended") and ENDING how its editing ends (the scene is replaced, or
# another box opens its keyboard). Each case must exit 0, run on after the
# removal and report every event once: a box asking its field to end again
# while being removed reported "ended" about 200 times, or aborted on a
# corrupted heap. Called by CTest with -DTARN=<program> -DOUT=<folder>.
include(${CMAKE_CURRENT_LIST_DIR}/RunTarn.cmake)
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/game/src")
file(WRITE "${OUT}/game/src/main.lua" [==[
local removeOn = os.getenv("EVENT")
local ending = os.getenv("ENDING")
local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
local function newBox(y)
    local box = ccui.EditBox:create({ width = 200, height = 40 }, ccui.Scale9Sprite:create())
    box:setPosition(300, y)
    scene:addChild(box)
    return box
end
local box = newBox(300)
local heard = { began = 0, ended = 0 }
box:registerScriptEditBoxHandler(function(name)
    heard[name] = (heard[name] or 0) + 1
    if name == removeOn then
        box:removeFromParent()
    end
end)
local frame = 0
director:getScheduler():scheduleScriptFunc(function()
    frame = frame + 1
    if frame == 2 then
        box:touchDownAction(box, 2)
    elseif frame == 4 then
        if ending == "next" then
            local other = newBox(200)
            other:touchDownAction(other, 2)
        else
            director:replaceScene(cc.Scene:create())
        end
    elseif frame == 8 then
        release_print(string.format("heard began=%d ended=%d", heard.began, heard.ended))
        release_print("still running")
    end
end, 0, false)
]==])
# EVENT ENDING and what the handler must have heard.
set(cases
  "ended|scene|heard began=1 ended=1"
  "ended|next|heard began=1 ended=1"
  "began|scene|heard began=1 ended=1")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 event)
  list(GET parts 1 ending)
  list(GET parts 2 expected)
  kiln_run_tarn("removed on ${event}, editing ended by ${ending}: "
                ${CMAKE_COMMAND} -E env EVENT=${event} ENDING=${ending}
                "${TARN}" --headless --frames 12 --fixed-dt 0.016666667 --resource-root "${OUT}/game"
                --writable-path "${OUT}/writable")
  foreach(wanted "${expected}" "still running")
    string(FIND "${output}" "${wanted}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "removed on ${event}, editing ended by ${ending}: no \"${wanted}\":\n${output}")
    endif()
  endforeach()
endforeach()
