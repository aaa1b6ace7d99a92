#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with. Idempotent: apt-get
# runs only when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config binutils python3
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  zlib1g-dev libopencv-core-dev libopencv-imgproc-dev
  # (OpenCV's CMake package, OpenCVConfig.cmake, comes only with the whole of OpenCV)
  libopencv-dev
  libtbb-dev
  # vector kernels with run-time dispatch
  libhwy-dev
  libpng-dev libjpeg62-turbo-dev libtiff-dev libgif-dev libimagequant-dev
  liblua5.1-0-dev liblqr-1-0-dev libisal-dev
  libmypaint-dev imagemagick
  # text: fonts found by fontconfig, rendered by FreeType, shaped by HarfBuzz
  libfreetype-dev libharfbuzz-dev libfontconfig-dev fonts-dejavu-core
  # the tablet on X (XInput 2, libwacom) and a display for its tests
  libx11-dev libxi-dev libwacom-dev xvfb xauth
  # the desktop clipboard's independent peer in its tests
  xclip
  # the painting program (SDL2) and the user its test plays (xdotool)
  libsdl2-dev xdotool
  # the scanner (SANE with its test backend) and PDF pages (libharu)
  libsane-dev libsane1 sane-utils libhpdf-dev
  # independent readers of the movies and documents we write
  ffmpeg qpdf poppler-utils
  # benchmark peers only (the geometry benchmarks compare with libvips)
  libvips-dev
  # benchmark peers only (the compositing benchmarks compare with pixman's float compositing)
  libpixman-1-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
