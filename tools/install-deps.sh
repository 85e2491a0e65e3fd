#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: packages already
# present are skipped, so a second run only checks.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache python3 pkg-config
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # graphics: GL ES 2.0 through Mesa's EGL, SDL2 for the window back end
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libgbm1 libsdl2-dev xvfb xauth
  # images, archives, xml, hashing
  zlib1g-dev libminizip-dev libpng-dev libjpeg62-turbo-dev libtiff-dev libwebp-dev
  libtinyxml2-dev libxxhash-dev uthash-dev rapidjson-dev
  libflatbuffers-dev flatbuffers-compiler
  # fonts
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation2
  # script host
  liblua5.1-0-dev libtolua++5.1-dev lua5.1 lua-socket lua-cjson lua-filesystem lua-zlib
  lua-cjson-dev lua-filesystem-dev lua-zlib-dev
  libsqlite3-dev
  # networking and crypto
  libssl-dev libcurl4-openssl-dev libwebsockets-dev libprotobuf-dev protobuf-compiler
  # audio and physics
  libopenal-dev libsndfile1-dev libchipmunk-dev
  # video: the video player decodes with FFmpeg's libraries
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo -n"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
