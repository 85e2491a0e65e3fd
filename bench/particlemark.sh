#!/usr/bin/env bash
# Particlemark: the client's particle scene (samples/particlemark) against the
# same emitters in LÖVE 11.4's ParticleSystem (bench/love-particlemark), both
# on Mesa's software GL, measured like the bunnymark (bench/bunnymark.sh):
# differential wall time of a long and a short run, and the scenes' own
# median frame times. Run by hand:
#
#   bench/particlemark.sh                        # 10 x 1,000 and 1 x 50,000
#   CASES="10x1000 1x50000 4x10000" bench/particlemark.sh
#
# Settings (environment): CASES (emitters x particles), REPEATS (measures of
# each engine per case, alternating, medians reported; default 3),
# PARTICLE_FRAMES (frames of the long run, default 120; the short run has a
# third),
# PARTICLE_WARMUP (default 10), KILN_BUILD_DIR (default build-bench),
# LP_NUM_THREADS (default 0: GL work on the calling thread).
set -euo pipefail
cd "$(dirname "$0")/.."

CASES=${CASES:-"10x1000 1x50000"}
REPEATS=${REPEATS:-3}
LONG=${PARTICLE_FRAMES:-120}
SHORT=$((LONG / 3))
export PARTICLE_WARMUP=${PARTICLE_WARMUP:-10}
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
BUILD_DIR=${KILN_BUILD_DIR:-build-bench}
OUT_DIR=$(mktemp -d)
trap 'rm -rf "${OUT_DIR}"' EXIT

for tool in love xvfb-run python3; do
    command -v "${tool}" >/dev/null 2>&1 || { echo "particlemark: ${tool} is needed" >&2; exit 1; }
done

echo "particlemark: building tarn (Release) in ${BUILD_DIR}..." >&2
cmake -S . -B "${BUILD_DIR}" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKILN_BUILD_BENCH=OFF >/dev/null
cmake --build "${BUILD_DIR}" --target tarn -j "$(nproc)" >/dev/null
TARN="${BUILD_DIR}/app/tarn"

# Both scenes draw the same 32 x 32 soft spot, written here.
mkdir -p "${OUT_DIR}/kiln/res" "${OUT_DIR}/kiln/src" "${OUT_DIR}/love"
python3 - "${OUT_DIR}/kiln/res/spot.png" <<'PY'
import math, struct, sys, zlib
rows = b""
for y in range(32):
    rows += b"\0" + b"".join(bytes([255, 255, 255, max(0, min(255, round(255 - 17 * math.hypot(x - 15, y - 15))))])
                             for x in range(32))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 32, 32, 8, 6, 0, 0, 0)) + \
      chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY
cp samples/particlemark/src/main.lua "${OUT_DIR}/kiln/src/"
cp bench/love-particlemark/*.lua "${OUT_DIR}/love/"
cp "${OUT_DIR}/kiln/res/spot.png" "${OUT_DIR}/love/"

field() {
    sed -n "s/.*particlemark:.* $1=\([0-9.]*\).*/\1/p" <<<"$2" | tail -n 1
}

now_ns() {
    date +%s%N
}

# run_<engine> EMITTERS PARTICLES FRAMES: prints the scene's result line.
run_kiln() {
    EGL_PLATFORM=surfaceless EMITTERS="$1" PARTICLES="$2" PARTICLE_FRAMES="$3" "${TARN}" \
        --resource-root "${OUT_DIR}/kiln" --frames $(($3 + 1)) --fixed-dt 0.016666 \
        --screenshot "${OUT_DIR}/kiln.png" --writable-path "${OUT_DIR}/writable" 2>&1 | grep "particlemark:" || true
}

run_love() {
    EMITTERS="$1" PARTICLES="$2" PARTICLE_FRAMES="$3" LIBGL_ALWAYS_SOFTWARE=1 \
        xvfb-run -a -s "-screen 0 1280x800x24" love "${OUT_DIR}/love" 2>&1 | grep "particlemark:" || true
}

# measure ENGINE EMITTERS PARTICLES: sets RESULT and PER_FRAME (ms).
measure() {
    local start short_ns long_ns
    start=$(now_ns)
    "run_$1" "$2" "$3" "${SHORT}" >/dev/null
    short_ns=$(($(now_ns) - start))
    start=$(now_ns)
    RESULT=$("run_$1" "$2" "$3" "${LONG}")
    long_ns=$(($(now_ns) - start))
    PER_FRAME=$(awk -v a="${long_ns}" -v b="${short_ns}" -v n=$((LONG - SHORT)) \
        'BEGIN { printf "%.2f", (a - b) / n / 1e6 }')
    if [[ -z "${RESULT}" ]]; then
        echo "particlemark: $1 printed no result for $2 x $3" >&2
        PER_FRAME="-"
    fi
}

format='%12s | %10s %10s %9s | %10s %10s %9s | %9s'
rows=()
for c in ${CASES}; do
    emitters=${c%x*}
    particles=${c#*x}
    echo "particlemark: ${emitters} x ${particles}..." >&2
    # The machine may be shared: the engines alternate and the medians count.
    kws=(); lws=()
    for ((r = 0; r < REPEATS; ++r)); do
        measure kiln "${emitters}" "${particles}"
        kiln="${RESULT}"; kws+=("${PER_FRAME}")
        measure love "${emitters}" "${particles}"
        love="${RESULT}"; lws+=("${PER_FRAME}")
    done
    kw=$(printf '%s\n' "${kws[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
    lw=$(printf '%s\n' "${lws[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
    echo "particlemark: ${c} wall runs: Kiln ${kws[*]}; LOVE ${lws[*]}" >&2
    ratio=$(awk -v a="${kw}" -v b="${lw}" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2f", a / b; else print "-" }')
    rows+=("$(printf "${format}" "${c}" "${kw}" "$(field median_frame_ms "${kiln}")" "$(field living "${kiln}")" \
        "${lw}" "$(field median_frame_ms "${love}")" "$(field living "${love}")" "${ratio}")")
done

echo
echo "Particlemark on Mesa llvmpipe (LP_NUM_THREADS=${LP_NUM_THREADS}), ms per frame;" \
     "wall = median of ${REPEATS} differential wall times (${SHORT} vs ${LONG} frames), med = the last run's own median."
printf "${format}\n" "" "Kiln" "" "" "LOVE 11.4" "" "" "Kiln/LOVE"
printf "${format}\n" "emitters" "wall" "frame med" "living" "wall" "frame med" "living" "wall"
for row in "${rows[@]}"; do
    echo "${row}"
done
