#!/usr/bin/env bash
# Falling boxes: the engine's physics (bench/physics_bench.cpp) against the
# same scene with LÖVE 11.4's love.physics (bench/love-physics), 1,000 and
# 5,000 boxes onto a static floor, 600 steps at 60 Hz, without and with
# drawing, both on Mesa's software GL. Run by hand:
#
#   bench/physics.sh                  # COUNTS="1000 5000" STEPS=600
#
# step = the world's update alone (median and mean over the run, ms);
# frame = a whole frame with drawing (median, ms); pile = the height of the
# highest box's centre after the run. LÖVE runs twice per count: with its
# default sleeping of resting bodies, and without it (the engine's world has
# no sleeping).
#
# The two engines only do the same work when their piles settle alike: the
# engine's solver (the physics library's default 10 iterations, no position
# pass) lets a tall stack sink where LÖVE's holds it (at 5,000 boxes, 50 rows:
# about 374 against 410; 416 is what the box sizes give). So each count also
# runs the engine with the world's substeps raised (SUBSTEPS, default "1 2 4"),
# and a step-time ratio is printed only for rows whose pile is within 2% of
# LÖVE's (without sleeping).
#
# Settings (environment): COUNTS, STEPS, SUBSTEPS, BENCH_PRESENT (LÖVE's
# window: see bench/lib.sh; the engine's side draws headless either way).
BENCH_NAME=physicsbench
cd "$(dirname "$0")/.."
source bench/lib.sh

COUNTS=${COUNTS:-"1000 5000"}
STEPS=${STEPS:-600}
SUBSTEPS=${SUBSTEPS:-"1 2 4"}

bench_need love Xvfb
bench_build physics_bench
bench_display
bench_love_scene bench/love-physics "${BENCH_OUT}/love"
BENCH="${BENCH_DIR}/bench/physics_bench"

format='%6s %5s %-22s | %9s %9s %9s %6s | %s'
rows=()
for n in ${COUNTS}; do
    for draw in 0 1; do
        echo "physics: ${n} boxes, draw ${draw}..." >&2
        love_lines=()
        for sleep in 1 0; do
            love_lines+=("$(BOXES="${n}" DRAW="${draw}" STEPS="${STEPS}" SLEEP="${sleep}" bench_love "${BENCH_OUT}/love")")
        done
        reference=${love_lines[1]}
        ref_step=$(bench_field step_median_ms "${reference}")
        ref_pile=$(bench_field pile_top "${reference}")
        for line in "${love_lines[@]}"; do
            rows+=("$(printf "${format}" "${n}" "${draw}" "love sleep=$(bench_field sleep "${line}")" \
                "$(bench_field step_median_ms "${line}")" "$(bench_field step_mean_ms "${line}")" \
                "$(bench_field frame_median_ms "${line}")" "$(bench_field pile_top "${line}")" "")")
        done
        for sub in ${SUBSTEPS}; do
            line=$(EGL_PLATFORM=surfaceless PHYSICS_SUBSTEPS="${sub}" "${BENCH}" "${n}" "${draw}" "${STEPS}" \
                | grep physicsbench: || true)
            pile=$(bench_field pile_top "${line}")
            step=$(bench_field step_median_ms "${line}")
            note=$(awk -v a="${pile}" -v b="${ref_pile}" -v s="${step}" -v r="${ref_step}" 'BEGIN {
                if (a == "" || b == "" || b + 0 == 0) { print "-"; exit }
                d = (a - b) / b
                if (d < 0) d = -d
                if (d <= 0.02 && r + 0 > 0) printf "settles alike: step %.2f x LOVE without sleeping", s / r
                else printf "pile %+.0f%% from LOVE: not compared", (a - b) * 100 / b }')
            rows+=("$(printf "${format}" "${n}" "${draw}" "kiln substeps=${sub}" "${step}" \
                "$(bench_field step_mean_ms "${line}")" "$(bench_field frame_median_ms "${line}")" "${pile}" "${note}")")
        done
    done
done

echo
bench_mode_line
printf "${format}\n" "boxes" "draw" "run" "step med" "step mean" "frame med" "pile" ""
for row in "${rows[@]}"; do
    echo "${row}"
done
