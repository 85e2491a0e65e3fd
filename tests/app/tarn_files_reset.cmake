# A game resets its file lookups (cc.FileUtils:destroyInstance()) and its
# saves (cc.UserDefault:destroyInstance()), then looks a file up, requires a
# module and saves. The lookups made after the reset keep the folders the
# launch chose: the game's files are found in its resource root (not in the
# working folder) and the save lands in its writable folder (not in the
# user's data folder), while a search path the script added is forgotten.
# Called by CTest with -DTARN=<program> -DOUT=<folder>.
include(${CMAKE_CURRENT_LIST_DIR}/RunTarn.cmake)
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/game/src" "${OUT}/game/extra" "${OUT}/data" "${OUT}/elsewhere")
file(WRITE "${OUT}/game/extra/added.txt" "added")
file(WRITE "${OUT}/game/src/later.lua" "return 'the later module'\n")
file(WRITE "${OUT}/game/src/main.lua" [==[
cc.Director:getInstance():runWithScene(cc.Scene:create())
local function report(when)
    local files = cc.FileUtils:getInstance()
    release_print("files " .. when .. " writable: " .. files:getWritablePath())
    release_print("files " .. when .. " lookup: " .. files:fullPathForFilename("src/later.lua"))
    release_print("files " .. when .. " added: " .. files:fullPathForFilename("added.txt"))
end
cc.FileUtils:getInstance():addSearchPath("extra")
report("before")
cc.FileUtils:destroyInstance()
cc.UserDefault:destroyInstance()
report("after")
local ok, later = pcall(require, "src.later")
release_print("files after require: " .. tostring(ok) .. " " .. tostring(later))
local store = cc.UserDefault:getInstance()
store:setStringForKey("level", "7")
store:flush()
]==])
kiln_run_tarn("" ${CMAKE_COMMAND} -E chdir "${OUT}/elsewhere" ${CMAKE_COMMAND} -E env "XDG_DATA_HOME=${OUT}/data"
              "${TARN}" --frames 5 --fixed-dt 0.016666667 --resource-root "${OUT}/game"
              --writable-path "${OUT}/writable")
foreach(when before after)
  kiln_expect_printed("files ${when} writable: ${OUT}/writable/\n" "${when} the reset, the writable folder is not the launch's")
  kiln_expect_printed("files ${when} lookup: ${OUT}/game/src/later.lua\n" "${when} the reset, the game's file is not found")
endforeach()
kiln_expect_printed("files before added: ${OUT}/game/extra/added.txt\n" "the added search path is not searched")
kiln_expect_printed("files after added: added.txt\n" "the reset kept the search path the script added")
kiln_expect_printed("files after require: true the later module\n" "the game's module is not found after the reset")

kiln_expect_saved("" "${OUT}/writable" level 7 "${OUT}/data")
