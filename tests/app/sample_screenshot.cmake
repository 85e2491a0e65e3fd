# Runs the sample game headless for a few frames and checks that its script
# ran to the end and that the saved last frame shows a scene rather than a
# flat colour. Called by CTest with -DTARN=<program> -DCHECK=<screenshot_check>
# -DSAMPLES=<samples folder> -DOUT=<folder>.
include(${CMAKE_CURRENT_LIST_DIR}/RunTarn.cmake)
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
kiln_run_tarn("" "${TARN}" --resource-root "${SAMPLES}" --frames 10 --fixed-dt 0.016666
              --screenshot "${OUT}/sample.png" --writable-path "${OUT}/writable")
# The script prints this line only after it has built the whole scene.
if(NOT output MATCHES "sample: [0-9]+ stars, [0-9]+ balls, [0-9]+ rabbits")
  message(FATAL_ERROR "the sample script did not finish setting up:\n${output}")
endif()
if(output MATCHES "LUA ERROR")
  message(FATAL_ERROR "the sample script reported an error:\n${output}")
endif()
if(NOT EXISTS "${OUT}/sample.png")
  message(FATAL_ERROR "tarn wrote no screenshot:\n${output}")
endif()
execute_process(
  COMMAND "${CHECK}" "${OUT}/sample.png"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE check_output
  ERROR_VARIABLE check_output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the screenshot does not show a scene:\n${check_output}")
endif()
message(STATUS "${check_output}")
