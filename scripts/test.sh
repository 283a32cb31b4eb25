#!/usr/bin/env bash
# Sets up, builds and runs every test suite.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${STICKORA_BUILD_DIR:-$here/build}"
"$here/scripts/setup.sh"
cmake --build "$build"
cd "$build"
# A test that hangs fails after five minutes; the suites labelled "slow" carry
# a longer limit of their own.
ctest --output-on-failure --timeout 300 -j "$(nproc)" -LE fuzz "$@"
# The fuzz targets get a smoke run, not a search: built with clang and the
# sanitizers, each runs a few seconds on its seeds. Longer runs: scripts/fuzz.sh.
STICKORA_FUZZ_SECONDS=5 ctest --output-on-failure --timeout 300 -j "$(nproc)" -L fuzz
