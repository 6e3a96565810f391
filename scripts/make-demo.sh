#!/usr/bin/env bash
# Makes the bundled demo: samples/demo.wav (kavrik-synth's traffic mode, seed 7, four 32-second
# frames cut to 118 s: clean, fading, low SNR, clean) and samples/demo-transcript.txt (what kavrik
# prints for it with every display option on and the wall clock pinned, in an empty
# working folder) and samples/demo-transcript-exact.txt (the same with --receiver exact).
# tests/program checks that kavrik still prints exactly those. Review the difference before
# committing.
#
#   scripts/make-demo.sh [BUILD_DIR]     (default build/release)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
cd "$root"

cmake --build "$build" --target kavrik-synth kavrik -j 2
"$build/tools/synth/kavrik-synth" --traffic --frames 4 --seed 7 --no-acars-check --out samples/demo.wav
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/ui/kavrik/kavrik" --input samples/demo.wav --show all \
    --fixed-clock "2024-05-05 13:00:00" --workdir "$work" >samples/demo-transcript.txt
"$build/ui/kavrik/kavrik" --input samples/demo.wav --show all --receiver exact \
    --fixed-clock "2024-05-05 13:00:00" --workdir "$work" >samples/demo-transcript-exact.txt
ls -l samples/demo.wav samples/demo-transcript.txt samples/demo-transcript-exact.txt
