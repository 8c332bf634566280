#!/usr/bin/env bash
# Builds the programs and the simulator (not the tests) and runs a program (Kestrel
# unless named: Kestrel, Osprey, Harrier or Station) against the board simulator on COM1,
# unless COM1 in the ports folder already leads to a real board. Station runs a sample
# job on four simulated boards of its own. Without a display it runs under a virtual one
# and saves a screenshot instead.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-Kestrel}
case "$program" in
  Kestrel) chip=AT90S2313 ;;
  Osprey) chip=AT89S52 ;;
  Harrier) chip=AT24LC256 ;;
  Station) chip=AT89S52 ;;
  *) echo "usage: bash scripts/run.sh [Kestrel|Osprey|Harrier|Station]" >&2; exit 2 ;;
esac
chip=${KVD738_CHIP:-$chip}
bash scripts/setup.sh Kestrel Osprey Harrier Station kvd738 kvd738-sim kvd_fixtures

# Station: a line of four boards in a folder of its own (the user's COM ports untouched),
# each at the speed of a real serial line, and a sample job saved by kvd738 from the
# 8051 test image, with a serial number, a log and the line's stop rules.
if [ "$program" = Station ]; then
  line="$(pwd)/build/station-line" # absolute: a serial port named by a relative path would be looked for under /dev
  rm -rf "$line" && mkdir -p "$line/ports"
  pids=()
  trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
  for n in 1 2 3 4; do
    build/sim/kvd738-sim --chip "$chip" --port "$n" --link "$line/ports" --baud 38400 > "$line/sim$n.out" &
    pids+=($!)
  done
  for n in 1 2 3 4; do
    for _ in $(seq 50); do grep -q '^link:' "$line/sim$n.out" 2>/dev/null && break; sleep 0.1; done
  done
  cp build/tests/fixtures/blink_51.ihx "$line/app.ihx"
  export KVD738_PORT_DIR="$line/ports"
  build/cli/kvd738 -p "$chip" -P COM1 -P COM2 -P COM3 -P COM4 --serial 0x1FF0:4:bcd --serial-start 100000 \
    --log "$line/line3.db" erase write "$line/app.ihx" verify "$line/app.ihx" --save-job "$line/line3.job"
  printf 'lot_size=100\nstop_after_failures_in_a_row=3\nyield_alarm=95 after 20\n' >> "$line/line3.job"
  echo "kvd738-sim: four boards with an $chip each on COM1 to COM4 in $line/ports; the job is $line/line3.job"
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    build/apps/Station "$line/line3.job"
  else
    echo "No display: running Station under a virtual display."
    xvfb-run -a -s "-screen 0 1280x1024x24" build/apps/Station "$line/line3.job" --screenshot build/station.png
    echo "Screenshot of the window: $(pwd)/build/station.png"
  fi
  exit 0
fi

ports=${KVD738_PORT_DIR:-${XDG_CONFIG_HOME:-$HOME/.config}/kvd738/ports}
mkdir -p "$ports"
sim_pid=""
target=$(readlink -f "$ports/COM1" 2>/dev/null || true)
if [ -c "$target" ] && [[ "$target" != /dev/pts/* ]]; then
  echo "COM1 leads to $target: using the real board there."
else
  build/sim/kvd738-sim --chip "$chip" --port 1 --link "$ports" --log build/kvd738-sim.log > build/kvd738-sim.out &
  sim_pid=$!
  trap 'kill $sim_pid 2>/dev/null || true' EXIT
  for _ in $(seq 50); do grep -q '^link:' build/kvd738-sim.out 2>/dev/null && break; sleep 0.1; done
  echo "kvd738-sim: a board with an $chip in its socket on COM1 ($(grep '^pty:' build/kvd738-sim.out))"
fi

# A first start connects to COM1 at once instead of asking for a port.
settings="build/apps/config_$(echo "$program" | tr 'A-Z' 'a-z').vkj"
if [ ! -f "$settings" ]; then
  if [ "$program" = Harrier ]; then
    printf 'OSPREY PROGRAMMER CONFIGURATION FILE\r\nCOM PORT =  1\r\nDEVICE =  6\r\nAUTO-RELOAD FILE = 1\r\n\r\n' > "$settings"
  else
    device=0; [ "$program" = Osprey ] && device=13
    printf 'OSPREY PROGRAMMER CONFIGURATION FILE\r\nCOM PORT =  1\r\nDEVICE =  %d\r\nAUTO-RELOAD FILE = 1\r\n' "$device" > "$settings"
    for line in "DETECT ID" "ERASE CHIP" "BLANK CHECK" "PROGRAM CODE" "DETECT ID" "WRITE CONFIG" "WRITE LOCK BIT" \
                "LOCK BIT-1" "LOCK BIT-2" "LOCK BIT-3"; do printf '%s =  0\r\n' "$line" >> "$settings"; done
    printf '\r\n' >> "$settings"
  fi
fi

export KVD738_PORT_DIR="$ports"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "build/apps/$program"
else
  shot="build/$(echo "$program" | tr 'A-Z' 'a-z').png"
  echo "No display: running $program under a virtual display."
  xvfb-run -a -s "-screen 0 1024x768x24" "build/apps/$program" --screenshot "$shot"
  echo "Screenshot of the window: $(pwd)/$shot"
fi
