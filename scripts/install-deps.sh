#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and benchmarking Vellora need.
# Idempotent: nothing is downloaded when every package is already present.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache git
  clang libclang-rt-14-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # core libraries
  libagg-dev libpugixml-dev zlib1g-dev
  # tables
  libsqlite3-dev sqlite3
  # raster codecs
  libpng-dev libjpeg62-turbo-dev libgif-dev libtiff-dev libopenjp2-7-dev
  # fast checksums for the PNG writer
  libdeflate-dev
  # colour management: Little CMS, its jpgicc converter, and RGB and CMYK profiles
  # (ghostscript's default_cmyk.icc, colord's sRGB set, the free ICC profiles)
  liblcms2-dev liblcms2-utils libgs-common icc-profiles-free colord-data
  # text: glyph outlines, font lookup, right-to-left order, and the typefaces cards and tests use
  libfreetype-dev libfontconfig-dev libfribidi-dev fonts-liberation2 fonts-dejavu-core
  # the editor: Qt 6 widgets and OpenGL headers they need; offscreen tests and screenshots
  qt6-base-dev qt6-base-dev-tools libgl-dev xvfb xauth xdotool x11-apps imagemagick
  # the window icon (Qt's SVG image plugin) and the card file type on the desktop
  libqt6svg6 shared-mime-info
  # codes on cards: barcode symbols, and the readers the tests scan them back with
  libzint-dev zbar-tools dmtx-utils
  # the editor reads Targa, TIFF and other pictures through Qt's image plugins
  qt6-image-formats-plugins
  # benchmark-only comparison peer
  libcairo2-dev
  # benchmark tools: the peer-comparison scripts time whole processes
  hyperfine
  # the shipped templates: the DejaVu italics and the Liberation serif faces they set
  fonts-dejavu-extra
  # bench/contacts-vs-sqlite3.sh reads the benchmark's JSON figures
  python3
  # print output: the tests rasterise and inspect the PDFs (pdftoppm, pdfinfo)
  poppler-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
