#!/usr/bin/env bash
# The demo run: synthesizes a few HFDL bursts (several data rates and offsets, noise and mild
# fading) with kavrik-synth, decodes them with kavrik-decode and prints what came out; then
# decodes the off-air recording from ../shared/testdata when it is there, as bytes and as text.
set -euo pipefail
build="$1"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
synth="$build/tools/synth/kavrik-synth"
decode="$build/tools/decode/kavrik-decode"
demo="$build/demo.wav"

payload=$(printf 'KAVRIK DEMO: HELLO FROM THE TEST SIGNAL SYNTHESIZER' | od -An -tx1 | tr -d ' \n')
echo "== Synthesizing five bursts into $demo"
"$synth" --out "$demo" --mode 6,4,2,0,7 --bytes "$payload" --offset -35,-10,0,20,45 \
         --snr 15 --channel good --seed 7 --gap 1
echo
echo "== Decoding $demo"
"$decode" "$demo"

real="$root/../shared/testdata/real/squitter-gs3-7200.wav"
if [ -f "$real" ]; then
    echo
    echo "== Decoding the off-air recording $real"
    "$decode" "$real"
    echo
    echo "== The same through the kavrik program, all display options on"
    "$build/ui/kavrik/kavrik" --input "$real" --show all --workdir "$build"
fi
