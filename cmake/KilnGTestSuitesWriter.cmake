# Read by CTest (see KilnGTestSuites.cmake): lists a gtest program's suites and
# adds one test for each.

function(_kiln_gtest_suites_write target exe workdir out env envmod)
  execute_process(COMMAND "${exe}" --gtest_list_tests
    WORKING_DIRECTORY "${workdir}" TIMEOUT 60
    OUTPUT_VARIABLE _listing ERROR_VARIABLE _errors RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    # Reported as a failing test (the listing again), not by stopping CTest.
    message(WARNING "${exe} --gtest_list_tests failed (${_result}):\n${_listing}${_errors}")
    file(WRITE "${out}" "add_test([==[${target}.list]==] [==[${exe}]==] --gtest_list_tests)\n")
    return()
  endif()

  set(_props "WORKING_DIRECTORY [==[${workdir}]==]")
  if(env)
    string(APPEND _props " ENVIRONMENT [==[${env}]==]")
  endif()
  if(envmod)
    string(APPEND _props " ENVIRONMENT_MODIFICATION [==[${envmod}]==]")
  endif()
  string(REPLACE "\n" ";" _lines "${_listing}")
  set(_script "")
  foreach(_line IN LISTS _lines)
    # A suite line: "Suite." or "Prefix/Suite." (parameterised), maybe with a
    # "# TypeParam = ..." comment; case lines are indented.
    if(_line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( |$)")
      set(_suite ${CMAKE_MATCH_1})
      set(_name "${target}.${_suite}")
      string(APPEND _script
        "add_test([==[${_name}]==] [==[${exe}]==] [==[--gtest_filter=${_suite}.*]==] --gtest_also_run_disabled_tests)\n"
        "set_tests_properties([==[${_name}]==] PROPERTIES ${_props})\n")
    endif()
  endforeach()
  file(WRITE "${out}" "${_script}")
endfunction()

function(kiln_gtest_suites_include target exe workdir out include env envmod)
  if(NOT EXISTS "${exe}")
    add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
    return()
  endif()
  if(NOT EXISTS "${out}" OR "${exe}" IS_NEWER_THAN "${out}" OR "${include}" IS_NEWER_THAN "${out}")
    _kiln_gtest_suites_write("${target}" "${exe}" "${workdir}" "${out}" "${env}" "${envmod}")
  endif()
  include("${out}")
endfunction()
