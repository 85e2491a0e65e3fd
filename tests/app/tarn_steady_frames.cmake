# A steady scene's frames take no fresh memory: the client runs the particle
# benchmark scene (10 emitters of 1,000 particles) and, where the DejaVu Sans
# font is installed, 100 TrueType labels whose text changes every frame, and
# the scenes' own counts of minor page faults per frame (from frame 60 on)
# must stay near zero (500 to 800 a frame when the heap was trimmed and grown
# again, and the quad buffer re-specified, every frame). The particle run also
# checks that FFmpeg's libraries were not loaded at start-up (they load when a
# movie first opens). Called by CTest with -DTARN=<program> -DOUT=<folder>
# -DSAMPLES=<samples folder> -DLABELS=<labelmark scene folder> [-DFONT=<ttf>].
include(${CMAKE_CURRENT_LIST_DIR}/RunTarn.cmake)
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/particles/src" "${OUT}/particles/res")
file(READ "${SAMPLES}/particlemark/src/main.lua" scene)
file(WRITE "${OUT}/particles/src/main.lua" [==[
local maps = io.open("/proc/self/maps", "r")
local mapped = maps:read("*a")
maps:close()
release_print("steady-frames: ffmpeg " .. (mapped:find("libavcodec", 1, true) and "loaded" or "not loaded"))
]==] "${scene}")
file(COPY_FILE "${SAMPLES}/res/ball.png" "${OUT}/particles/res/spot.png")

# The faults a frame may take on average: a few for what the scenes' own
# timing tables and strings grow by.
set(most 10)

function(run_scene name root frames)
  kiln_run_tarn("the ${name} scene: " "${CMAKE_COMMAND}" -E env LP_NUM_THREADS=0 ${ARGN}
                "${TARN}" --frames ${frames} --fixed-dt 0.016666667 --resource-root "${root}"
                --writable-path "${OUT}/writable")
  string(REGEX MATCH " faults_per_frame=([0-9.]+)" found "${output}")
  if(NOT found)
    message(FATAL_ERROR "the ${name} scene printed no page-fault count:\n${output}")
  endif()
  set(faults "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "\\..*" "" whole "${faults}")
  if(whole GREATER_EQUAL most)
    message(FATAL_ERROR "the ${name} scene's steady frames took ${faults} minor page faults each "
                        "(fewer than ${most} expected):\n${output}")
  endif()
  message(STATUS "${name}: ${faults} minor page faults per frame")
  set(output "${output}" PARENT_SCOPE)
endfunction()

run_scene(particle "${OUT}/particles" 241 EMITTERS=10 PARTICLES=1000 PARTICLE_FRAMES=240)
string(FIND "${output}" "steady-frames: ffmpeg not loaded" at)
if(at EQUAL -1)
  message(FATAL_ERROR "FFmpeg's libraries were loaded before any movie opened:\n${output}")
endif()

if(FONT)
  file(MAKE_DIRECTORY "${OUT}/labels/res")
  file(COPY "${LABELS}/src" DESTINATION "${OUT}/labels")
  file(COPY_FILE "${FONT}" "${OUT}/labels/res/DejaVuSans.ttf")
  run_scene(label "${OUT}/labels" 241 LABELS=100 LABEL_MODE=changing LABEL_FONT=ttf LABEL_FRAMES=240)
else()
  message(STATUS "DejaVu Sans is not installed: the label scene is left out")
endif()
