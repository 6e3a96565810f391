#!/usr/bin/env bash
# The manual's pictures of the aircraft map: kavrik plays the demo recording at its own speed
# under Xvfb with "DxAtlas" checked from the start; at the end the map is taken with the cursor
# resting on BA0117 (its details along the bottom), then zoomed in over the North Atlantic.
#
#   scripts/map-screenshots.sh [BUILD_DIR] [SHOTS_DIR]   (default build/release, docs/images)
#
# Needs xvfb-run, xdotool and ImageMagick's import (scripts/dev.sh installs them). Takes about
# two minutes, the length of the recording.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
shots="${2:-$root/docs/images}"
if [ -z "${KAVRIK_IN_XVFB:-}" ]; then
    KAVRIK_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$shots"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A first run, whatever this user's kavrik remembers; and nothing of it is remembered after.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$work/configs" "$work/logfiles" "$shots"

"$build/ui/kavrik/kavrik" --input "$root/samples/demo.wav" --workdir "$work" 2>/dev/null &
pid=$!
for _ in $(seq 100); do
    window=$(xdotool search --name "KAVRIK 635-3 HFDL Decoder" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "no window" >&2; kill "$pid"; exit 1; }
sleep 1
# The "DxAtlas" box (control 1020) by its place in dialog units (x 398, y 67); the window is
# 452 by 280 units.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((398 * WIDTH / 452 + 6)) $((67 * HEIGHT / 280 + 8)) click 1
sleep 2
map=$(xdotool search --name "^KAVRIK Map$" | head -1 || true)
[ -n "$map" ] || { echo "no map" >&2; kill "$pid"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$map")"
sleep "${KAVRIK_DEMO_SECONDS:-118}"

# BA0117's last position, 30.75 W 51.72 N, in the whole-world view of a 500 x 250 map.
xdotool mousemove $((X + 207)) $((Y + 53))
sleep 1
import -display "$DISPLAY" -window "$map" "$shots/map.png"
xdotool mousemove $((X + 215)) $((Y + 60))
for _ in 1 2 3 4 5 6 7; do xdotool click 4; sleep 0.2; done
xdotool mousemove $((X + 480)) $((Y + 20))
sleep 1
import -display "$DISPLAY" -window "$map" "$shots/map-zoomed.png"
kill -TERM "$pid"
wait "$pid" || true
