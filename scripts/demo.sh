#!/usr/bin/env bash
# The demo run: the bundled demo recording (samples/demo.wav: two minutes of one ground
# station's traffic, some of it faded or weak) through kavrik, every display option on.
# With a display kavrik opens its window and plays the recording at its own speed (Exit ends
# it); without one it decodes headless, then the off-air recording from ../shared/testdata
# when it is there.
set -euo pipefail
build="$1"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kavrik="$build/ui/kavrik/kavrik"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/configs" "$work/logfiles"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    echo "== kavrik --input samples/demo.wav --show all (in its window)"
    # F1 in the window finds the manual in the current folder.
    cp -r "$root/docs/KAVRIK Manual.htm" "$root/docs/images" "$work/"
    cd "$work"
    "$kavrik" --input "$root/samples/demo.wav" --show all --workdir "$work"
    exit
fi

echo "== kavrik --input samples/demo.wav --show all"
"$kavrik" --input "$root/samples/demo.wav" --show all --workdir "$work"

real="$root/../shared/testdata/real/squitter-gs3-7200.wav"
if [ -f "$real" ]; then
    echo
    echo "== kavrik --input $real --show all"
    "$kavrik" --input "$real" --show all --workdir "$work"
fi
