#!/usr/bin/env bash
# Sets up, builds and runs every test suite.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${STICKORA_BUILD_DIR:-$here/build}"
"$here/scripts/setup.sh"
cmake --build "$build"
cd "$build"
# Long-running labels (fuzzing) are left to explicit runs: ctest -L fuzz
ctest --output-on-failure -j "$(nproc)" -LE fuzz "$@"
