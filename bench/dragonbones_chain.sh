#!/usr/bin/env bash
# Skeletons whose bones form one long chain (each bone under the previous
# one): seconds to load the file and to build an armature, through the tarn
# executable and the "db" script module. Run by hand:
#
#   bench/dragonbones_chain.sh              # COUNTS="1000 2000 3000"
#   TARN=path/to/tarn bench/dragonbones_chain.sh   # another build of the client
BENCH_NAME=dragonbones-chain
cd "$(dirname "$0")/.."
source bench/lib.sh

if [[ -z "${TARN:-}" ]]; then
    bench_build tarn_client
    TARN=${BENCH_DIR}/app/tarn
fi
OUT_DIR=${BENCH_OUT}
export COUNTS=${COUNTS:-"1000 2000 3000"} OUT_DIR
EGL_PLATFORM=surfaceless "${TARN}" --headless --frames 1 --resource-root bench/dragonbones-chain \
    2>&1 | grep dragonbones-chain: || true
