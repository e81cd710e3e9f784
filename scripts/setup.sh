#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the benchmarks need.
# Idempotent: installs only what is missing and prints nothing when all is there.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build ccache pkg-config git
  # engine dependencies
  zlib1g-dev libdeflate-dev libexpat1-dev libpcre2-dev liblua5.1-0-dev
  # graphics: OpenGL through EGL (headless) or an SDL2 window
  libsdl2-dev libegl-dev libgl-dev libgl1-mesa-dri libstb-dev
  # sound: the bank tool encodes Vorbis (the game decodes with stb_vorbis)
  libvorbis-dev
  # video: FFmpeg decodes the game's videos and the video tool encodes them
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev
  # the transport's secure session
  libsodium-dev
  # the online-services kit's payload plug-ins: MD5, HMAC-MD5 and RC4
  nettle-dev
  # the kit server's account store
  libsqlite3-dev
  # the spoken lines of the data: a speech synthesiser and a converter
  espeak-ng sox
  # the font baker: stb_truetype (libstb-dev) and the DejaVu faces
  fonts-dejavu-core
  # tests, fuzzers and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  # the front-end tests read the words on the screens' pictures
  tesseract-ocr tesseract-ocr-eng tesseract-ocr-deu
  # the big-integer tests check against GMP
  libgmp-dev
  # comparison baselines, used by the benchmarks only
  libmimalloc-dev libjemalloc-dev libtbb-dev libglm-dev libbullet-dev libfmt-dev
  # the mixer's peer: OpenAL Soft
  libopenal-dev
  # the speech codec's peer: Opus
  libopus-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "setup: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
