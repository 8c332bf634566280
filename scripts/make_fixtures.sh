#!/usr/bin/env bash
# Rebuilds the HEX files under tests/fixtures from their C sources. The results are
# committed, so building and testing need no cross compiler; run this only after
# changing a source. Needs gcc-avr, binutils-avr, avr-libc and sdcc.
set -euo pipefail
cd "$(dirname "$0")/../tests/fixtures"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

avr-gcc -mmcu=attiny2313 -Os -DF_CPU=1000000UL -o "$work/blink_avr.elf" blink_avr.c
avr-objcopy -O ihex -R .eeprom "$work/blink_avr.elf" blink_avr.hex

sdcc -mmcs51 --code-size 2048 -o "$work/" blink_51.c >/dev/null
cp "$work/blink_51.ihx" blink_51.ihx
echo "fixtures rebuilt: blink_avr.hex blink_51.ihx"
