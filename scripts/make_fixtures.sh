#!/usr/bin/env bash
# Rebuilds the HEX files under tests/fixtures from their C sources. The results are
# committed, so building and testing need no cross compiler; run this only after
# changing a source. Needs gcc-avr, binutils-avr, avr-libc, sdcc and srecord.
set -euo pipefail
cd "$(dirname "$0")/../tests/fixtures"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

avr-gcc -mmcu=attiny2313 -Os -DF_CPU=1000000UL -o "$work/blink_avr.elf" blink_avr.c
avr-objcopy -O ihex -R .eeprom "$work/blink_avr.elf" blink_avr.hex

sdcc -mmcs51 --code-size 2048 -o "$work/" blink_51.c >/dev/null
cp "$work/blink_51.ihx" blink_51.ihx
# A serial EEPROM's data: a text table in the middle of the part, as a device keeps its settings.
srec_cat -generate 0x40 0x140 -repeat-string "KVD-738 calibration table, channel gains and offsets. " \
    -o eeprom_24lc.hex -intel -output-block-size 16
echo "fixtures rebuilt: blink_avr.hex blink_51.ihx eeprom_24lc.hex"
