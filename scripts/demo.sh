#!/usr/bin/env bash
# Decodes the bundled demo input with the build in $1 and prints what was decoded.
set -euo pipefail
build="$1"
echo "demo: nothing to decode yet"
