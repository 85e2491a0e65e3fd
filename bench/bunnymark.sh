#!/usr/bin/env bash
# Bunnymark: the client's bunnymark scene (samples/bunnymark) against the same
# scene in LÖVE 11.4 (bench/love-bunnymark), at several bunny counts, both on
# Mesa's software GL. Prints a table. Run by hand:
#
#   bench/bunnymark.sh                 # 1000, 10000 and 50000 bunnies
#   COUNTS="500 2000" bench/bunnymark.sh
#
# Measures per engine and count, each the median over REPEATS measures, the
# two engines' measures alternating (the machine may be shared):
#   wall/frame  (time of a long run - time of a short run) / (frames between):
#               start-up and shutdown cancel out, and every frame's GL work is
#               counted even when the driver defers it.
#   in-script   median frame time and median Lua times, printed by the scenes
#               themselves (os.clock). Without presenting, the frame median
#               misses deferred GL work; see wall/frame.
#   peak RSS    the process's peak resident memory (VmHWM), which both scenes
#               read from /proc at their last frame, before the exit (and
#               before the client's screenshot).
#
# Settings (environment):
#   COUNTS          bunny counts to run (default "1000 10000 50000")
#   REPEATS         measures of each engine per count (default 3)
#   BUNNY_FRAMES    frames of the long run (default 120); the short run has a
#                   third of them
#   BUNNY_WARMUP    frames the scenes leave out of their own timings (default 10)
#   BENCH_PRESENT   window (default) or none: see bench/lib.sh
#   LP_NUM_THREADS  Mesa llvmpipe rasteriser threads (default 0: the GL work
#                   runs on the calling thread, so the scenes' processor times
#                   are the time the work took)
#
# The scenes' Lua figures: "move" is the same Lua code on both sides (the
# bunnies' motion on plain arrays); "hand-off" is what each side does per
# bunny to have it drawn: a setPosition in the client (the engine draws the
# scene later, outside Lua), a love.graphics.draw in LÖVE (which does its
# batching inside the call). Only "move" compares like with like.
BENCH_NAME=bunnymark
cd "$(dirname "$0")/.."
source bench/lib.sh

COUNTS=${COUNTS:-"1000 10000 50000"}
REPEATS=${REPEATS:-3}
LONG=${BUNNY_FRAMES:-120}
SHORT=$((LONG / 3))
export BUNNY_WARMUP=${BUNNY_WARMUP:-10}

if ((SHORT <= BUNNY_WARMUP + 1)); then
    echo "bunnymark: BUNNY_FRAMES must be more than 3 x (BUNNY_WARMUP + 1)" >&2
    exit 2
fi
bench_need love Xvfb
bench_build tarn_client
bench_display
bench_love_scene bench/love-bunnymark "${BENCH_OUT}/love"

run_kiln() {
    BUNNIES="$1" BUNNY_FRAMES="$2" bench_tarn samples/bunnymark "$2"
}

run_love() {
    BUNNIES="$1" BUNNY_FRAMES="$2" bench_love "${BENCH_OUT}/love"
}

format='%8s | %9s %9s %8s %8s %8s | %9s %9s %8s %8s %8s | %6s %6s'
rows=()
declare -A peak
for n in ${COUNTS}; do
    echo "bunnymark: ${n} bunnies..." >&2
    bench_repeat "${n} bunnies" "${SHORT}" "${LONG}" "${n}"
    peak[kiln,${n}]=$(bench_field_median peak_rss_mb "${KILN_LINES[@]}")
    peak[love,${n}]=$(bench_field_median peak_rss_mb "${LOVE_LINES[@]}")
    kmove=$(bench_field_median median_move_ms "${KILN_LINES[@]}")
    lmove=$(bench_field_median median_move_ms "${LOVE_LINES[@]}")
    rows+=("$(printf "${format}" "${n}" "${KILN_WALL}" "$(bench_field_median median_frame_ms "${KILN_LINES[@]}")" \
        "${kmove}" "$(bench_field_median median_handoff_ms "${KILN_LINES[@]}")" "${peak[kiln,${n}]}" \
        "${LOVE_WALL}" "$(bench_field_median median_frame_ms "${LOVE_LINES[@]}")" "${lmove}" \
        "$(bench_field_median median_handoff_ms "${LOVE_LINES[@]}")" "${peak[love,${n}]}" \
        "$(bench_ratio "${KILN_WALL}" "${LOVE_WALL}")" "$(bench_ratio "${kmove}" "${lmove}")")")
done

echo
bench_mode_line
echo "ms per frame: wall = median of ${REPEATS} differential wall times (${SHORT} vs ${LONG} frames); frame, move and" \
     "hand-off are medians over the ${REPEATS} long runs of the scenes' own medians (move: the same Lua code on both" \
     "sides; hand-off: setPosition per bunny in Kiln, love.graphics.draw per bunny in LÖVE, which batches inside the call)."
echo "peak MB = peak resident memory (VmHWM) at the last frame, median over the long runs."
printf "${format}\n" "" "Kiln" "" "" "" "" "LOVE 11.4" "" "" "" "" "Kiln/LOVE" ""
printf "${format}\n" "bunnies" "wall" "frame" "move" "hand-off" "peak MB" "wall" "frame" "move" "hand-off" "peak MB" "wall" "move"
for row in "${rows[@]}"; do
    echo "${row}"
done
# Memory per sprite: the growth of the peak resident memory between the
# smallest and the largest count, per added bunny.
set -- ${COUNTS}
first=$1
last=${!#}
if [[ "${first}" != "${last}" ]]; then
    for engine in kiln love; do
        awk -v a="${peak[${engine},${first}]}" -v b="${peak[${engine},${last}]}" -v n=$((last - first)) -v e="${engine}" \
            'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%s: %.0f bytes of peak resident memory per added bunny (%d to %d)\n", e, (b - a) * 1048576 / n, '"${first}"', '"${last}"' }'
    done
fi
