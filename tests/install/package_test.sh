#!/usr/bin/env bash
# Builds the Debian package from the build tree and tries it as the machine's package
# manager and Debian's own tools would: lintian finds nothing to warn of in it or its
# debug-symbol package, its manual pages read with man, its software-centre entries and
# menu entries validate, it is small, and its contents and dependencies are what they
# should be; then an install that starts a program from /usr/bin without writing beside
# it, and a removal that leaves nothing behind.
# Installing needs root (a throwaway machine); the system is left as it was found.
# usage: package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }
programs=(Kestrel Osprey Harrier Station kvd738 kvd738-sim)

[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
for tool in lintian appstreamcli desktop-file-validate man help2man dpkg-parsechangelog readelf; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
done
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
arch=$(dpkg --print-architecture)
debs=("$work"/out/kvd738_"$version"-*_"$arch".deb)
ddebs=("$work"/out/kvd738-dbgsym_"$version"-*_"$arch".ddeb)
deb=${debs[0]} ddeb=${ddebs[0]}
[ -f "$deb" ] || fail "no package kvd738_$version-N_$arch.deb: $(ls "$work/out")"
[ -f "$ddeb" ] || fail "no debug-symbol package kvd738-dbgsym_$version-N_$arch.ddeb: $(ls "$work/out")"
package_version=$(dpkg-deb -f "$deb" Version)
[[ $package_version =~ ^$version-[0-9]+$ ]] || fail "package version $package_version is not $version with a Debian revision"

out=$(lintian --fail-on error,warning "$deb" "$ddeb" 2>&1) || fail "lintian: $out"
grep -E '^(E|W): ' <<<"$out" && fail "lintian: $out"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
expected=(./usr/share/doc/kvd738/copyright ./usr/share/doc/kvd738/changelog.Debian.gz
          ./usr/share/lintian/overrides/kvd738 ./usr/share/bash-completion/completions/kvd738)
for program in "${programs[@]}"; do
  expected+=("./usr/bin/$program" "./usr/share/man/man1/$program.1.gz")
done
for key in kestrel osprey harrier station; do
  expected+=("./usr/share/applications/kvd738-$key.desktop" "./usr/share/icons/hicolor/scalable/apps/kvd738-$key.svg"
             "./usr/share/metainfo/invalid.kvd738.$key.metainfo.xml")
done
for path in "${expected[@]}"; do
  grep -qx -- "$path" <<<"$contents" || fail "the package lacks $path"
done
files=$(grep -v '/$' <<<"$contents" | sort)
[ "$files" = "$(printf '%s\n' "${expected[@]}" | sort)" ] || fail "the package holds more than it should: $files"
size=$(dpkg-deb -f "$deb" Installed-Size)
[ "$size" -lt 10240 ] || fail "installed size $size KB, not under 10 MB"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libqt6sql6-sqlite; do
  grep -q "$library" <<<"$depends" || fail "the package does not depend on $library: $depends"
done

tree="$work/tree"
dpkg-deb -x "$deb" "$tree"
zcat "$tree/usr/share/doc/kvd738/changelog.Debian.gz" > "$work/changelog"
changelog_version=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[ "$changelog_version" = "$package_version" ] || fail "the changelog's last entry is $changelog_version, the package $package_version"
# Each program's debug symbols are in the debug-symbol package, under its build ID.
symbols=$(dpkg-deb -c "$ddeb" | awk '{print $6}')
for program in "${programs[@]}"; do
  id=$(readelf -n "$tree/usr/bin/$program" | sed -n 's/.*Build ID: //p')
  [ -n "$id" ] || fail "$program has no build ID"
  grep -qx -- "./usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" <<<"$symbols" \
    || fail "the debug-symbol package has no symbols for $program (build ID $id)"
done

# Each page reads without a warning from man, is the program's own and says its version.
for program in "${programs[@]}"; do
  page="$tree/usr/share/man/man1/$program.1.gz"
  text=$(MANWIDTH=80 man --warnings -l "$page" 2>"$work/man-warnings") || fail "man -l $page failed"
  [ ! -s "$work/man-warnings" ] || fail "man -l $page: $(cat "$work/man-warnings")"
  grep -q "^ *$program  *- " <<<"$text" || fail "$program(1) has no NAME line for $program"
  grep -q "$program $version" <<<"$text" || fail "$program(1) does not say its version $version"
  # The help's own characters reach the page as they are, not as a "?" for each byte.
  help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$tree/usr/bin/$program" --help)
  for char in $(LC_ALL=C.UTF-8 grep -oP '[^\x00-\x7F]' <<<"$help" | sort -u); do
    zcat "$page" | grep -qF -- "$char" || fail "$program(1) lacks the \"$char\" of its --help"
  done
done
# Every software-centre entry validates and finds its menu entry; every menu entry validates.
for metainfo in "$tree"/usr/share/metainfo/*.xml; do
  out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate $metainfo: $out"
done
out=$(appstreamcli validate-tree --no-net "$tree" 2>&1) || fail "appstreamcli validate-tree: $out"
for entry in "$tree"/usr/share/applications/*.desktop; do
  desktop-file-validate "$entry" || fail "$entry does not validate"
done

dpkg -i "$deb" >/dev/null || fail "dpkg -i failed"
installed=yes
[ "$(man -w kvd738)" = /usr/share/man/man1/kvd738.1.gz ] || fail "man kvd738 finds $(man -w kvd738 2>&1)"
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
