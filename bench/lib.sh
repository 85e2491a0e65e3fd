# Shared by the comparison scripts in bench/ (sourced, never run). Each script
# sets BENCH_NAME (the tag of its scenes' result lines) before sourcing it.
#
# Builds: every script builds exactly the targets it runs, in the "bench"
# preset's own folder (Release, benchmarks on, tests off: build-bench); no
# other build folder is configured or changed.
#
# Presenting (BENCH_PRESENT):
#   window  (default) both engines draw into a window on one virtual X server
#           that the script starts, and present every frame.
#   none    neither presents while it runs: the client draws headless into its
#           pbuffer, LÖVE runs a loop that skips love.graphics.present; both
#           finish their GL work once at the end (the client's screenshot,
#           LÖVE's one present), so the differential wall time still counts it.
# LÖVE's Lua is LuaJIT with its JIT on, as LÖVE ships; BENCH_LOVE_JIT=off
# turns the JIT off, so that Lua code runs interpreted on both sides.
# LÖVE runs its own loop in both modes (bench/love-common/run.lua): the same as
# its default one but without the 1 ms sleep per frame, which the client's
# fixed-step driver does not have either.

set -euo pipefail

# BENCH_DIR: the build folder whose client runs (default build-bench);
# BENCH_BUILD=off runs the client already built there (another preset's
# folder, an older build to compare with) without building it.
BENCH_DIR=${BENCH_DIR:-build-bench}
BENCH_BUILD=${BENCH_BUILD:-on}
BENCH_PRESENT=${BENCH_PRESENT:-window}
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
case "${BENCH_PRESENT}" in
window | none) ;;
*) echo "${BENCH_NAME}: BENCH_PRESENT is window or none" >&2; exit 2 ;;
esac
export BENCH_PRESENT
export BENCH_LOVE_JIT=${BENCH_LOVE_JIT:-on}
BENCH_OUT=$(mktemp -d)
BENCH_XVFB_PID=
bench_cleanup() {
    [[ -n "${BENCH_XVFB_PID}" ]] && kill "${BENCH_XVFB_PID}" 2>/dev/null
    rm -rf "${BENCH_OUT}"
}
trap bench_cleanup EXIT

