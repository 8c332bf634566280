#!/usr/bin/env bash
# Builds the Debian package from the build tree and tries it as the machine's package
# manager would: its contents and its dependencies, an install that starts a program
# from /usr/bin without writing beside it, and a removal that leaves nothing behind.
# Installing needs root (a throwaway machine); the system is left as it was found.
# usage: package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }
programs=(Kestrel Osprey Harrier kvd738 kvd738-sim)

[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
if dpkg-query -W -f='${Status}' kvd738 2>/dev/null | grep -q "ok installed"; then
  skip "a kvd738 package is already installed here: this test leaves it alone"
fi
for program in "${programs[@]}"; do
  [ ! -e "/usr/bin/$program" ] || skip "/usr/bin/$program is already there: this test leaves it alone"
done

work=$(mktemp -d)
installed=no
cleanup() {
  [ "$installed" = no ] || dpkg -P kvd738 >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null) || fail "cpack -G DEB failed"
deb="$work/out/kvd738_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no package at $deb: $(ls "$work/out")"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
expected=()
for program in "${programs[@]}"; do expected+=("./usr/bin/$program"); done
for key in kestrel osprey harrier; do
  expected+=("./usr/share/applications/kvd738-$key.desktop" "./usr/share/icons/hicolor/scalable/apps/kvd738-$key.svg")
done
for path in "${expected[@]}"; do
  grep -qx -- "$path" <<<"$contents" || fail "the package lacks $path"
done
files=$(grep -v '/$' <<<"$contents" | sort)
[ "$files" = "$(printf '%s\n' "${expected[@]}" | sort)" ] || fail "the package holds more than it should: $files"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libqt6sql6-sqlite; do
  grep -q "$library" <<<"$depends" || fail "the package does not depend on $library: $depends"
done

dpkg -i "$deb" >/dev/null || fail "dpkg -i failed"
installed=yes
[ "$(dpkg-query -W -f='${Status}' kvd738)" = "install ok installed" ] || fail "dpkg does not list kvd738 as installed"
for program in "${programs[@]}"; do
  [ -x "/usr/bin/$program" ] || fail "/usr/bin/$program is not installed"
done
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/Kestrel --version) || fail "Kestrel --version"
[ "$out" = "Kestrel $version" ] || fail "installed Kestrel --version printed '$out'"
# A first start of the installed program, as root, with an empty home: its settings
# go to the home folder, never into /usr/bin.
home="$work/home"
mkdir "$home"
env -u DISPLAY -u WAYLAND_DISPLAY -u KVD738_PORT_DIR -u XDG_CONFIG_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
  timeout 60 /usr/bin/Kestrel --screenshot "$work/kestrel.png" >/dev/null || fail "installed Kestrel --screenshot"
[ -s "$work/kestrel.png" ] || fail "installed Kestrel wrote no picture"
[ -z "$(find /usr/bin -maxdepth 1 -name '*.vkj')" ] || fail "settings written into /usr/bin"
[ -f "$home/.config/Kestrel/config_kestrel.vkj" ] || fail "no settings in the home folder"

dpkg -r kvd738 >/dev/null || fail "dpkg -r failed"
for path in "${expected[@]}"; do
  [ ! -e "${path#.}" ] || fail "${path#.} is still there after dpkg -r"
done
installed=no
dpkg-query -W kvd738 >/dev/null 2>&1 && fail "dpkg still lists kvd738 after dpkg -r: $(dpkg-query -W -f='${Status}' kvd738)"
echo "package $(basename "$deb") built, installed and removed"
