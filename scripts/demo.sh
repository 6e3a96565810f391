#!/usr/bin/env bash
# The demo run: decodes the bundled demo recording (samples/demo.wav: two minutes of one ground
# station's traffic, some of it faded or weak) with kavrik, every display option on, then the
# off-air recording from ../shared/testdata when it is there.
set -euo pipefail
build="$1"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kavrik="$build/ui/kavrik/kavrik"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/configs" "$work/logfiles"

echo "== kavrik --input samples/demo.wav --show all"
"$kavrik" --input "$root/samples/demo.wav" --show all --workdir "$work"

real="$root/../shared/testdata/real/squitter-gs3-7200.wav"
if [ -f "$real" ]; then
    echo
    echo "== kavrik --input $real --show all"
    "$kavrik" --input "$real" --show all --workdir "$work"
fi
