# One CTest test per gtest suite of a test program.
#
# kiln_add_gtest_suites(<target> [WORKING_DIRECTORY <dir>]
#                       [ENVIRONMENT <var=value>...]
#                       [ENVIRONMENT_MODIFICATION <var=op:value>...])
#
# Each suite runs as one process ("<target>.<Suite>", --gtest_filter=<Suite>.*):
# most of a test process's time is its start (loading the media and GL
# libraries, the llvmpipe context), so a process per case spent most of the
# suite's time starting up. A suite's cases run in one process, in order, and
# a failure still names its case in the output CTest shows. Tests that need a
# process of their own start one themselves (the child halves re-run their
# program with a filter of one case).
#
# Like gtest_discover_tests(... DISCOVERY_MODE PRE_TEST), the suites are
# listed when CTest runs, after the program was built, and again only when the
# program changed.

set(KILN_GTEST_SUITES_WRITER ${CMAKE_CURRENT_LIST_DIR}/KilnGTestSuitesWriter.cmake)

function(kiln_add_gtest_suites target)
  cmake_parse_arguments(A "" "WORKING_DIRECTORY" "ENVIRONMENT;ENVIRONMENT_MODIFICATION" ${ARGN})
  if(NOT A_WORKING_DIRECTORY)
    set(A_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(_base ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(_include ${_base}_suites_include.cmake)
  # The lists reach the writer as single bracket arguments, keeping their
  # separators.
  file(GENERATE OUTPUT ${_include} CONTENT
"include([==[${KILN_GTEST_SUITES_WRITER}]==])
kiln_gtest_suites_include(
  [==[${target}]==]
  [==[$<TARGET_FILE:${target}>]==]
  [==[${A_WORKING_DIRECTORY}]==]
  [==[${_base}_suites.cmake]==]
  [==[${_include}]==]
  [==[${A_ENVIRONMENT}]==]
  [==[${A_ENVIRONMENT_MODIFICATION}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()
