#!/usr/bin/env bash
# Start-up: the client opening its window and drawing two empty frames
# (bench/startup/kiln) against LÖVE 11.4 doing the same (bench/startup/love),
# both on Mesa's software GL in one virtual X server. Each engine prints, at
# its first frame, how many shared libraries it has mapped and its resident
# memory. Run by hand:
#
#   bench/startup.sh
#
# Settings (environment): REPEATS (runs of each engine, alternating; medians
# reported, default 9), BENCH_DIR and BENCH_BUILD (which client runs, see
# bench/lib.sh), LP_NUM_THREADS (default 0).
BENCH_NAME=startup
cd "$(dirname "$0")/.."
source bench/lib.sh

REPEATS=${REPEATS:-9}
bench_need love Xvfb
bench_build tarn_client
bench_display

KILN_ROOT="${BENCH_OUT}/kiln"
LOVE_ROOT="${BENCH_OUT}/love"
mkdir -p "${KILN_ROOT}"
cp -r bench/startup/kiln/src "${KILN_ROOT}/"
mkdir -p "${LOVE_ROOT}"
cp -r bench/startup/love/. "${LOVE_ROOT}/"

# Wall time of one run in milliseconds; sets RESULT to its line.
timed() {
    local start end
    start=$(date +%s%N)
    RESULT=$("$@")
    end=$(date +%s%N)
    MS=$(((end - start) / 1000000))
}

kms=(); lms=()
for ((r = 0; r < REPEATS; ++r)); do
    # The scene reports from its first update, in the second frame.
    timed bench_tarn "${KILN_ROOT}" 1
    kiln="${RESULT}"; kms+=("${MS}")
    timed bench_love "${LOVE_ROOT}"
    love="${RESULT}"; lms+=("${MS}")
done
km=$(bench_median "${kms[@]}")
lm=$(bench_median "${lms[@]}")
echo "startup: runs (ms): Kiln ${kms[*]}; LOVE ${lms[*]}" >&2

echo
bench_mode_line
echo "ms = median wall time of ${REPEATS} runs from launch to exit after the first frame."
format='%-10s | %8s %10s %8s'
printf "${format}\n" "" "ms" "libraries" "RSS MB"
printf "${format}\n" "Kiln" "${km}" "$(bench_field libraries "${kiln}")" "$(bench_field rss_mb "${kiln}")"
printf "${format}\n" "LOVE 11.4" "${lm}" "$(bench_field libraries "${love}")" "$(bench_field rss_mb "${love}")"
printf "${format}\n" "Kiln/LOVE" "$(bench_ratio "${km}" "${lm}")" "" ""
