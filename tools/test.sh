#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# KILN_PRESET=asan runs the suite under the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
preset="${KILN_PRESET:-default}"
jobs="${KILN_JOBS:-$(nproc)}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
