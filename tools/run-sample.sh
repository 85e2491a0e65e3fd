#!/usr/bin/env bash
# Installs what is missing, builds tarn and runs the sample game headless,
# writing the last frame to sample.png. Extra arguments go to tarn
# (for example --window to open a window).
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target tarn_client -j "$(nproc)"
exec ./build/app/tarn --resource-root samples --frames 120 --fixed-dt 0.016666 --screenshot sample.png "$@"
