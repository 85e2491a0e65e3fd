#!/usr/bin/env bash
# Bunnymark: the client's bunnymark scene (samples/bunnymark) against the same
# scene in LÖVE 11.4 (bench/love-bunnymark), at several bunny counts, both on
# Mesa's software GL. Prints a table of median frame times and of the time
# spent in Lua per frame. Run by hand:
#
#   bench/bunnymark.sh                 # 1000, 10000 and 50000 bunnies
#   COUNTS="500 2000" bench/bunnymark.sh
#
# Settings (environment):
#   COUNTS          bunny counts to run (default "1000 10000 50000")
#   BUNNY_FRAMES    frames per run, timings taken after the warm-up (default 200)
#   BUNNY_WARMUP    frames left out at the start (default 20)
#   KILN_BUILD_DIR  release build folder for tarn (default build-bench)
#   LP_NUM_THREADS  Mesa llvmpipe rasteriser threads (default 0: the GL work
#                   runs on the calling thread, so processor time = frame time)
#
# LÖVE is not a dependency of the project: when `love` is missing this script
# installs Debian's love package with apt-get (root or sudo needed).
set -euo pipefail
cd "$(dirname "$0")/.."

COUNTS=${COUNTS:-"1000 10000 50000"}
export BUNNY_FRAMES=${BUNNY_FRAMES:-200}
export BUNNY_WARMUP=${BUNNY_WARMUP:-20}
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
BUILD_DIR=${KILN_BUILD_DIR:-build-bench}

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
cmake -S . -B "${BUILD_DIR}" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKILN_BUILD_BENCH=OFF >/dev/null
cmake --build "${BUILD_DIR}" --target tarn -j "$(nproc)" >/dev/null
TARN="${BUILD_DIR}/app/tarn"

# Pulls "name=value" out of the result line.
field() {
    sed -n "s/.*bunnymark:.* $1=\([0-9.]*\).*/\1/p" <<<"$2" | tail -n 1
}

now_ms() {
    echo $(( $(date +%s%N) / 1000000 ))
}

run_kiln() {
    EGL_PLATFORM=surfaceless BUNNIES="$1" "${TARN}" --resource-root samples/bunnymark \
        --frames $((BUNNY_FRAMES + 1)) --fixed-dt 0.016666 2>&1 | grep "bunnymark:" || true
}

run_love() {
    BUNNIES="$1" LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x800x24" \
        love bench/love-bunnymark 2>&1 | grep "bunnymark:" || true
}

rows=()
for n in ${COUNTS}; do
    echo "bunnymark: ${n} bunnies..." >&2
    start=$(now_ms)
    kiln=$(run_kiln "${n}")
    kiln_wall=$(( $(now_ms) - start ))
    start=$(now_ms)
    love=$(run_love "${n}")
    love_wall=$(( $(now_ms) - start ))
    if [[ -z "${kiln}" ]]; then
        echo "bunnymark: the client printed no result for ${n} bunnies" >&2
    fi
    if [[ -z "${love}" ]]; then
        echo "bunnymark: LÖVE printed no result for ${n} bunnies" >&2
    fi
    kf=$(field median_frame_ms "${kiln}"); kl=$(field median_lua_ms "${kiln}")
    lf=$(field median_frame_ms "${love}"); ll=$(field median_lua_ms "${love}")
    ratio="-"
    if [[ -n "${kf}" && -n "${lf}" ]]; then
        ratio=$(awk -v a="${kf}" -v b="${lf}" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
    fi
    rows+=("$(printf '%8s | %10s | %10s | %9s | %10s | %10s | %9s | %11s' "${n}" "${kf:--}" "${kl:--}" \
        "${kiln_wall}" "${lf:--}" "${ll:--}" "${love_wall}" "${ratio}")")
done

echo
echo "Bunnymark: median per frame over ${BUNNY_FRAMES} frames (after ${BUNNY_WARMUP} warm-up), Mesa llvmpipe," \
     "LP_NUM_THREADS=${LP_NUM_THREADS}; run = wall time of the whole run with start-up"
printf '%8s | %10s | %10s | %9s | %10s | %10s | %9s | %11s\n' "bunnies" "Kiln frame" "Kiln Lua" "Kiln run" \
    "LOVE frame" "LOVE Lua" "LOVE run" "Kiln/LOVE"
printf '%8s | %10s | %10s | %9s | %10s | %10s | %9s | %11s\n' "" "ms" "ms" "ms" "ms" "ms" "ms" "frame"
for row in "${rows[@]}"; do
    echo "${row}"
done
