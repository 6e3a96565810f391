#!/usr/bin/env bash
# Whole-program speed on dense traffic, the way a user runs it: kavrik --headless reading a
# recording on its own source thread, all display options on, text to a file. About 600 s of
# bursts back to back (all eight modes, one stretch each at 5, 10, 15, 20, 25 and 30 dB SNR,
# mild fading), decoded by both receivers under several placements of the allocator's heap,
# each run repeated; prints the fastest CPU time of each, the real-time factor and the peak
# resident set. A receiver whose speed depends on where its state or the thread's stack lands
# shows here as a spread between the placements.
#
#   bench/program_dense.sh [BUILD_DIR [ROUNDS [RECEIVERS]]]   (build/release, 5, "enhanced exact")
#
# KAVRIK_DENSE_WAV=PATH keeps (or reuses) the synthesized recording. KAVRIK_DENSE_TRAFFIC=1
# decodes instead a traffic session of about the same length (kavrik-synth --traffic: valid
# messages, modes 0 to 6, 24/20/5 dB), where the enhanced receiver's frame checks mostly pass.
# KAVRIK_DENSE_CHECKED=1 makes the same dense bursts with payloads whose frame checks pass
# (kavrik-synth --checked-bytes): every mode and SNR of the dense recording, and the enhanced
# receiver's further passes only for bursts that came through damaged.
set -euo pipefail
build="${1:-build/release}"
rounds="${2:-5}"
receivers="${3:-enhanced exact}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/configs"
wav="${KAVRIK_DENSE_WAV:-$work/dense.wav}"
if [ ! -s "$wav" ] && [ -n "${KAVRIK_DENSE_TRAFFIC:-}" ]; then
    "$build/tools/synth/kavrik-synth" --traffic --frames 19 --seed 5 --out "$wav" >/dev/null
elif [ ! -s "$wav" ]; then
    parts=()
    seed=21
    payload=(--random-bytes=60)
    [ -n "${KAVRIK_DENSE_CHECKED:-}" ] && payload=(--checked-bytes)
    for snr in 5 10 15 20 25 30; do
        "$build/tools/synth/kavrik-synth" --out "$work/part$snr.wav" --mode 6,4,2,0,7,5,3,1 "${payload[@]}" \
            --bursts 29 --gap 0.3 --snr "$snr" --channel good --seed "$seed" >/dev/null
        parts+=("$work/part$snr.wav")
        seed=$((seed + 1))
    done
    sox "${parts[@]}" "$wav"
fi
seconds=$(python3 -c "import wave; w = wave.open('$wav'); print(w.getnframes() / w.getframerate())")

# Allocator placements: glibc's defaults, a small top pad (the heap grows in small steps, so the
# receiver lands elsewhere in its page) and a large one.
placements=("default:" "top_pad_4k:glibc.malloc.top_pad=4096" "top_pad_1m:glibc.malloc.top_pad=1048576")

run() {  # receiver tunables -> "cpu rss"
    GLIBC_TUNABLES="$2" /usr/bin/time -f '%U %S %M' -o "$work/time" "$build/ui/kavrik/kavrik" --headless --input "$wav" \
        --show all --receiver "$1" --workdir "$work" >"$work/text.$1" 2>/dev/null
    read -r user sys rss <"$work/time"
    python3 -c "print(f'{$user + $sys:.3f} $rss')"
}

declare -A best peak
# Interleaved: every round runs every receiver under every placement, so that the load of a
# shared machine falls on all of them alike.
for ((r = 0; r < rounds; ++r)); do
    for receiver in $receivers; do
        for p in "${placements[@]}"; do
            key="$receiver ${p%%:*}"
            read -r cpu rss < <(run "$receiver" "${p#*:}")
            if [ -z "${best[$key]:-}" ] || python3 -c "import sys; sys.exit(0 if $cpu < ${best[$key]} else 1)"; then
                best[$key]=$cpu
            fi
            if [ -z "${peak[$key]:-}" ] || [ "$rss" -gt "${peak[$key]}" ]; then peak[$key]=$rss; fi
        done
    done
done

printf 'audio %.0f s; %s rounds, fastest CPU time of each\n' "$seconds" "$rounds"
printf '%-9s %-11s %8s %10s %9s\n' receiver placement "CPU s" "x realtime" "peak MB"
for receiver in $receivers; do
    for p in "${placements[@]}"; do
        key="$receiver ${p%%:*}"
        python3 -c "print(f'{\"$receiver\":9s} {\"${p%%:*}\":11s} {${best[$key]}:8.2f} {$seconds / ${best[$key]}:10.0f} {${peak[$key]} / 1024:9.1f}')"
    done
    printf '%-9s bursts decoded: %s\n' "$receiver" "$(grep -c '^Preamble' "$work/text.$receiver" || true)"
done
