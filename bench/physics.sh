#!/usr/bin/env bash
# Falling boxes: the engine's physics (bench/physics_bench.cpp) against the
# same scene with LÖVE 11.4's love.physics (bench/love-physics), 1,000 and
# 5,000 boxes onto a static floor, 600 steps at 60 Hz, without and with
# drawing, both on Mesa's software GL. Run by hand:
#
#   bench/physics.sh                  # COUNTS="1000 5000" STEPS=600
#
# step = the world's update alone (median and mean over the run, ms);
# frame = a whole frame with drawing (median, ms). LÖVE runs twice per
# count: with its default sleeping of resting bodies, and without it (the
# engine's world has no sleeping), so that both rows compare like with like.
set -euo pipefail
cd "$(dirname "$0")/.."

COUNTS=${COUNTS:-"1000 5000"}
STEPS=${STEPS:-600}
BUILD_DIR=${KILN_BUILD_DIR:-build-bench}
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}

command -v love >/dev/null 2>&1 || { echo "physics: LÖVE 11.4 (love) is needed" >&2; exit 1; }
command -v xvfb-run >/dev/null 2>&1 || { echo "physics: xvfb-run is needed" >&2; exit 1; }

echo "physics: building physics_bench (Release) in ${BUILD_DIR}..." >&2
cmake -S . -B "${BUILD_DIR}" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "${BUILD_DIR}" --target physics_bench -j 4 >/dev/null
BENCH="${BUILD_DIR}/bench/physics_bench"

for n in ${COUNTS}; do
    for draw in 0 1; do
        EGL_PLATFORM=surfaceless "${BENCH}" "${n}" "${draw}" "${STEPS}" | grep physicsbench: || true
        for sleep in 1 0; do
            BOXES="${n}" DRAW="${draw}" STEPS="${STEPS}" SLEEP="${sleep}" LIBGL_ALWAYS_SOFTWARE=1 \
                xvfb-run -a -s "-screen 0 1280x800x24" love bench/love-physics 2>&1 | grep physicsbench: || true
        done
    done
done
