#!/usr/bin/env bash
# Configures and builds one tree: scripts/build.sh BUILD_DIR [cmake options...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$1"
shift
jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S "$here" -B "$dir" -G Ninja "$@"
cmake --build "$dir" -j "$jobs"
