#!/usr/bin/env bash
# Installs what is missing, builds Cantobox and runs the whole test suite:
# the normal build, then the AddressSanitizer + UndefinedBehaviorSanitizer
# build, then the threaded tests under ThreadSanitizer.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bash "$here/scripts/install-deps.sh"
jobs="$(nproc 2>/dev/null || echo 2)"
werror="-DCANTOBOX_WERROR=${CANTOBOX_WERROR:-OFF}"

# Tests never touch the real user's settings or sound card.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export CANTOBOX_FUZZ_SECONDS="${CANTOBOX_FUZZ_SECONDS:-20}"

# One line for each test that was skipped, with its reason.
show_skips() {
  local log="$1/Testing/Temporary/LastTest.log"
  [ -f "$log" ] || return 0
  awk '/: Skipped$/ { if ((getline why) > 0) reason = why; next }
       /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ {
         name = $0; sub(/^\[  SKIPPED \] /, "", name); sub(/ \([0-9]+ ms\)$/, "", name)
         print "SKIPPED " name ": " reason; reason = "" }' "$log"
}

echo "== build (RelWithDebInfo)"
bash "$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$werror"
echo "== tests"
(cd "$here/build" && ctest --output-on-failure -j "$jobs" --timeout 600)
show_skips "$here/build"

echo "== build (ASan + UBSan)"
bash "$here/scripts/build.sh" "$here/build-asan" -DCMAKE_BUILD_TYPE=Debug -DCANTOBOX_SANITIZE=ON \
  -DCANTOBOX_BENCH=OFF "$werror"
echo "== tests (ASan + UBSan)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$here/build-asan" && ctest --output-on-failure -j "$jobs" --timeout 900 -LE no_sanitizer)
show_skips "$here/build-asan"

# Only the programs of the threaded tests are built here.
echo "== build (ThreadSanitizer, threaded tests only)"
bash "$here/scripts/build.sh" "$here/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DCANTOBOX_TSAN=ON \
  -DCANTOBOX_BENCH=OFF "$werror" --target cantobox_tsan_tests
echo "== tests (ThreadSanitizer)"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
(cd "$here/build-tsan" && ctest --output-on-failure -j "$jobs" --timeout 900 -L tsan)
show_skips "$here/build-tsan"
