#!/usr/bin/env bash
# Formats every C++ source and header of the tree with .clang-format.
#
#   scripts/format.sh            rewrite the files in place
#   scripts/format.sh --check    change nothing; list the files that differ and fail if any do
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
mode=fix
case "${1:-}" in
    "") ;;
    --check) mode=check ;;
    *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac

command -v clang-format >/dev/null || { echo "clang-format is not installed (apt-get install clang-format)" >&2; exit 2; }
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' ':!:fuzz/corpus/*')
[ ${#files[@]} -gt 0 ] || exit 0

if [ "$mode" = fix ]; then
    printf '%s\0' "${files[@]}" | xargs -0 -n 50 clang-format -i --style=file
    exit 0
fi
# --dry-run --Werror exits non-zero and names each file that formatting would change.
if ! printf '%s\0' "${files[@]}" | xargs -0 -n 50 clang-format --dry-run --Werror --style=file 2>/tmp/format-check.$$; then
    grep -o '^[^:]*\.\(cpp\|h\):' /tmp/format-check.$$ | sort -u | sed 's/:$//'
    rm -f /tmp/format-check.$$
    echo "format check failed: run scripts/format.sh" >&2
    exit 1
fi
rm -f /tmp/format-check.$$
echo "format check passed: ${#files[@]} files"
