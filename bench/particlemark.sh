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
# third), PARTICLE_WARMUP (default 10), BENCH_PRESENT (window or none, see
# bench/lib.sh), LP_NUM_THREADS (default 0: GL work on the calling thread),
# BENCH_DIR and BENCH_BUILD (which client runs, see bench/lib.sh).
# The client's scene also counts its minor page faults per frame from frame 60
# on ("faults"; a steady frame takes none): PARTICLE_FRAMES=240 counts 180.
BENCH_NAME=particlemark
cd "$(dirname "$0")/.."
source bench/lib.sh

CASES=${CASES:-"10x1000 1x50000"}
REPEATS=${REPEATS:-3}
LONG=${PARTICLE_FRAMES:-120}
SHORT=$((LONG / 3))
export PARTICLE_WARMUP=${PARTICLE_WARMUP:-10}

command -v python3 >/dev/null 2>&1 || { echo "particlemark: python3 is needed" >&2; exit 1; }
bench_need love Xvfb
bench_build tarn_client
bench_display
OUT_DIR=${BENCH_OUT}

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
bench_love_scene bench/love-particlemark "${OUT_DIR}/love"
cp "${OUT_DIR}/kiln/res/spot.png" "${OUT_DIR}/love/"

run_kiln() {
    EMITTERS="$1" PARTICLES="$2" PARTICLE_FRAMES="$3" bench_tarn "${OUT_DIR}/kiln" "$3"
}

run_love() {
    EMITTERS="$1" PARTICLES="$2" PARTICLE_FRAMES="$3" bench_love "${OUT_DIR}/love"
}

format='%12s | %10s %10s %9s %9s | %10s %10s %9s | %9s'
rows=()
for c in ${CASES}; do
    emitters=${c%x*}
    particles=${c#*x}
    echo "particlemark: ${emitters} x ${particles}..." >&2
    bench_repeat "${c}" "${SHORT}" "${LONG}" "${emitters}" "${particles}"
    rows+=("$(printf "${format}" "${c}" "${KILN_WALL}" "$(bench_field_median median_frame_ms "${KILN_LINES[@]}")" \
        "$(bench_field_median living "${KILN_LINES[@]}")" "$(bench_field_median faults_per_frame "${KILN_LINES[@]}")" \
        "${LOVE_WALL}" "$(bench_field_median median_frame_ms "${LOVE_LINES[@]}")" \
        "$(bench_field_median living "${LOVE_LINES[@]}")" "$(bench_ratio "${KILN_WALL}" "${LOVE_WALL}")")")
done

echo
bench_mode_line
echo "ms per frame: wall = median of ${REPEATS} differential wall times (${SHORT} vs ${LONG} frames), frame med = median" \
     "over the ${REPEATS} long runs of the scenes' own medians."
echo "faults = the client's minor page faults per frame from frame 60 on (median over the long runs)."
printf "${format}\n" "" "Kiln" "" "" "" "LOVE 11.4" "" "" "Kiln/LOVE"
printf "${format}\n" "emitters" "wall" "frame med" "living" "faults" "wall" "frame med" "living" "wall"
for row in "${rows[@]}"; do
    echo "${row}"
done
