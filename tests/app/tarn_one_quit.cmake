# One quit, however many signals carry it, and only as the launcher allows.
# A game saves "during" as it starts and "at gc" from a finalizer as the
# script state closes at the end (after working SLOW seconds; it prints as
# the finalizer starts and once it has worked). Each row starts it and ends
# it as a player's system does:
#   terminal      in the foreground of an interactive bash on a new
#                 pseudo-terminal, whose window then closes (the shell hangs
#                 up its job, the kernel hangs up the foreground group);
#   tee-*         typed at such a bash as `... 2>&1 | tee log`, then one
#                 Ctrl-C typed (the terminal interrupts tee too) or the
#                 window closed: what the end prints meets a pipe with no
#                 reader;
#   head          `... 2>&1 | head -5` with a game that prints every frame:
#                 head ends by itself and the game plays on until a Ctrl-C;
#   stopped-then-*  a Ctrl-C, then, during the slow end, a Ctrl-Z, then the
#                 shell told to exit twice (it ends its stopped job with
#                 SIGTERM and SIGCONT) or the window closed: nobody insisted;
#   logout        SIGTERM and SIGHUP sent together, as a session manager does;
#   late-*        SIGTERM, then, once the program has done everything but
#                 exit (it stops itself there), the rest of a logout's
#                 signals: they join the quit that has ended;
#   timeout-*     under timeout(1), which signals the game and then its own
#                 process group; its time runs out (SIGALRM) once the game
#                 runs, however long a loaded machine takes to start it;
#   nohup         under nohup: a hang-up changes nothing, SIGTERM ends it;
#   background    a shell's background job, deaf to SIGINT: a Ctrl-C meant
#                 for the script changes nothing, SIGTERM ends it;
#   second-ctrl-c a Ctrl-C, then, while the slow end runs, a second one a
#                 second later: the program ends at once, killed by it, with
#                 the store on disk whole.
# Called by CTest with -DTARN=<program> -DTERMINAL=<terminal_window>
# -DSTOP_AT_EXIT=<library that stops the program at its exit> -DOUT=<folder>.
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
    release_print("one-quit: saving")
    store:setStringForKey("last", "at gc")
    store:flush()
