#!/usr/bin/env bash
# Measures kavrik with its window: the demo recording played at its own speed under Xvfb with
# the waterfall on ("Spectrum" clicked), then the process's CPU time and peak resident memory
# from /proc, and a screenshot of the main window and the Squitters window.
#
#   scripts/measure-window.sh [BUILD_DIR] [SHOTS_DIR]   (default build/release, no screenshots;
#                                                        docs/images takes them for the manual)
#
# Needs xvfb-run, xdotool and ImageMagick's import (scripts/dev.sh installs them).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
shots="${2:-}"
if [ -z "${KAVRIK_IN_XVFB:-}" ]; then
    KAVRIK_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$shots"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A first run, whatever this user's kavrik remembers; and nothing of it is remembered after.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$work/configs" "$work/logfiles"
ticks=$(getconf CLK_TCK)

"$build/ui/kavrik/kavrik" --input "$root/samples/demo.wav" --show all --workdir "$work" &
pid=$!
for _ in $(seq 100); do
    window=$(xdotool search --name "KAVRIK 635-3 HFDL Decoder" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "no window" >&2; kill "$pid"; exit 1; }
sleep 1
# The "Spectrum" box (control 1031) and the "Squitters" box (1023), found by their places in
# dialog units (x 338, y 100 and 89); the window is 452 by 280 units.
eval "$(xdotool getwindowgeometry --shell "$window")"
x=$((338 * WIDTH / 452 + 6))
xdotool mousemove --window "$window" "$x" $((100 * HEIGHT / 280 + 8)) click 1

seconds="${KAVRIK_MEASURE_SECONDS:-118}"
start=$(awk '{print $14 + $15}' "/proc/$pid/stat")
began=$(date +%s.%N)
# Halfway, the waterfall has filled its width: the screenshots, with the Squitters window
# opened for its own.
sleep $((seconds / 2))
[ -n "$shots" ] && mkdir -p "$shots" && import -display "$DISPLAY" -window "$window" "$shots/window.png"
xdotool mousemove --window "$window" "$x" $((89 * HEIGHT / 280 + 8)) click 1
sleep 1
squitters=$(xdotool search --name "^Squitters$" | head -1 || true)
[ -n "$shots" ] && [ -n "$squitters" ] && import -display "$DISPLAY" -window "$squitters" "$shots/squitters.png"
sleep $((seconds - seconds / 2 - 1))
ended=$(date +%s.%N)
cpu=$(awk '{print $14 + $15}' "/proc/$pid/stat")
peak=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
kill -TERM "$pid"
wait "$pid" || true
awk -v c="$((cpu - start))" -v t="$ticks" -v a="$began" -v b="$ended" -v m="$peak" 'BEGIN {
    s = b - a; printf "window mode, demo at its own speed, spectrum on: %.1f s of CPU in %.1f s = %.1f%% of one core; peak resident %.1f MB\n", c / t, s, 100 * c / t / s, m / 1024 }'
