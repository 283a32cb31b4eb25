#!/usr/bin/env bash
# Installs everything Stickora needs on Debian 12 and configures the build.
# Idempotent: packages already present are not touched.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${STICKORA_BUILD_DIR:-$here/build}"

packages=(
  # build
  cmake ninja-build pkg-config g++ git
  # UI toolkit, pictures, SVG, async
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins qcoro-qt6-dev libxcb1-dev
  # Qt's own texts (file and printer dialogs, standard buttons) in Hebrew
  qt6-translations-l10n
  # libraries
  nlohmann-json3-dev libcups2-dev libexiv2-dev libheif-dev libstb-dev libopencv-dev libjpeg-dev libpng-dev
  # photos' own colour profiles turned into sRGB
  liblcms2-dev
  # tests write small PNGs of their own (CRC and deflate)
  zlib1g-dev
  # fonts with Hebrew for the offscreen screens, and the emoji some titles carry
  fonts-dejavu-core fonts-noto-color-emoji
  # opening files and folders with the desktop's default programs
  xdg-utils
  # tests: GoogleTest, a private CUPS with a PDF printer, PDF and picture tools, fuzzing, X
  libgtest-dev libgmock-dev googletest cups cups-client cups-daemon printer-driver-cups-pdf
  poppler-utils exiv2 clang libclang-rt-14-dev xvfb xauth
  # locale sources: tests build a German number locale of their own with localedef
  locales
  # data packages (models, fonts) come from the npm registry
  nodejs npm
  # the style model's converter (scripts/style_model/)
  python3-onnx python3-numpy
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  # npm may come from elsewhere (for example nodesource); do not fight it.
  if command -v npm >/dev/null 2>&1; then
    filtered=()
    for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
    missing=("${filtered[@]+"${filtered[@]}"}")
  fi
fi
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi

# Models, test pictures, web fonts and icons that are never committed (the build fetches them too).
"$here/scripts/fetch_data.sh" "$build"
"$here/scripts/fetch_fonts.sh" "$build"
"$here/scripts/fetch_icons.sh" "$build"
