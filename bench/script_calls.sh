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
# KILN_BUILD_DIR (release build folder, default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${KILN_BUILD_DIR:-build-bench}
export CALLS=${CALLS:-1000000}
export ROUNDS=${ROUNDS:-5}
export BENCH_IMAGE=${BENCH_IMAGE:-$(pwd)/samples/bunnymark/res/bunny.png}

for tool in love xvfb-run lua5.1; do
    command -v "${tool}" >/dev/null 2>&1 || { echo "script_calls: ${tool} is needed" >&2; exit 1; }
done

echo "script_calls: building the bench host (Release) in ${BUILD_DIR}..." >&2
cmake -S . -B "${BUILD_DIR}" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKILN_BUILD_BENCH=ON >/dev/null
cmake --build "${BUILD_DIR}" --target script_calls_bench -j 4 >/dev/null

OUT=$(mktemp)
trap 'rm -f "${OUT}"' EXIT
echo "script_calls: engine..." >&2
EGL_PLATFORM=surfaceless LP_NUM_THREADS=0 "${BUILD_DIR}/bench/script_calls_bench" \
    bench/script-calls/kiln.lua 2>&1 | grep -o 'calls:.*' >>"${OUT}"
echo "script_calls: LÖVE..." >&2
LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 640x480x24" love bench/script-calls/love 2>&1 \
    | grep -o 'calls:.*' >>"${OUT}"
echo "script_calls: lua5.1..." >&2
lua5.1 bench/script-calls/floor.lua | grep -o 'calls:.*' >>"${OUT}"

# The goals: simple calls within 1.3 x LÖVE, the table result within 2 x,
# a node within 2 x a transform; the others are reported without one.
awk '
    { split($4, v, "="); ns[$2 " " $3] = v[2]; if ($2 == "kiln") order[++n] = $3 }
    END {
        goal["setPosition"] = 1.3; goal["getPositionX"] = 1.3; goal["setRotation"] = 1.3
        goal["isVisible"] = 1.3; goal["getContentSize"] = 2; goal["Node:create"] = 2
        printf "%-26s %10s %10s %8s %6s\n", "call (" ENVIRON["CALLS"] " x, median of " ENVIRON["ROUNDS"] ")", "Kiln ns", "LOVE ns", "ratio", "goal"
        for (i = 1; i <= n; i++) {
            c = order[i]; k = ns["kiln " c]; l = ns["love " c]
            r = (l > 0) ? sprintf("%.2f", k / l) : "-"
            g = (c in goal) ? sprintf("<=%.1f", goal[c]) : ""
            printf "%-26s %10s %10s %8s %6s\n", c, k, (l == "" ? "-" : l), r, g
        }
        printf "%-26s %10s\n", "lua5.1 empty function", ns["lua5.1 empty"]
    }' "${OUT}"
