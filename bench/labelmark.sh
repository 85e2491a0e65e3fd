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
# Two measures per engine, case and count:
#   wall/frame  (time of a long run - time of a short run) / (frames between):
#               start-up cancels out and every frame's GL work is counted.
#   in-script   median frame time and median time of the per-frame Lua work,
#               printed by the scenes (os.clock).
#
# Settings (environment): COUNTS, MODES ("changing static"), FONTS
# ("ttf bitmap"), LABEL_FRAMES (long run, default 90; the short run has a
# third), LABEL_WARMUP (default 10), KILN_BUILD_DIR (release build folder,
# default build-bench), LP_NUM_THREADS (llvmpipe threads, default 0).
set -euo pipefail
cd "$(dirname "$0")/.."

COUNTS=${COUNTS:-"100 1000 5000"}
MODES=${MODES:-"changing static"}
FONTS=${FONTS:-"ttf bitmap"}
LONG=${LABEL_FRAMES:-90}
SHORT=$((LONG / 3))
export LABEL_WARMUP=${LABEL_WARMUP:-10}
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
BUILD_DIR=${KILN_BUILD_DIR:-build-bench}
OUT_DIR=$(mktemp -d)
trap 'rm -rf "${OUT_DIR}"' EXIT

if ((SHORT <= LABEL_WARMUP + 1)); then
    echo "labelmark: LABEL_FRAMES must be more than 3 x (LABEL_WARMUP + 1)" >&2
    exit 2
fi
for tool in love xvfb-run fc-match; do
    command -v "${tool}" >/dev/null 2>&1 || { echo "labelmark: needs ${tool} (love, xvfb, fontconfig)" >&2; exit 1; }
done

echo "labelmark: building tarn (Release) in ${BUILD_DIR}..." >&2
cmake -S . -B "${BUILD_DIR}" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKILN_BUILD_BENCH=OFF >/dev/null
cmake --build "${BUILD_DIR}" --target tarn -j 4 >/dev/null
TARN="${BUILD_DIR}/app/tarn"

# Both scenes get the same two fonts.
TTF_FILE=$(fc-match -f '%{file}' "DejaVu Sans")
KILN_ROOT="${OUT_DIR}/kiln"
LOVE_ROOT="${OUT_DIR}/love"
mkdir -p "${KILN_ROOT}/res" "${LOVE_ROOT}"
cp -r bench/labelmark/kiln/src "${KILN_ROOT}/"
cp bench/labelmark/love/*.lua "${LOVE_ROOT}/"
python3 bench/labelmark/make-bitmap-font.py "${KILN_ROOT}/res"
cp "${TTF_FILE}" "${KILN_ROOT}/res/DejaVuSans.ttf"
cp "${KILN_ROOT}/res/"* "${LOVE_ROOT}/"

field() {
    sed -n "s/.*labelmark:.* $1=\([0-9.]*\).*/\1/p" <<<"$2" | tail -n 1
}

now_ns() {
    date +%s%N
}

run_kiln() {
    EGL_PLATFORM=surfaceless LABELS="$1" LABEL_FRAMES="$2" "${TARN}" --resource-root "${KILN_ROOT}" \
        --frames $(($2 + 1)) --fixed-dt 0.016666 --screenshot "${OUT_DIR}/kiln.png" \
        --writable-path "${OUT_DIR}/writable" 2>&1 | grep "labelmark:" || true
}

run_love() {
    LABELS="$1" LABEL_FRAMES="$2" LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x800x24" \
        love "${LOVE_ROOT}" 2>&1 | grep "labelmark:" || true
}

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
        echo "labelmark: $1 printed no result for $2 labels" >&2
        PER_FRAME="-"
    fi
}

format='%-8s %-8s %6s | %9s %9s %9s | %9s %9s %9s | %9s'
rows=()
for font in ${FONTS}; do
    for mode in ${MODES}; do
        export LABEL_FONT="${font}" LABEL_MODE="${mode}"
        for n in ${COUNTS}; do
            echo "labelmark: ${font} ${mode} ${n} labels..." >&2
            measure kiln "${n}"
            kiln="${RESULT}"; kw="${PER_FRAME}"
            measure love "${n}"
            love="${RESULT}"; lw="${PER_FRAME}"
            ratio=$(awk -v a="${kw}" -v b="${lw}" \
                'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2f", a / b; else print "-" }')
            rows+=("$(printf "${format}" "${font}" "${mode}" "${n}" "${kw}" "$(field median_frame_ms "${kiln}")" \
                "$(field median_lua_ms "${kiln}")" "${lw}" "$(field median_frame_ms "${love}")" \
                "$(field median_lua_ms "${love}")" "${ratio}")")
        done
    done
done

echo
echo "Labels on Mesa llvmpipe (LP_NUM_THREADS=${LP_NUM_THREADS}), ms per frame;" \
     "wall = differential wall time (${SHORT} vs ${LONG} frames), med = the scenes' own medians."
printf "${format}\n" "" "" "" "Kiln" "" "" "LOVE 11.4" "" "" "Kiln/LOVE"
printf "${format}\n" "font" "text" "labels" "wall" "frame med" "Lua med" "wall" "frame med" "Lua med" "wall"
for row in "${rows[@]}"; do
    echo "${row}"
done