# bench_need TOOL...: LÖVE and the virtual X server are not dependencies of the
# project; missing ones are installed with apt-get for the benchmark only.
bench_need() {
    local packages=() tool
    for tool in "$@"; do
        command -v "${tool}" >/dev/null 2>&1 && continue
        case "${tool}" in
        love) packages+=(love) ;;
        Xvfb) packages+=(xvfb xauth) ;;
        *) echo "${BENCH_NAME}: ${tool} is needed" >&2; exit 1 ;;
        esac
    done
    ((${#packages[@]})) || return 0
    echo "${BENCH_NAME}: installing ${packages[*]} for the comparison (apt-get)..." >&2
    local sudo_cmd=()
    if [[ $(id -u) -ne 0 ]]; then
        command -v sudo >/dev/null 2>&1 || { echo "${BENCH_NAME}: run as root or install: ${packages[*]}" >&2; exit 1; }
        sudo_cmd=(sudo)
    fi
    "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
}

# bench_build TARGET...
bench_build() {
    if [[ "${BENCH_BUILD}" == off ]]; then
        echo "${BENCH_NAME}: running ${BENCH_DIR}/app/tarn as it is built" >&2
        return 0
    fi
    echo "${BENCH_NAME}: building $* (Release) in ${BENCH_DIR}..." >&2
    cmake --preset bench >/dev/null
    cmake --build --preset bench --target "$@" -j "$(nproc)" >/dev/null
}

# bench_display: one X server for every run of the script.
bench_display() {
    local n
    for n in $(seq 90 130); do
        [[ -e "/tmp/.X${n}-lock" ]] && continue
        Xvfb ":${n}" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
        BENCH_XVFB_PID=$!
        sleep 1
        if kill -0 "${BENCH_XVFB_PID}" 2>/dev/null; then
            export DISPLAY=":${n}"
            return 0
        fi
    done
    echo "${BENCH_NAME}: no virtual X server could start" >&2
    exit 1
}

# bench_love_scene SOURCE DEST: copies a LÖVE scene and the shared loop its
# main.lua requires ("bench_run").
bench_love_scene() {
    mkdir -p "$2"
    cp -r "$1"/. "$2/"
    cp bench/love-common/run.lua "$2/bench_run.lua"
}

# bench_tarn ROOT FRAMES: runs the client on a scene folder for FRAMES frames
# (plus the one that prints) and prints its result line. The client writes a
# screenshot of its last frame, which finishes its GL work when it draws
# headless; a script whose measure that extra work would skew (a single run's
# wall time, with LÖVE writing none) sets BENCH_SCREENSHOT=off.
bench_tarn() {
    local mode=(--window) envs=() shot=(--screenshot "${BENCH_OUT}/kiln.png")
    if [[ "${BENCH_PRESENT}" == none ]]; then
        mode=(--headless)
        envs=(EGL_PLATFORM=surfaceless)
    fi
    [[ "${BENCH_SCREENSHOT:-on}" == off ]] && shot=()
    env "${envs[@]}" "${BENCH_DIR}/app/tarn" "${mode[@]}" --resource-root "$1" \
        --frames $(($2 + 1)) --fixed-dt 0.016666 "${shot[@]}" \
        --writable-path "${BENCH_OUT}/writable" 2>&1 | grep "${BENCH_NAME}:" || true
}

# bench_love DIR: runs LÖVE on a scene folder and prints its result line. A
# scene that fails shows LÖVE's error screen, which waits for a person: the
# run is ended after BENCH_LOVE_TIMEOUT seconds (default 900).
bench_love() {
    LIBGL_ALWAYS_SOFTWARE=1 timeout "${BENCH_LOVE_TIMEOUT:-900}" love "$1" 2>&1 | grep "${BENCH_NAME}:" || true
}

# bench_field NAME LINE: the value of "NAME=value" in a result line.
bench_field() {
    sed -n "s/.*${BENCH_NAME}:.* $1=\([0-9.]*\).*/\1/p" <<<"$2" | tail -n 1
}

# bench_measure FUNCTION SHORT LONG ARGS...: runs FUNCTION ARGS... FRAMES twice,
# with SHORT and LONG frames, and sets RESULT (the long run's line) and
# PER_FRAME ((long - short wall time) / (LONG - SHORT), ms): start-up and
# shutdown cancel out, and every frame's GL work counts.
bench_measure() {
    local run=$1 short=$2 long=$3 start short_ns long_ns
    shift 3
    start=$(date +%s%N)
    "${run}" "$@" "${short}" >/dev/null
    short_ns=$(($(date +%s%N) - start))
    start=$(date +%s%N)
    RESULT=$("${run}" "$@" "${long}")
    long_ns=$(($(date +%s%N) - start))
    PER_FRAME=$(awk -v a="${long_ns}" -v b="${short_ns}" -v n=$((long - short)) 'BEGIN { printf "%.2f", (a - b) / n / 1e6 }')
    if [[ -z "${RESULT}" ]]; then
        echo "${BENCH_NAME}: ${run} $* printed no result" >&2
        PER_FRAME="-"
    fi
}

# bench_repeat LABEL SHORT LONG ARGS...: measures the script's run_kiln and
# run_love (each called as FUNCTION ARGS... FRAMES) with bench_measure,
# REPEATS times each, alternating: on a shared machine a busy spell then falls
# on both engines rather than on one, and the medians leave it out. Sets
# KILN_LINES and LOVE_LINES (the long runs' result lines, for
# bench_field_median), KILN_WALLS and LOVE_WALLS (the differential wall times,
# ms per frame) and KILN_WALL and LOVE_WALL (their medians).
bench_repeat() {
    local label=$1 r
    shift
    if ! [[ "${REPEATS}" =~ ^[1-9][0-9]*$ ]]; then
        echo "${BENCH_NAME}: REPEATS must be a positive whole number" >&2
        exit 2
    fi
    KILN_LINES=(); LOVE_LINES=(); KILN_WALLS=(); LOVE_WALLS=()
    for ((r = 0; r < REPEATS; ++r)); do
        bench_measure run_kiln "$@"
        KILN_LINES+=("${RESULT}"); KILN_WALLS+=("${PER_FRAME}")
        bench_measure run_love "$@"
        LOVE_LINES+=("${RESULT}"); LOVE_WALLS+=("${PER_FRAME}")
    done
    KILN_WALL=$(bench_median "${KILN_WALLS[@]}")
    LOVE_WALL=$(bench_median "${LOVE_WALLS[@]}")
    echo "${BENCH_NAME}: ${label} wall ms per frame: Kiln ${KILN_WALLS[*]}; LOVE ${LOVE_WALLS[*]}" >&2
}

# bench_ratio A B: A / B with two decimals, or "-".
bench_ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2f", a / b; else print "-" }'
}

# bench_median VALUE...: the median of the numbers among VALUE (the lower
# middle one of an even count); "-" when there is none (a run that printed no
# result, or a field its line lacks).
bench_median() {
    printf '%s\n' "$@" | awk '/^-?[0-9]+(\.[0-9]*)?$/' | sort -g |
        awk '{ v[NR] = $1 } END { if (NR > 0) print v[int((NR + 1) / 2)]; else print "-" }'
}

# bench_field_median NAME LINE...: the median of a field over result lines.
bench_field_median() {
    local name=$1 line values=()
    shift
    for line in "$@"; do
        values+=("$(bench_field "${name}" "${line}")")
    done
    bench_median "${values[@]}"
}

# bench_mode_line: says how the figures were taken.
bench_mode_line() {
    echo "LÖVE's LuaJIT with the JIT ${BENCH_LOVE_JIT} (BENCH_LOVE_JIT=on|off)."
    if [[ "${BENCH_PRESENT}" == window ]]; then
        echo "Both engines in a 960x640 window on one Xvfb server (${DISPLAY}), presenting every frame;" \
            "Mesa llvmpipe, LP_NUM_THREADS=${LP_NUM_THREADS}."
    else
        echo "Neither engine presents while it runs (the client headless, LÖVE skipping present until its" \
            "last frame); Mesa llvmpipe, LP_NUM_THREADS=${LP_NUM_THREADS}."
    fi
}
