#!/usr/bin/env bash
# Fuzzes the HEX reader with libFuzzer for a bounded time (default 60 s). Not part of
# the tests: run it by hand after changing the reader. Needs clang from Debian.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
command -v clang++ >/dev/null || { sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo; $sudo apt-get update -qq; $sudo apt-get install -y -qq clang >/dev/null; }
out=build/fuzz
mkdir -p "$out/corpus"
bash scripts/make_fixtures.sh "$out/fixtures"
cp "$out"/fixtures/*.hex "$out"/fixtures/*.ihx "$out/corpus/"
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC -Ibuffer $(pkg-config --cflags Qt6Core) \
  tests/fuzz/hex_reader_fuzz.cpp buffer/hex_text.cpp buffer/code_buffer.cpp buffer/text_lines.cpp \
  buffer/whole_file.cpp buffer/loaded_image.cpp buffer/intel_hex.cpp \
  $(pkg-config --libs Qt6Core) -o "$out/hex_reader_fuzz"
"$out/hex_reader_fuzz" -max_total_time="$seconds" -max_len=4096 "$out/corpus"
