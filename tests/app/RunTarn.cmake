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

# Fails the test, saying `what` first, when a sanitizer reported in what
# tarn printed.
function(kiln_expect_no_sanitizer_report what)
  foreach(unwanted "Sanitizer" "runtime error")
    string(FIND "${output}" "${unwanted}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${what}a sanitizer reported:\n${output}")
    endif()
  endforeach()
endfunction()

# Fails the test, saying `what` first, unless the user defaults in `writable`
# hold `value` for `key` and nothing was written under `data` (the folder
# XDG_DATA_HOME named): a game's saves stay in its writable folder.
function(kiln_expect_saved what writable key value data)
  set(saved "${writable}/UserDefaults.plist")
  if(NOT EXISTS "${saved}")
    message(FATAL_ERROR "${what}no user defaults in the writable folder:\n${output}")
  endif()
  file(READ "${saved}" text)
  if(NOT text MATCHES "${key}</key>[ \t\r\n]*<string>${value}</string>")
    message(FATAL_ERROR "${what}the writable folder's user defaults miss the save of ${key}:\n${text}")
  endif()
  file(GLOB_RECURSE stray "${data}/*")
  if(stray)
    message(FATAL_ERROR "${what}the game wrote into the user's data folder: ${stray}")
  endif()
endfunction()

# Sets `run_row` in the caller to TRUE unless -DROWS=name;name was given to
# run only some rows of a table and `name` is not among them.
function(kiln_row_wanted name)
  set(run_row TRUE PARENT_SCOPE)
  if(ROWS)
    list(FIND ROWS "${name}" at)
    if(at EQUAL -1)
      set(run_row FALSE PARENT_SCOPE)
    endif()
  endif()
endfunction()
