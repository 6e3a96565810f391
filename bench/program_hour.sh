#!/usr/bin/env bash
# Whole-program speed and memory: synthesizes an hour of bursts (all eight modes, 15 dB SNR,
# mild fading) and decodes it with kavrik from the file, all display options on. Prints the
# real-time factor (audio seconds per second of CPU and of wall time) and the peak resident set.
#
#   bench/program_hour.sh [BUILD_DIR [exact|enhanced] [KAVRIK OPTIONS...]]   (default build/release, enhanced)
#
# Options after the build folder (and the receiver) go to kavrik, e.g. --output json:file:/tmp/hour.json
# to measure the JSON lines as well.
set -euo pipefail
build="${1:-build/release}"
shift || true
receiver=enhanced
case "${1:-}" in exact|enhanced) receiver="$1"; shift ;; esac
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/configs"
"$build/tools/synth/kavrik-synth" --out "$work/hour.wav" --mode 6,4,2,0,7,5,3,1 --random-bytes=60 \
    --bursts 720 --gap 2.2 --snr 15 --channel good --seed 11 >/dev/null
seconds=$(python3 -c "import wave; w = wave.open('$work/hour.wav'); print(w.getnframes() / w.getframerate())")
/usr/bin/time -f '%e %U %S %M' -o "$work/time" "$build/ui/kavrik/kavrik" --input "$work/hour.wav" --show all \
    --receiver "$receiver" --workdir "$work" "$@" >"$work/text"
read -r wall user sys rss <"$work/time"
python3 - "$seconds" "$wall" "$user" "$sys" "$rss" "$(grep -c '^Preamble' "$work/text")" <<'PY'
import sys
audio, wall, user, sys_, rss, bursts = map(float, sys.argv[1:])
print(f"audio {audio:.0f} s, {bursts:.0f} bursts: wall {wall:.2f} s ({audio / wall:.0f}x real time), "
      f"CPU {user + sys_:.2f} s ({audio / (user + sys_):.0f}x), peak resident {rss / 1024:.1f} MB")
PY
