#!/usr/bin/env bash
# Start-up: the client opening its window and drawing two empty frames
# (bench/startup/kiln) against LÖVE 11.4 doing the same (bench/startup/love),
# both on Mesa's software GL in one virtual X server. Each engine prints, in
# its second frame, how many shared libraries it has mapped and its resident
# memory. Both do only that: each presents its two frames and exits, neither
# writes a screenshot (the client's, a PNG of the whole window, would cost it
# more than the difference measured), and LÖVE runs the comparison loop
# without its 1 ms sleep per frame (bench/love-common/run.lua). Run by hand:
#
#   bench/startup.sh
#
# Settings (environment): REPEATS (runs of each engine, alternating; medians
# reported, default 9), BENCH_DIR and BENCH_BUILD (which client runs, see
# bench/lib.sh), LP_NUM_THREADS (default 0). Both engines always open their
# window here: BENCH_PRESENT=none would run the client without one.
BENCH_NAME=startup
cd "$(dirname "$0")/.."
if [[ "${BENCH_PRESENT:-window}" != window ]]; then
    echo "startup: both engines open a window and present; BENCH_PRESENT=${BENCH_PRESENT} is not used" >&2
fi
BENCH_PRESENT=window
BENCH_SCREENSHOT=off
source bench/lib.sh

REPEATS=${REPEATS:-9}
bench_need love Xvfb
bench_build tarn_client
bench_display

KILN_ROOT="${BENCH_OUT}/kiln"
LOVE_ROOT="${BENCH_OUT}/love"
mkdir -p "${KILN_ROOT}"
cp -r bench/startup/kiln/src "${KILN_ROOT}/"
bench_love_scene bench/startup/love "${LOVE_ROOT}"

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
    # The scene reports from its first update, in the second frame; the
    # client draws two frames.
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
echo "ms = median wall time of ${REPEATS} runs from launch to exit after two presented frames, no screenshot on either side."
format='%-10s | %8s %10s %8s'
printf "${format}\n" "" "ms" "libraries" "RSS MB"
printf "${format}\n" "Kiln" "${km}" "$(bench_field libraries "${kiln}")" "$(bench_field rss_mb "${kiln}")"
printf "${format}\n" "LOVE 11.4" "${lm}" "$(bench_field libraries "${love}")" "$(bench_field rss_mb "${love}")"
printf "${format}\n" "Kiln/LOVE" "$(bench_ratio "${km}" "${lm}")" "" ""
