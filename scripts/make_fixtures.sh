#!/usr/bin/env bash
# Builds the test fixtures from their C sources into the folder given (the build runs
# it into build/tests/fixtures): the AVR program's ELF, with EEPROM data and fuses, and
# its flash as HEX; the 8051 program's HEX; a serial EEPROM's data; and each of those
# images again as S-records of all three address widths and in other load-file formats.
# Needs gcc-avr, binutils-avr, avr-libc, sdcc and srecord.
set -euo pipefail
src="$(cd "$(dirname "$0")/../tests/fixtures" && pwd)"
out="${1:?usage: make_fixtures.sh OUTPUT_FOLDER}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

avr-gcc -mmcu=attiny2313 -Os -DF_CPU=1000000UL -o "$out/blink_avr.elf" "$src/blink_avr.c"
avr-objcopy -O ihex -R .eeprom -R .fuse -R .lock -R .signature "$out/blink_avr.elf" "$out/blink_avr.hex"

(cd "$work" && sdcc -mmcs51 --code-size 2048 -o "$work/" "$src/blink_51.c" >/dev/null)
cp "$work/blink_51.ihx" "$out/blink_51.ihx"
# A serial EEPROM's data: a text table in the middle of the part, as a device keeps its settings.
srec_cat -generate 0x40 0x140 -repeat-string "KVD-738 calibration table, channel gains and offsets. " \
    -o "$out/eeprom_24lc.hex" -intel -output-block-size 16

for image in blink_avr.hex blink_51.ihx eeprom_24lc.hex; do
    stem="${image%.*}"
    srec_cat -disable-sequence-warnings "$out/$image" -intel -o "$out/$stem.s19" -motorola -address-length=2
    srec_cat -disable-sequence-warnings "$out/$image" -intel -o "$out/$stem.s28" -motorola -address-length=3
    srec_cat -disable-sequence-warnings "$out/$image" -intel -o "$out/$stem.s37" -motorola -address-length=4
done
# The other load-file formats, from the AVR image.
srec_cat "$out/blink_avr.hex" -intel -o "$out/blink_avr.tek" -tektronix
srec_cat "$out/blink_avr.hex" -intel -o "$out/blink_avr.tex" -tektronix-extended
srec_cat "$out/blink_avr.hex" -intel -o "$out/blink_avr.ti-txt" -ti-txt
srec_cat "$out/blink_avr.hex" -intel -o "$out/blink_avr.mos" -mos-tech
srec_cat "$out/blink_avr.hex" -intel -o "$out/blink_avr.ascii-hex" -ascii-hex
srec_cat "$out/blink_avr.hex" -intel -o "$out/blink_avr.ti-tagged" -ti-tagged
