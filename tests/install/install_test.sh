#!/usr/bin/env bash
# Installs the build into a fresh prefix and tries what an installed copy must do:
# every program and the simulator in bin/, a valid menu entry and an icon for each
# program, --version and --help without any display, and a window saved as a picture.
# usage: install_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

[ -x "$prefix/bin/kvd738-sim" ] || fail "bin/kvd738-sim is missing"
[ -x "$prefix/bin/kvd738" ] || fail "bin/kvd738 is missing"
"$prefix/bin/kvd738" --version | grep -q "$version" || fail "kvd738 --version"
for program in Kestrel Osprey Harrier; do
  key=$(echo "$program" | tr 'A-Z' 'a-z')
  entry="$prefix/share/applications/kvd738-$key.desktop"
  icon="$prefix/share/icons/hicolor/scalable/apps/kvd738-$key.svg"
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is missing"
  [ -f "$entry" ] || fail "$entry is missing"
  [ -f "$icon" ] || fail "$icon is missing"
  desktop-file-validate "$entry" || fail "$entry does not validate"
  grep -qx "Exec=$program" "$entry" || fail "$entry does not start $program"
  grep -qx "Icon=kvd738-$key" "$entry" || fail "$entry does not name its icon"
  grep -q "<svg" "$icon" || fail "$icon is not an SVG picture"

  # No display and no platform chosen: these must not reach for a window system.
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$program" --version) \
    || fail "$program --version exited with $?"
  [ "$out" = "$program $version" ] || fail "$program --version printed '$out'"
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$program" --help) \
    || fail "$program --help exited with $?"
  grep -q -- "--screenshot <FILE>" <<<"$out" || fail "$program --help does not list --screenshot: $out"
done

# A settings file with no port, so the window opens no device of this machine, and an
# empty ports folder.
mkdir "$prefix/ports"
printf 'OSPREY PROGRAMMER CONFIGURATION FILE\r\nCOM PORT =  0\r\nDEVICE =  0\r\nAUTO-RELOAD FILE = 1\r\n' \
  > "$prefix/bin/config_kestrel.vkj"
for line in "DETECT ID" "ERASE CHIP" "BLANK CHECK" "PROGRAM CODE" "DETECT ID" "WRITE CONFIG" "WRITE LOCK BIT" \
            "LOCK BIT-1" "LOCK BIT-2" "LOCK BIT-3"; do
  printf '%s =  0\r\n' "$line" >> "$prefix/bin/config_kestrel.vkj"
done
printf '\r\n' >> "$prefix/bin/config_kestrel.vkj"
shot="$prefix/kestrel.png"
QT_QPA_PLATFORM=offscreen KVD738_PORT_DIR="$prefix/ports" "$prefix/bin/Kestrel" --screenshot "$shot" \
  || fail "Kestrel --screenshot exited with $?"
[ -s "$shot" ] || fail "Kestrel --screenshot wrote no picture"
echo "installed and checked under $prefix"
