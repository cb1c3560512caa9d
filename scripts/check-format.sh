#!/usr/bin/env bash
# Checks that every C++ file tracked by git follows .clang-format; lists the
# files that do not and fails. Outside a git checkout there is nothing to check.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "format check skipped: not a git checkout"
  exit 0
fi
report="$(git ls-files -z -- '*.h' '*.hpp' '*.c' '*.cc' '*.cpp' |
  xargs -0 -r clang-format --dry-run --Werror 2>&1 >/dev/null)" && status=0 || status=$?
if [ "$status" -ne 0 ]; then
  echo "These files do not follow .clang-format (fix with clang-format -i):"
  printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/  \1/p' | sort -u
  [ -n "$report" ] || echo "  (clang-format failed: status $status)"
  exit 1
fi
echo "format: every tracked C++ file follows .clang-format"
