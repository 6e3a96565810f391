#!/usr/bin/env bash
# Whole-program speed and memory on many channels, the way a user runs it: kavrik --headless
# reading a wideband CF32 file (made by kavrik-widesynth: four bursts of modes 0, 2, 4 and 6 on
# every channel, 15 dB SNR) through the channelizer into one receiver per channel, all display
# options on, text to a file. Three bands: 13 channels at 768 kS/s, 30 at 2.048 MS/s and 50 at
# 2.5 MS/s; each decoded with --threads 1 and 2, every run repeated. Prints, for each, the
# fastest CPU time and wall time, the real-time factors, the peak resident set, the bursts
# decoded (and of them those whose preamble had no errors) of those sent, and the load average
# before and after (the machine may be shared).
#
#   bench/program_channels.sh [BUILD_DIR [ROUNDS]]   (build/release, 3)
#
# KAVRIK_CHANNELS_DIR=PATH keeps (or reuses) the synthesized bands there.
set -euo pipefail
build="${1:-build/release}"
rounds="${2:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/configs"
bands="${KAVRIK_CHANNELS_DIR:-$work}"
mkdir -p "$bands"

# name rate first-kHz spacing-kHz count
configs=("13x768k 768000 8800 50 13" "30x2048k 2048000 8400 25 30" "50x2500k 2500000 8000 40 50")

channel_list() {  # first spacing count -> "8400 8425 ..."
    python3 -c "print(' '.join(str($1 + $2 * c) for c in range($3)))"
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

run() {  # file rate threads channels... -> "cpu wall rss bursts clean" (clean: no errors in the preamble)
    local file="$1" rate="$2" threads="$3"
    shift 3
    /usr/bin/time -f '%U %S %e %M' -o "$work/time" "$build/ui/kavrik/kavrik" --headless --show all --workdir "$work" \
        --threads "$threads" --iq-file "$file" --sample-format CF32 --sample-rate "$rate" "$@" >"$work/text" 2>/dev/null
    read -r user sys wall rss <"$work/time"
    python3 -c "print(f'{$user + $sys:.3f} $wall $rss $(grep -c '^Preamble' "$work/text" || true) $(grep -c '^Preamble.* Errors 0 *$' "$work/text" || true)')"
}

printf 'load average before: %s\n' "$(load)"
printf '%-9s %7s %7s %7s %9s %7s %10s %7s %7s %7s\n' band threads "CPU s" "wall s" "x RT wall" "x RT CPU" "peak MB" bursts clean sent
for config in "${configs[@]}"; do
    read -r name rate first spacing count <<<"$config"
    read -ra channels <<<"$(channel_list "$first" "$spacing" "$count")"
    file="$bands/$name.cf32"
    if [ ! -s "$file" ] || [ ! -s "$bands/$name.sent" ]; then
        "$build/tools/widesynth/kavrik-widesynth" --out "$file" --rate "$rate" --channels "$(IFS=,; echo "${channels[*]}")" \
            --mode 0,2,4,6 --bursts 4 --gap 1.0 --snr 15 --seed 7 >"$bands/$name.sent"
    fi
    sent=$(grep -c '^channel' "$bands/$name.sent")
    seconds=$(python3 -c "import os; print(os.path.getsize('$file') / 8 / $rate)")
    for threads in 1 2; do
        best_cpu="" best_wall="" peak=0 bursts=0 clean=0
        for ((r = 0; r < rounds; ++r)); do
            read -r cpu wall rss decoded errorless < <(run "$file" "$rate" "$threads" "${channels[@]}")
            if [ -z "$best_cpu" ] || python3 -c "import sys; sys.exit(0 if $cpu < $best_cpu else 1)"; then best_cpu=$cpu; fi
            if [ -z "$best_wall" ] || python3 -c "import sys; sys.exit(0 if $wall < $best_wall else 1)"; then best_wall=$wall; fi
            if [ "$rss" -gt "$peak" ]; then peak=$rss; fi
            bursts=$decoded clean=$errorless
        done
        python3 -c "print(f'{\"$name\":9s} {$threads:7d} {$best_cpu:7.2f} {$best_wall:7.2f} {$seconds / $best_wall:9.1f} {$seconds / $best_cpu:7.1f} {$peak / 1024:10.1f} {$bursts:7d} {$clean:7d} {$sent:7d}')"
    done
    printf '%-9s %.1f s of band, %d channels at %s S/s\n' "$name" "$seconds" "$count" "$rate"
done
printf 'load average after: %s\n' "$(load)"
