#!/usr/bin/env bash
# Installs what the build needs from Debian's packages (only what is missing),
# configures build/ and builds the targets named (bash scripts/setup.sh Kestrel …),
# else everything.
set -euo pipefail
cd "$(dirname "$0")/.."

# qt6-websockets-dev: qt6-httpserver-dev's CMake files look for it without depending on it.
# Station's translations: qt6-l10n-tools (lupdate, lrelease), qt6-tools-dev (their CMake
# functions, Qt6LinguistTools), qt6-translations-l10n (Qt's own dialogs), and a font with
# Chinese glyphs (fonts-wqy-microhei) for the window and its tests.
packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-serialport-dev libgl-dev
          libgtest-dev googletest srecord xvfb xauth fonts-dejavu-core desktop-file-utils
          libsrecord-dev libboost-dev libelf-dev zlib1g-dev gcc-avr avr-libc binutils-avr sdcc
          libqt6sql6-sqlite libsqlite3-dev libqt6sql6-psql libpq-dev postgresql dpkg-dev file
          help2man man-db lintian appstream bash-completion python3-jsonschema
          qt6-httpserver-dev qt6-websockets-dev chromium chromium-driver python3-selenium
          qt6-l10n-tools qt6-tools-dev qt6-translations-l10n fonts-wqy-microhei)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" ${1:+--target "$@"}
