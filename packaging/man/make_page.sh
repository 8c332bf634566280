#!/usr/bin/env bash
# Makes one compressed manual page from a program's own --help and --version with
# help2man, and the include files for what the help leaves out. The program runs by its
# bare name, so that its usage line names it as a user types it, not by the build's path.
# usage: make_page.sh HELP2MAN PROGRAM_PATH NAME PAGE.1.gz [INCLUDE...]
set -euo pipefail
help2man=$1 program=$2 name=$3 out=$4
shift 4
includes=()
for file in "$@"; do includes+=(--include "$file"); done
page=${out%.gz}

# help2man runs the program in the C locale unless told: each byte of a character such
# as "…" in the help would reach the page as "?".
PATH="$(dirname "$program"):$PATH" "$help2man" --no-info --locale C.UTF-8 --section 1 --name "$name" \
  --manual "KVD-738 programmer suite" "${includes[@]}" \
  --output "$page.tmp" "$(basename "$program")"
# help2man fills an example paragraph into running text; each example is a line of its
# own, as the help shows it.
awk '/^\.SH / { if (examples) print ".fi"; examples = ($0 == ".SH EXAMPLES"); print; if (examples) print ".nf"; next }
     examples && /^\.(IP|HP|PP)$/ { next }
     { print }
     END { if (examples) print ".fi" }' "$page.tmp" > "$page"
rm "$page.tmp"
gzip -9nf "$page"