end
-- "running" is made again whenever the test takes it away: frames still run.
-- A chatty game prints every frame and says when it has played 300.
local chatty = os.getenv("CHATTY") == "1"
local frame = 0
director:getScheduler():scheduleScriptFunc(function()
    frame = frame + 1
    if chatty then
        release_print("one-quit: frame " .. frame)
        if frame == 300 then
            io.open(writable .. "played", "w"):close()
        end
    end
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
# The game has stopped itself at its exit.
set(wait_stopped [=[
wait_stopped() {
  while true
  do
    state=$(cut -d' ' -f3 /proc/$1/stat)
    case "$state" in
      T) return ;;
      S|R|D) sleep 0.05 ;;
      *) echo "the game ended before its exit stopped it ($state)" >&2
         exit 97 ;;
    esac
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
# how it runs: "terminal^<line typed>^<step>^..." for a terminal window
# (tests/app/TerminalWindow.cpp; JOB runs the game and writes its end, LOG
# is a log file, PLAYED and STATUS the game's files), or
# "<launcher>^<sh once it runs>": sh starts the game in the background under
# the launcher, waits for it to run, does the rest with the game's process
# as $pid, then writes its end.
set(rows
  "terminal|exit 0|at gc|0|terminal^sh JOB"
  "tee-ctrl-c|exit 0|at gc|0.5|terminal^sh JOB 2>&1 | tee LOG^ctrl-c^until=STATUS"
  "tee-closed|exit 0|at gc|0.5|terminal^sh JOB 2>&1 | tee LOG"
  "head|exit 0|at gc|0|terminal^CHATTY=1 sh JOB 2>&1 | head -5^until=PLAYED,STATUS^ctrl-c^until=STATUS"
  "stopped-then-exit|exit 0|at gc|2|terminal^sh JOB > LOG 2>&1^ctrl-c^sleep=300^ctrl-z^sleep=500^type=exit^sleep=300^type=exit"
  "stopped-then-closed|exit 0|at gc|2|terminal^sh JOB > LOG 2>&1^ctrl-c^sleep=300^ctrl-z^sleep=500"
  "logout|exit 0|at gc|0|env --default-signal=INT,HUP^kill -TERM $pid
kill -HUP $pid"
  "late-hangup|exit 0|at gc|0|env --default-signal=INT,HUP LD_PRELOAD=$PRELOAD^kill -TERM $pid
wait_stopped $pid
kill -HUP $pid
kill -CONT $pid"
  "late-logout|exit 0|at gc|0|env --default-signal=INT,HUP LD_PRELOAD=$PRELOAD^kill -HUP $pid
wait_stopped $pid
kill -TERM $pid
kill -HUP $pid
kill -CONT $pid"
  "nohup|exit 0|at gc|0|nohup env --default-signal=INT^kill -HUP $pid
still_runs $pid
kill -TERM $pid"
  "background|exit 0|at gc|0|^kill -INT $pid
still_runs $pid
kill -TERM $pid"
  "second-ctrl-c|exit 130|during|5|env --default-signal=INT,HUP^kill -INT $pid
sleep 1.2
kill -INT $pid")
foreach(signal HUP INT TERM)
  string(TOLOWER "${signal}" lower)
  list(APPEND rows "timeout-${lower}|exit 0|at gc|0|timeout -s ${signal} --preserve-status 600 env --default-signal=INT,HUP^kill -ALRM $pid")
endforeach()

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
  if(script MATCHES "^terminal\\^")
    # The shell's job ignores the quit signals itself, so as to outlive the
    # terminal and write the game's end; the game starts with them at their
    # default, as the terminal's foreground program, and prints where the
    # typed line sends it (the terminal, which goes while it runs, a pipe).
    file(WRITE "${dir}/job.sh"
         "trap '' INT HUP TERM\nenv --default-signal=HUP,INT,TERM ${run}\necho \"exit $?\" > '${status}'\n")
    string(REPLACE "^" ";" steps "${script}")
    list(POP_FRONT steps)
    list(TRANSFORM steps REPLACE "JOB" "'${dir}/job.sh'")
    list(TRANSFORM steps REPLACE "LOG" "'${dir}/log'")
    list(TRANSFORM steps REPLACE "PLAYED" "${writable}/played")
    list(TRANSFORM steps REPLACE "STATUS" "${status}")
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "XDG_DATA_HOME=${dir}/data" "SLOW=${slow}"
              "${TERMINAL}" "${writable}/running" ${steps}
      RESULT_VARIABLE result OUTPUT_VARIABLE printed ERROR_VARIABLE printed)
  else()
    string(FIND "${script}" "^" caret)
    string(SUBSTRING "${script}" 0 ${caret} launcher)
    math(EXPR from "${caret} + 1")
    string(SUBSTRING "${script}" ${from} -1 actions)
    set(script "${launcher} $RUN &\npid=$!\nwait_running\n${actions}\nwait $pid\necho \"exit $?\" > $STATUS")
    string(REPLACE "$RUN" "${run} > '${dir}/log' 2>&1" script "${script}")
    string(REPLACE "$STATUS" "'${status}'" script "${script}")
    # Preloaded into the game alone (after what the sanitizers preload).
    set(preload "${STOP_AT_EXIT}")
    if(DEFINED ENV{LD_PRELOAD} AND NOT "$ENV{LD_PRELOAD}" STREQUAL "")
      set(preload "$ENV{LD_PRELOAD}:${STOP_AT_EXIT}")
    endif()
    string(REPLACE "$PRELOAD" "'${preload}'" script "${script}")
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "XDG_DATA_HOME=${dir}/data" "SLOW=${slow}" "RUNNING=${writable}/running"
              sh -c "${wait_running}${wait_stopped}${still_runs}${script}"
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
  file(GLOB temporaries "${writable}/.UserDefaults.plist.kiln-*")
  if(temporaries)
    message(FATAL_ERROR "${name}: a flush left its temporary: ${temporaries}")
  endif()
endforeach()
