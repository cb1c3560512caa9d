#!/usr/bin/env bash
# Configures and builds one tree:
#   scripts/build.sh BUILD_DIR [cmake options...] [--target TARGET...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$1"
shift
options=()
targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--target" ] && [ $# -ge 2 ]; then
    targets+=(--target "$2")
    shift 2
  else
    options+=("$1")
    shift
  fi
done
jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S "$here" -B "$dir" -G Ninja "${options[@]}"
cmake --build "$dir" -j "$jobs" "${targets[@]}"
