#!/usr/bin/env bash
# Soak: a day of audio through standard input (the bundled demo recording over and over, as raw
# 16-bit samples), all display options on, the way a receiver feeding kavrik around the clock
# would. Reports kavrik's peak resident set after the first hour and at the end, which must stay
# flat, and the wall time. Not a test: a full day takes several CPU-minutes.
#
#   bench/soak_stdin.sh [BUILD_DIR] [HOURS]      (default build/release, 24)
set -euo pipefail
build="${1:-build/release}"
hours="${2:-24}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/configs"
python3 - "$build/ui/kavrik/kavrik" "$root/samples/demo.wav" "$work" "$hours" <<'PY'
import subprocess, sys, time, wave

kavrik, demo, work, hours = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
with wave.open(demo) as w:
    assert w.getframerate() == 7200 and w.getsampwidth() == 2 and w.getnchannels() == 1
    pcm = w.readframes(w.getnframes())
bytes_per_hour = 7200 * 2 * 3600

def peak(pid):
    with open(f"/proc/{pid}/status") as status:
        fields = dict(line.split(":", 1) for line in status)
    return int(fields["VmHWM"].split()[0]) / 1024, int(fields["VmRSS"].split()[0]) / 1024

start = time.monotonic()
p = subprocess.Popen([kavrik, "--input", "-", "--show", "all", "--workdir", work],
                     stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
sent, reports, next_report = 0, [], 1
total = int(hours * bytes_per_hour)
while sent < total:
    piece = pcm[: total - sent]
    p.stdin.write(piece)
    sent += len(piece)
    while next_report <= hours and sent >= next_report * bytes_per_hour:
        hwm, rss = peak(p.pid)
        reports.append((next_report, hwm, rss))
        if next_report in (1, hours) or next_report % 6 == 0:
            print(f"after {next_report:4.0f} h of audio ({time.monotonic() - start:6.0f} s): "
                  f"peak resident {hwm:.1f} MB, resident now {rss:.1f} MB", flush=True)
        next_report += 1
hwm, rss = peak(p.pid)
p.stdin.close()
status = p.wait()
first = reports[0][1] if reports else hwm
print(f"{hours:g} h of audio in {time.monotonic() - start:.0f} s, exit status {status}: "
      f"peak resident {first:.1f} MB after 1 h, {hwm:.1f} MB at the end ({hwm - first:+.1f} MB)")
sys.exit(0 if status == 0 else 1)
PY
