# Runs `tarn` for a few frames into a fresh folder and checks that it wrote a
# PNG of the last frame. Called by CTest with -DTARN=<program> -DOUT=<folder>.
include(${CMAKE_CURRENT_LIST_DIR}/RunTarn.cmake)
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
kiln_run_tarn("" "${TARN}" --frames 5 --fixed-dt 0.016666667 --screenshot "${OUT}/out.png"
              --writable-path "${OUT}/writable")
if(NOT EXISTS "${OUT}/out.png")
  message(FATAL_ERROR "tarn wrote no screenshot:\n${output}")
endif()
file(READ "${OUT}/out.png" signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "${OUT}/out.png is not a PNG (starts with ${signature})")
endif()
