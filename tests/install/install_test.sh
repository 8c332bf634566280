#!/usr/bin/env bash
# Installs the build into a fresh prefix and tries what an installed copy must do:
# every program and the simulator in bin/, a valid menu entry and an icon for each
# window, --version and --help from each (the windows' without any display), a first start saved as a picture
# with its dialog, and settings kept out of bin/ unless a portable copy has them there.
# usage: install_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for program in kvd738 kvd738-sim; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is missing"
  out=$("$prefix/bin/$program" --version) || fail "$program --version exited with $?"
  [ "$out" = "$program $version" ] || fail "$program --version printed '$out'"
  out=$("$prefix/bin/$program" --help) || fail "$program --help exited with $?"
  grep -q -- "--version" <<<"$out" || fail "$program --help does not list --version: $out"
done
for program in Kestrel Osprey Harrier Station; do
  key=$(echo "$program" | tr 'A-Z' 'a-z')
  entry="$prefix/share/applications/kvd738-$key.desktop"
  icon="$prefix/share/icons/hicolor/scalable/apps/kvd738-$key.svg"
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is missing"
  [ -f "$entry" ] || fail "$entry is missing"
  [ -f "$icon" ] || fail "$icon is missing"
  desktop-file-validate "$entry" || fail "$entry does not validate"
  grep -qxE "Exec=$program( %f)?" "$entry" || fail "$entry does not start $program"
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

# A first start from the fresh prefix, with an empty home and no display: the window and
# its first-start dialog in the picture, the program ends by itself, and its settings go
# to the user's configuration folder, not into bin/. (The guard only turns a hang into a
# failure that says so; the time taken is printed.)
home=$(mktemp -d)
trap 'rm -rf "$prefix" "$home"' EXIT
first="$prefix/first-start.png"
started=$(date +%s%N)
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u KVD738_PORT_DIR -u XDG_CONFIG_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
      timeout 60 "$prefix/bin/Kestrel" --screenshot "$first") || fail "Kestrel --screenshot on a first start exited with $?"
echo "first start with its dialog: ended after $(( ($(date +%s%N) - started) / 1000000 )) ms"
[ "$out" = "screenshot saved: $first" ] || fail "Kestrel --screenshot printed '$out'"
[ -s "$first" ] || fail "Kestrel --screenshot wrote no picture on a first start"
leftovers=$(find "$prefix/bin" -name '*.vkj')
[ -z "$leftovers" ] || fail "settings written into bin/: $leftovers"
[ -f "$home/.config/Kestrel/config_kestrel.vkj" ] || fail "no settings in the user's configuration folder"

# A portable copy: a settings file beside the program (no port, so the window opens no
# device of this machine, and an empty ports folder) is read and kept there, without a dialog.
mkdir "$prefix/ports"
portable_home=$(mktemp -d)
trap 'rm -rf "$prefix" "$home" "$portable_home"' EXIT
printf 'OSPREY PROGRAMMER CONFIGURATION FILE\r\nCOM PORT =  0\r\nDEVICE =  0\r\nAUTO-RELOAD FILE = 1\r\n' \
  > "$prefix/bin/config_kestrel.vkj"
for line in "DETECT ID" "ERASE CHIP" "BLANK CHECK" "PROGRAM CODE" "DETECT ID" "WRITE CONFIG" "WRITE LOCK BIT" \
            "LOCK BIT-1" "LOCK BIT-2" "LOCK BIT-3"; do
  printf '%s =  0\r\n' "$line" >> "$prefix/bin/config_kestrel.vkj"
done
printf '\r\n' >> "$prefix/bin/config_kestrel.vkj"
before=$(cat "$prefix/bin/config_kestrel.vkj")
shot="$prefix/kestrel.png"
HOME="$portable_home" QT_QPA_PLATFORM=offscreen KVD738_PORT_DIR="$prefix/ports" \
  timeout 60 "$prefix/bin/Kestrel" --screenshot "$shot" >/dev/null || fail "Kestrel --screenshot exited with $?"
[ -s "$shot" ] || fail "Kestrel --screenshot wrote no picture"
[ "$(cat "$prefix/bin/config_kestrel.vkj")" = "$before" ] || fail "the portable copy's settings changed"
[ -z "$(find "$portable_home" -name '*.vkj')" ] || fail "a portable copy wrote settings into the home folder"
cmp -s "$shot" "$first" && fail "the first start's picture shows no dialog: it is the same as one without"
echo "installed and checked under $prefix"
