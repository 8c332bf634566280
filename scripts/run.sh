#!/usr/bin/env bash
# Builds everything and starts the KVD-738 board simulator with an AT90S2313 in its
# socket, linked as COM1 in the ports folder, until Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
chip=${KVD738_CHIP:-AT90S2313}
echo "The programs reach this board as COM1 (the link printed below)."
echo "Try it by hand: python3 -c \"import os,tty;f=os.open('LINK',os.O_RDWR);tty.setraw(f);os.write(f,b'90\\r');print(os.read(f,64))\""
exec build/sim/kvd738-sim --chip "$chip" --port 1 "$@"
