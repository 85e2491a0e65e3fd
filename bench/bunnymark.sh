#!/usr/bin/env bash
# Bunnymark: the client's bunnymark scene (samples/bunnymark) against the same
# scene in LÖVE 11.4 (bench/love-bunnymark), at several bunny counts, both on
# Mesa's software GL. Prints a table. Run by hand:
#
#   bench/bunnymark.sh                 # 1000, 10000 and 50000 bunnies
#   COUNTS="500 2000" bench/bunnymark.sh
#
# Two measures per engine and count:
#   wall/frame  (time of a long run - time of a short run) / (frames between):
#               start-up and shutdown cancel out, and every frame's GL work is
#               counted even when the driver defers it (a pbuffer swap does not
#               flush, so headless frames pile up and rasterise in bursts).
#   in-script   median frame time and median time in the Lua update, printed by
#               the scenes themselves (os.clock). The frame median of a
#               headless run misses the deferred GL work; see wall/frame.
#
# Settings (environment):
#   COUNTS          bunny counts to run (default "1000 10000 50000")
#   BUNNY_FRAMES    frames of the long run (default 120); the short run has a
#                   third of them
#   BUNNY_WARMUP    frames the scenes leave out of their own timings (default 10)
#   KILN_BUILD_DIR  release build folder for tarn (default build-bench)
#   LP_NUM_THREADS  Mesa llvmpipe rasteriser threads (default 0: the GL work
#                   runs on the calling thread, so the scenes' processor times
#                   are the time the work took)
#
# LÖVE is not a dependency of the project: when `love` is missing this script
# installs Debian's love package with apt-get (root or sudo needed).
set -euo pipefail
cd "$(dirname "$0")/.."

COUNTS=${COUNTS:-"1000 10000 50000"}
LONG=${BUNNY_FRAMES:-120}
SHORT=$((LONG / 3))
export BUNNY_WARMUP=${BUNNY_WARMUP:-10}
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
BUILD_DIR=${KILN_BUILD_DIR:-build-bench}
OUT_DIR=$(mktemp -d)
trap 'rm -rf "${OUT_DIR}"' EXIT

if ((SHORT <= BUNNY_WARMUP + 1)); then
    echo "bunnymark: BUNNY_FRAMES must be more than 3 x (BUNNY_WARMUP + 1)" >&2
    exit 2
fi

need_packages=()
command -v love >/dev/null 2>&1 || need_packages+=(love)
command -v xvfb-run >/dev/null 2>&1 || need_packages+=(xvfb xauth)
if ((${#need_packages[@]})); then
    echo "bunnymark: the comparison needs ${need_packages[*]} (LÖVE 11.4 and a virtual X server);" \
         "installing with apt-get (only for this benchmark)..." >&2
    sudo_cmd=()
    if [[ $(id -u) -ne 0 ]]; then
        command -v sudo >/dev/null 2>&1 || { echo "bunnymark: run as root or install: ${need_packages[*]}" >&2; exit 1; }
        sudo_cmd=(sudo)
    fi
    "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${need_packages[@]}"
fi

echo "bunnymark: building tarn (Release) in ${BUILD_DIR}..." >&2
cmake -S . -B "${BUILD_DIR}" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKILN_BUILD_BENCH=ON >/dev/null
cmake --build "${BUILD_DIR}" --target tarn_client -j "$(nproc)" >/dev/null
TARN="${BUILD_DIR}/app/tarn"

# Pulls "name=value" out of a result line.
field() {
    sed -n "s/.*bunnymark:.* $1=\([0-9.]*\).*/\1/p" <<<"$2" | tail -n 1
}

now_ns() {
    date +%s%N
}

# run_<engine> COUNT FRAMES: prints the scene's result line. The client saves
# its last frame, which makes the driver finish every frame drawn.
run_kiln() {
    EGL_PLATFORM=surfaceless BUNNIES="$1" BUNNY_FRAMES="$2" "${TARN}" --resource-root samples/bunnymark \
        --frames $(($2 + 1)) --fixed-dt 0.016666 --screenshot "${OUT_DIR}/kiln.png" \
        --writable-path "${OUT_DIR}/writable" 2>&1 | grep "bunnymark:" || true
}

run_love() {
    BUNNIES="$1" BUNNY_FRAMES="$2" LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x800x24" \
        love bench/love-bunnymark 2>&1 | grep "bunnymark:" || true
}

# measure ENGINE COUNT: sets RESULT (the long run's line) and PER_FRAME (ms).
measure() {
    local start short_ns long_ns
    start=$(now_ns)
    "run_$1" "$2" "${SHORT}" >/dev/null
    short_ns=$(($(now_ns) - start))
    start=$(now_ns)
    RESULT=$("run_$1" "$2" "${LONG}")
    long_ns=$(($(now_ns) - start))
    PER_FRAME=$(awk -v a="${long_ns}" -v b="${short_ns}" -v n=$((LONG - SHORT)) \
        'BEGIN { printf "%.2f", (a - b) / n / 1e6 }')
    if [[ -z "${RESULT}" ]]; then
        echo "bunnymark: $1 printed no result for $2 bunnies" >&2
        PER_FRAME="-"
    fi
}

format='%8s | %10s %10s %10s %8s | %10s %10s %10s %8s | %9s'
rows=()
declare -A rss
for n in ${COUNTS}; do
    echo "bunnymark: ${n} bunnies..." >&2
    measure kiln "${n}"
    kiln="${RESULT}"; kw="${PER_FRAME}"
    measure love "${n}"
    love="${RESULT}"; lw="${PER_FRAME}"
    ratio=$(awk -v a="${kw}" -v b="${lw}" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2f", a / b; else print "-" }')
    rss[kiln,${n}]=$(field rss_mb "${kiln}")
    rss[love,${n}]=$(field rss_mb "${love}")
    rows+=("$(printf "${format}" "${n}" "${kw}" "$(field median_frame_ms "${kiln}")" \
        "$(field median_lua_ms "${kiln}")" "${rss[kiln,${n}]}" "${lw}" "$(field median_frame_ms "${love}")" \
        "$(field median_lua_ms "${love}")" "${rss[love,${n}]}" "${ratio}")")
done

echo
echo "Bunnymark on Mesa llvmpipe (LP_NUM_THREADS=${LP_NUM_THREADS}), ms per frame;" \
     "wall = differential wall time (${SHORT} vs ${LONG} frames), med = the scene's own medians."
printf "${format}\n" "" "Kiln" "" "" "" "LOVE 11.4" "" "" "" "Kiln/LOVE"
printf "${format}\n" "bunnies" "wall" "frame med" "Lua med" "RSS MB" "wall" "frame med" "Lua med" "RSS MB" "wall"
for row in "${rows[@]}"; do
    echo "${row}"
done
# Memory per sprite: the growth of the resident memory between the smallest
# and the largest count, per added bunny.
set -- ${COUNTS}
first=$1
last=${!#}
if [[ "${first}" != "${last}" ]]; then
    for engine in kiln love; do
        awk -v a="${rss[${engine},${first}]}" -v b="${rss[${engine},${last}]}" -v n=$((last - first)) -v e="${engine}" \
            'BEGIN { if (a != "" && b != "") printf "%s: %.0f bytes of resident memory per added bunny (%d to %d)\n", e, (b - a) * 1048576 / n, '"${first}"', '"${last}"' }'
    done
fi
