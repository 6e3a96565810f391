#!/usr/bin/env bash
# Makes the bundled demo: samples/demo.wav (kavrik-synth's traffic mode, seed 7, four 32-second
# frames cut to 118 s: clean, fading, low SNR, clean) and samples/demo-transcript.txt (what the
# decoder flushes for it with every display option but HEX on, the wall clock pinned), written by
# the end-to-end test in regeneration mode. Review the difference before committing.
#
#   scripts/make-demo.sh [BUILD_DIR]     (default build/release)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/release}"
cd "$root"

cmake --build "$build" --target kavrik-synth protocol_demo_tests -j 2
"$build/tools/synth/kavrik-synth" --traffic --frames 4 --seed 7 --out samples/demo.wav
KAVRIK_REGENERATE_GOLDEN=1 "$build/tests/protocol/protocol_demo_tests" --gtest_filter='DemoRecording.*' >/dev/null
"$build/tests/protocol/protocol_demo_tests" --gtest_filter='DemoRecording.*'
ls -l samples/demo.wav samples/demo-transcript.txt
