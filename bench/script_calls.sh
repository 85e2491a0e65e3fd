#!/usr/bin/env bash
# Script-call benchmark: the cost of a call from Lua into the engine against
# the comparable call into LÖVE 11.4 (its JIT off, so both run interpreted
# Lua) and an empty Lua function call in plain lua5.1 (the floor), all in one
# run. Prints ns per call (median of ROUNDS rounds of CALLS calls each) and
# the ratios the goals are stated in. Run by hand from anywhere:
#
#   bench/script_calls.sh
#   CALLS=200000 ROUNDS=3 bench/script_calls.sh
#
# Settings (environment): CALLS (default 1000000), ROUNDS (default 5),
# RUNS (default 3: the three sides run in turn this many times and each
# figure is the median of all their rounds, so that a busy shared machine
# weighs on every side alike), CASES (Lua patterns separated by commas:
# only the cases whose name one of them finds run). Times are processor times of each process.
BENCH_NAME=script_calls
cd "$(dirname "$0")/.."
source bench/lib.sh

export CALLS=${CALLS:-1000000}
export ROUNDS=${ROUNDS:-5}
RUNS=${RUNS:-3}
export BENCH_IMAGE=${BENCH_IMAGE:-$(pwd)/samples/bunnymark/res/bunny.png}

command -v lua5.1 >/dev/null 2>&1 || { echo "script_calls: lua5.1 is needed" >&2; exit 1; }
bench_need love Xvfb
bench_build script_calls_bench
bench_display
bench_love_scene bench/script-calls/love "${BENCH_OUT}/love"
cp bench/script-calls/common.lua "${BENCH_OUT}/"  # the scene requires it from its parent folder
OUT="${BENCH_OUT}/calls.txt"
for run in $(seq 1 "${RUNS}"); do
    echo "script_calls: run ${run} of ${RUNS}: engine, LÖVE, lua5.1..." >&2
    EGL_PLATFORM=surfaceless LP_NUM_THREADS=0 "${BENCH_DIR}/bench/script_calls_bench" \
        bench/script-calls/kiln.lua 2>&1 | grep -o 'calls:.*' >>"${OUT}"
    LIBGL_ALWAYS_SOFTWARE=1 love "${BENCH_OUT}/love" 2>&1 | grep -o 'calls:.*' >>"${OUT}"
    lua5.1 bench/script-calls/floor.lua | grep -o 'calls:.*' >>"${OUT}"
done

# The goals: simple calls within 1.3 x LÖVE, the table result within 2 x,
# a node within 2 x a transform; the others are reported without one.
awk '
    function median(list,    n, a, i, j, t) {
        n = split(list, a, ",")
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    {
        split($5, parts, "="); key = $2 " " $3
        # Not "all[key] = (key in all) ? ...": mawk makes the element before
        # the test, and the list would start with an empty value (a 0).
        if (key in all) all[key] = all[key] "," parts[2]; else all[key] = parts[2]
        if ($2 == "kiln" && !(($3) in seen)) { seen[$3] = 1; order[++n] = $3 }
    }
    END {
        goal["setPosition"] = 1.3; goal["getPositionX"] = 1.3; goal["setRotation"] = 1.3
        goal["isVisible"] = 1.3; goal["getContentSize"] = 2; goal["Node:create"] = 2
        printf "%-26s %10s %10s %8s %6s\n", "call (" ENVIRON["CALLS"] " x, median of all rounds)", "Kiln ns", "LOVE ns", "ratio", "goal"
        for (i = 1; i <= n; i++) {
            c = order[i]; k = median(all["kiln " c])
            l = ("love " c) in all ? median(all["love " c]) : ""
            ratio = (l != "" && l > 0) ? sprintf("%.2f", k / l) : "-"
            g = (c in goal) ? sprintf("<=%.1f", goal[c]) : ""
            printf "%-26s %10.1f %10s %8s %6s\n", c, k, (l == "" ? "-" : sprintf("%.1f", l)), ratio, g
        }
        printf "%-26s %10.1f\n", "lua5.1 empty function", median(all["lua5.1 empty"])
        printf "%-26s %10.1f\n", "lua5.1 table{width,height}", median(all["lua5.1 table{width,height}"])
        # The protected calls against the same calls in lua5.1.
        split("pcall(empty) xpcall(empty) coroutine.resume+yield coroutine.wrap-generator", calls, " ")
        for (i = 1; i in calls; i++) {
            c = calls[i]
            if (!(("kiln " c) in all) || !(("lua5.1 " c) in all)) continue
            printf "%-26s %10.1f  lua5.1 %.1f: %.2f x\n", c, median(all["kiln " c]), median(all["lua5.1 " c]),
                median(all["kiln " c]) / median(all["lua5.1 " c])
        }
        plain = median(all["lua5.1 table{width,height}"])
        if (plain > 0)
            printf "table{width,height} against lua5.1: fresh state %.2f x, after the churn %.2f x\n",
                median(all["kiln table{width,height}-fresh"]) / plain, median(all["kiln table{width,height}"]) / plain
        # Node:create taken apart on its own path; the three parts add up to the
        # whole by construction, each measured on the path a created node takes.
        whole = median(all["kiln split:create"]); node = median(all["kiln split:nodes"])
        pushed = median(all["kiln split:pushed"])
        printf "Node:create %.1f ns = the node in C++ %.1f + the registry (first push, removal at death) %.1f" \
            " + the call from Lua %.1f\n", whole, node, pushed - node, whole - pushed
    }' "${OUT}"
