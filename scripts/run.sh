#!/usr/bin/env bash
# Sets up, builds and starts Stickora.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${STICKORA_BUILD_DIR:-$here/build}"
"$here/scripts/setup.sh"
cmake --build "$build" --target stickora
exec "$build/bin/stickora" "$@"
