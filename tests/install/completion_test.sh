#!/usr/bin/env bash
# kvd738's bash completion as a user meets it: installed with the programs into a prefix
# standing for ~/.local, found there by bash-completion's own loader, and asked what
# half-typed words complete to, against the installed kvd738.
# usage: completion_test.sh BUILD_DIR
set -euo pipefail
build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }
bash_completion=/usr/share/bash-completion/bash_completion
[ -f "$bash_completion" ] || skip "bash-completion is not installed ($bash_completion)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
# Files to offer, a ports folder where COM3 leads to a device, and COM5 kept for an
# adapter that is not plugged in.
mkdir "$work/files" "$work/files/images" "$work/ports" "$work/config" "$work/by-id"
touch "$work/files/blink.hex" "$work/files/blank.s19" "$work/files/notes.txt"
ln -s /dev/null "$work/ports/COM3"
echo "COM5=usb-Gone_Board" > "$work/config/com_ports"

# What bash offers for LINE (the cursor at its end), one a line, sorted. The words are
# split as readline splits them: at blanks, with each ':' a word of its own.
complete_line() {
  (cd "$work/files" && PATH="$work/prefix/bin:$PATH" XDG_DATA_HOME="$work/prefix/share" \
     KVD738_PORT_DIR="$work/ports" KVD738_CONFIG_DIR="$work/config" KVD738_BY_ID_DIR="$work/by-id" \
     bash --norc --noprofile -c '
    source "$1"
    compopt() { :; } # only a completion that readline runs may change its options
    _completion_loader kvd738
    function=$(complete -p kvd738 | sed -n "s/.* -F \([^ ]*\) .*/\1/p")
    [ -n "$function" ] || { echo "no completion for kvd738" >&2; exit 1; }
    COMP_LINE=$2
    COMP_POINT=${#COMP_LINE}
    read -r -a COMP_WORDS <<<"${COMP_LINE//:/ : }"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    "$function" kvd738 "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort' completion "$bash_completion" "$1")
}

check() {
  local line=$1 expected=$2 got
  got=$(complete_line "$line") || fail "completing '$line' failed"
  [ "$got" = "$(printf '%s\n' $expected | sort)" ] || fail "'$line' completes to [$(echo $got)], not [$(echo $expected)]"
}

# Part names from --list-parts, taken in any case.
check "kvd738 -p AT8" "AT89C1051 AT89C2051 AT89C4051 AT89S2051 AT89S4051 AT89LP2052 AT89LP4052 AT89C51
                       AT89C52 AT89C55 AT89C55WD AT89C51RC AT89S51 AT89S52 AT89S53 AT89S8252 AT89S8253"
check "kvd738 --part at24lc2" "AT24LC256"
# Other names are not parts: a list's, a counter's.
check "kvd738 list import macs.csv --name AT8" ""
check "kvd738 --serial-counter AT8" ""
# Options from --help.
check "kvd738 --se" "--secret --serial --serial-start --serial-step --serial-over --serial-counter"
check "kvd738 -p AT90S2313 --li" "--line --list-parts --list-ports --listen"
# Operations, and a file name after those that take one.
check "kvd738 -p AT89S52 -P COM1 re" "read read-lock report"
check "kvd738 s" "serve station sum"
check "kvd738 -p AT89S52 -P COM1 erase write bl" "blank.s19 blink.hex"
check "kvd738 -p AT89S52 verify " "blank.s19 blink.hex images notes.txt"
check "kvd738 -p AT89S52 --job " "blank.s19 blink.hex images notes.txt"
check "kvd738 -p AT89S52 lock " ""
# avrdude's -U: the memory and operation, then the file (readline replaces the word's
# part after its last ':').
check "kvd738 -p ATTINY2313 -U fl" "flash:w: flash:v: flash:r:"
check "kvd738 -p ATTINY2313 -U flash:w:bli" "blink.hex"
# -P: the COM names and the device paths of --list-ports (here COM3's link and its
# device; the machine's own ports may add others).
ports=$(complete_line "kvd738 -p AT89S52 -P ")
for port in COM1 COM2 COM3 COM4 COM5 COM6 COM7 COM8 "$work/ports/COM3" /dev/null; do
  grep -qx -- "$port" <<<"$ports" || fail "-P does not offer $port: $(echo $ports)"
done
# and nothing else of the listing: no word of its text, not the COM table's file.
while read -r port; do
  [[ $port =~ ^COM[1-8]$ ]] || [ -c "$port" ] || [ -L "$port" ] || fail "-P offers $port, which is no port"
done <<<"$ports"
check "kvd738 -p AT89S52 -P /dev/nu" "/dev/null"
echo "kvd738's completion found by bash-completion and checked"
