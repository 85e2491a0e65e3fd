# What the scripts that run tarn share. Include it, then:
#
#   kiln_run_tarn("<what is being run, for the failure's message>" <command line...>)
#
# runs the command line (tarn itself, or `cmake -E env ... tarn`; a TIMEOUT at
# its end is passed on), fails the test with everything printed unless it
# exits with 0, and sets `output` in the caller to what it printed.
function(kiln_run_tarn what)
  execute_process(
    COMMAND ${ARGN}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE printed
    ERROR_VARIABLE printed)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what}tarn ended with \"${status}\":\n${printed}")
  endif()
  set(output "${printed}" PARENT_SCOPE)
endfunction()

# Fails the test, saying `why`, unless `text` is in what tarn printed.
function(kiln_expect_printed text why)
  string(FIND "${output}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${why}:\n${output}")
  endif()
endfunction()
