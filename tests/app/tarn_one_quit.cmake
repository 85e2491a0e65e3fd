# One quit, however many signals carry it, and only as the launcher allows.
# A game saves "during" as it starts and "at gc" from a finalizer as the
# script state closes at the end (after working SLOW seconds). Each row
# starts it and ends it as a player's system does:
#   terminal      in the foreground of an interactive bash on a new
#                 pseudo-terminal, whose window then closes (the shell hangs
#                 up its job, the kernel hangs up the foreground group);
#   logout        SIGTERM and SIGHUP sent together, as a session manager does;
#   timeout-*     under timeout(1), which signals the game and then its own
#                 process group;
#   nohup         under nohup: a hang-up changes nothing, SIGTERM ends it;
#   background    a shell's background job, deaf to SIGINT: a Ctrl-C meant
#                 for the script changes nothing, SIGTERM ends it;
#   second-ctrl-c a Ctrl-C, then, while the slow end runs, a second one a
#                 second later: the program ends at once, killed by it, with
#                 the store on disk whole.
# Called by CTest with -DTARN=<program> -DTERMINAL=<terminal_window>
# -DOUT=<folder>.
include(${CMAKE_CURRENT_LIST_DIR}/RunTarn.cmake)
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/game/src")
file(WRITE "${OUT}/game/src/main.lua" [==[
local SLOW = tonumber(os.getenv("SLOW") or "0")
local director = cc.Director:getInstance()
director:runWithScene(cc.Scene:create())
local store = cc.UserDefault:getInstance()
store:setStringForKey("last", "during")
store:flush()
local writable = cc.FileUtils:getInstance():getWritablePath()
FINAL = newproxy(true)
getmetatable(FINAL).__gc = function()
    release_print("one-quit: finalizer")
    local start = os.clock()
    while os.clock() - start < SLOW do end
    store:setStringForKey("last", "at gc")
    store:flush()
end
-- "running" is made again whenever the test takes it away: frames still run.
local frame = 0
director:getScheduler():scheduleScriptFunc(function()
    frame = frame + 1
    if frame >= 3 then
        local probe = io.open(writable .. "running")
        if probe then
            probe:close()
        else
            local made = io.open(writable .. "running", "w")
            made:close()
        end
    end
end, 0, false)
]==])

# What each row runs in sh: RUN is the game's command line, RUNNING its file
# that says it runs, STATUS where the game's end is written ("exit N", N >
# 128 for a signal). No semicolons: they would split the script into
# arguments.
set(wait_running [=[
wait_running() {
  tries=0
  until [ -e "$RUNNING" ]
  do
    tries=$((tries + 1))
    if [ $tries -gt 600 ]
    then
      echo "the game did not run" >&2
      exit 99
    fi
    sleep 0.1
  done
}
]=])
# The game runs on after a signal it ignores: a second, then its file comes
# again.
set(still_runs [=[
still_runs() {
  sleep 1
  rm -f "$RUNNING"
  wait_running
  kill -0 $1 || exit 98
}
]=])

# Each row: its name, what the game's end must be, the last save, SLOW, and
# the script.
set(rows
  "terminal|exit 0|at gc|0|terminal"
  "logout|exit 0|at gc|0|env --default-signal=INT,HUP $RUN &
pid=$!
wait_running
kill -TERM $pid
kill -HUP $pid
wait $pid
echo \"exit $?\" > $STATUS"
  "timeout-hup|exit 0|at gc|0|timeout -s HUP --preserve-status 3 env --default-signal=INT,HUP $RUN
echo \"exit $?\" > $STATUS"
  "timeout-int|exit 0|at gc|0|timeout -s INT --preserve-status 3 env --default-signal=INT,HUP $RUN
echo \"exit $?\" > $STATUS"
  "timeout-term|exit 0|at gc|0|timeout -s TERM --preserve-status 3 env --default-signal=INT,HUP $RUN
echo \"exit $?\" > $STATUS"
  "nohup|exit 0|at gc|0|nohup env --default-signal=INT $RUN &
pid=$!
wait_running
kill -HUP $pid
still_runs $pid
kill -TERM $pid
wait $pid
echo \"exit $?\" > $STATUS"
  "background|exit 0|at gc|0|$RUN &
pid=$!
wait_running
kill -INT $pid
still_runs $pid
kill -TERM $pid
wait $pid
echo \"exit $?\" > $STATUS"
  "second-ctrl-c|exit 130|during|5|env --default-signal=INT,HUP $RUN &
pid=$!
wait_running
kill -INT $pid
sleep 1.2
kill -INT $pid
wait $pid
echo \"exit $?\" > $STATUS")

