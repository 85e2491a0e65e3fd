#!/usr/bin/env bash
# Skeletons whose bones form one long chain (each bone under the previous
# one): seconds to load the file and to build an armature, through the tarn
# executable and the "db" script module. Run by hand:
#
#   bench/dragonbones_chain.sh              # COUNTS="1000 2000 3000"
#   TARN=path/to/tarn bench/dragonbones_chain.sh
set -euo pipefail
cd "$(dirname "$0")/.."

TARN=${TARN:-build/app/tarn}
OUT_DIR=$(mktemp -d)
trap 'rm -rf "${OUT_DIR}"' EXIT
export COUNTS=${COUNTS:-"1000 2000 3000"} OUT_DIR
EGL_PLATFORM=surfaceless "${TARN}" --headless --frames 1 --resource-root bench/dragonbones-chain \
    2>&1 | grep dragonbones-chain: || true
