# An entry script that raises an error, with no "__G__TRACKBACK__" of its own,
# must end `tarn` with a non-zero exit code after printing the error and its
# traceback. Called by CTest with -DTARN=<program> -DOUT=<folder>.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/game/src")
file(WRITE "${OUT}/game/src/main.lua"
  "local function loadLevel(name)\n"
  "    error('level ' .. name .. ' is missing')\n"
  "end\n"
  "loadLevel('forest')\n")
execute_process(
  COMMAND "${TARN}" --frames 3 --fixed-dt 0.016666667 --resource-root "${OUT}/game"
          --writable-path "${OUT}/writable"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(status EQUAL 0)
  message(FATAL_ERROR "tarn exited with 0 after the entry script failed:\n${output}")
endif()
foreach(expected "level forest is missing" "stack traceback:" "loadLevel")
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "tarn's output lacks \"${expected}\":\n${output}")
  endif()
endforeach()
