#!/usr/bin/env bash
# Installs what is missing, builds Cantobox and starts it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/build.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCANTOBOX_TESTS=OFF -DCANTOBOX_BENCH=OFF
exec "$here/build/cantobox" "$@"