foreach(row IN LISTS rows)
  string(FIND "${row}" "|" bar)
  string(SUBSTRING "${row}" 0 ${bar} name)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${row}" ${from} -1 rest)
  foreach(field want_status want_last slow)
    string(FIND "${rest}" "|" bar)
    string(SUBSTRING "${rest}" 0 ${bar} ${field})
    math(EXPR from "${bar} + 1")
    string(SUBSTRING "${rest}" ${from} -1 rest)
  endforeach()
  set(script "${rest}")
  kiln_row_wanted("${name}")
  if(NOT run_row)
    continue()
  endif()
  set(dir "${OUT}/${name}")
  set(writable "${dir}/writable")
  set(status "${dir}/status")
  file(MAKE_DIRECTORY "${dir}/data")
  set(run "'${TARN}' --headless --fixed-dt 0.016666667 --resource-root '${OUT}/game' --writable-path '${writable}' --entry src/main.lua")
  if(script STREQUAL "terminal")
    # The shell's job ignores the hang-ups itself, so as to outlive the
    # terminal and write the game's end; the game starts with them at their
    # default, as the terminal's foreground program, and prints to the
    # terminal, which goes while it runs.
    file(WRITE "${dir}/job.sh" "trap '' HUP\nenv --default-signal=HUP,INT ${run}\necho \"exit $?\" > '${status}'\n")
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "XDG_DATA_HOME=${dir}/data" "SLOW=${slow}"
              "${TERMINAL}" "${writable}/running" "sh '${dir}/job.sh'"
      RESULT_VARIABLE result OUTPUT_VARIABLE printed ERROR_VARIABLE printed)
  else()
    string(REPLACE "$RUN" "${run} > '${dir}/log' 2>&1" script "${script}")
    string(REPLACE "$STATUS" "'${status}'" script "${script}")
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "XDG_DATA_HOME=${dir}/data" "SLOW=${slow}" "RUNNING=${writable}/running"
              sh -c "${wait_running}${still_runs}${script}"
      RESULT_VARIABLE result OUTPUT_VARIABLE printed ERROR_VARIABLE printed)
  endif()
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${name}: the run could not be carried out (${result}):\n${printed}")
  endif()
  # The game's end is written by its parent, which may outlive the terminal.
  set(tries 0)
  while(NOT EXISTS "${status}" AND tries LESS 600)
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
    math(EXPR tries "${tries} + 1")
  endwhile()
  set(log "")
  if(EXISTS "${dir}/log")
    file(READ "${dir}/log" log)
  endif()
  set(output "${log}")
  if(NOT EXISTS "${status}")
    message(FATAL_ERROR "${name}: the game did not end:\n${log}")
  endif()
  file(STRINGS "${status}" ended)
  if(NOT ended STREQUAL want_status)
    message(FATAL_ERROR "${name}: the game's end was \"${ended}\", not \"${want_status}\":\n${log}")
  endif()
  kiln_expect_no_sanitizer_report("${name}: ")
  # The store is whole, holds the last save, and sits in the writable folder.
  kiln_expect_saved("${name}: " "${writable}" last "${want_last}" "${dir}/data")
  file(READ "${writable}/UserDefaults.plist" store)
  if(NOT store MATCHES "</plist>\n$")
    message(FATAL_ERROR "${name}: the store on disk is not whole:\n${store}")
  endif()
  file(GLOB temporaries "${writable}/UserDefaults.plist.tmp-*")
  if(temporaries)
    message(FATAL_ERROR "${name}: a flush left its temporary: ${temporaries}")
  endif()
endforeach()
