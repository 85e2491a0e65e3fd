#!/usr/bin/env bash
# Label benchmark: N labels of 20 characters whose text changes every frame,
# or static labels, in a TrueType font and in a bitmap font, in Kiln
# (bench/labelmark/kiln) and in LÖVE 11.4 (bench/labelmark/love:
# love.graphics.print for changing text, Text objects for static text), both
# on Mesa's software GL, with the method of bench/bunnymark.sh. Run by hand:
#
#   bench/labelmark.sh                          # 100, 1000 and 5000 labels
#   COUNTS="100 1000" MODES=changing FONTS=ttf bench/labelmark.sh
#
# Two measures per engine, case and count, each the median over REPEATS
# measures, the two engines' measures alternating (the machine may be shared):
#   wall/frame  (time of a long run - time of a short run) / (frames between):
#               start-up cancels out and every frame's GL work is counted.
#   frame med   median frame time printed by the scenes (os.clock).
# The scenes also print their Lua time, but it is not shown: LÖVE's holds its
# drawing calls (love.graphics.print lays out and batches inside the call),
# the client's only the setString calls, so the two do not measure the same.
#
# Settings (environment): COUNTS, MODES ("changing static"), FONTS
# ("ttf bitmap"), REPEATS (measures of each engine per case, default 3),
# LABEL_FRAMES (long run, default 90; the short run has a third), LABEL_WARMUP
# (default 10), BENCH_PRESENT (window or none, see bench/lib.sh),
# LP_NUM_THREADS (llvmpipe threads, default 0), BENCH_DIR and BENCH_BUILD
# (which client runs, see bench/lib.sh). Longer runs (LABEL_FRAMES=300) leave
# the first frames' cost out of the comparison.
BENCH_NAME=labelmark
cd "$(dirname "$0")/.."
source bench/lib.sh

COUNTS=${COUNTS:-"100 1000 5000"}
MODES=${MODES:-"changing static"}
FONTS=${FONTS:-"ttf bitmap"}
REPEATS=${REPEATS:-3}
LONG=${LABEL_FRAMES:-90}
SHORT=$((LONG / 3))
export LABEL_WARMUP=${LABEL_WARMUP:-10}

if ((SHORT <= LABEL_WARMUP + 1)); then
    echo "labelmark: LABEL_FRAMES must be more than 3 x (LABEL_WARMUP + 1)" >&2
    exit 2
fi
command -v fc-match >/dev/null 2>&1 || { echo "labelmark: needs fc-match (fontconfig)" >&2; exit 1; }
bench_need love Xvfb
bench_build tarn_client
bench_display

# Both scenes get the same two fonts.
TTF_FILE=$(fc-match -f '%{file}' "DejaVu Sans")
KILN_ROOT="${BENCH_OUT}/kiln"
LOVE_ROOT="${BENCH_OUT}/love"
mkdir -p "${KILN_ROOT}/res"
cp -r bench/labelmark/kiln/src "${KILN_ROOT}/"
bench_love_scene bench/labelmark/love "${LOVE_ROOT}"
python3 bench/labelmark/make-bitmap-font.py "${KILN_ROOT}/res"
cp "${TTF_FILE}" "${KILN_ROOT}/res/DejaVuSans.ttf"
cp "${KILN_ROOT}/res/"* "${LOVE_ROOT}/"

run_kiln() {
    LABELS="$1" LABEL_FRAMES="$2" bench_tarn "${KILN_ROOT}" "$2"
}

run_love() {
    LABELS="$1" LABEL_FRAMES="$2" bench_love "${LOVE_ROOT}"
}

format='%-8s %-8s %6s | %9s %9s %7s %7s | %9s %9s | %9s'
rows=()
for font in ${FONTS}; do
    for mode in ${MODES}; do
        export LABEL_FONT="${font}" LABEL_MODE="${mode}"
        for n in ${COUNTS}; do
            echo "labelmark: ${font} ${mode} ${n} labels..." >&2
            bench_repeat "${font} ${mode} ${n}" "${SHORT}" "${LONG}" "${n}"
            rows+=("$(printf "${format}" "${font}" "${mode}" "${n}" "${KILN_WALL}" \
                "$(bench_field_median median_frame_ms "${KILN_LINES[@]}")" \
                "$(bench_field_median early_faults_per_frame "${KILN_LINES[@]}")" \
                "$(bench_field_median faults_per_frame "${KILN_LINES[@]}")" \
                "${LOVE_WALL}" "$(bench_field_median median_frame_ms "${LOVE_LINES[@]}")" \
                "$(bench_ratio "${KILN_WALL}" "${LOVE_WALL}")")")
        done
    done
done

echo
bench_mode_line
echo "ms per frame: wall = median of ${REPEATS} differential wall times (${SHORT} vs ${LONG} frames), frame med = median" \
     "over the ${REPEATS} long runs of the scenes' own medians."
echo "faults = the client's minor page faults per frame, over frames 1-60 (early) and from frame 60 on (steady);" \
     "medians over the long runs."
printf "${format}\n" "" "" "" "Kiln" "" "faults" "" "LOVE 11.4" "" "Kiln/LOVE"
printf "${format}\n" "font" "text" "labels" "wall" "frame med" "early" "steady" "wall" "frame med" "wall"
for row in "${rows[@]}"; do
    echo "${row}"
done
