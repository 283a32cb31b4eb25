#!/usr/bin/env bash
# Builds the fuzz targets and runs each of them for a chosen time.
#   scripts/fuzz.sh [-j jobs] [seconds per target, 30 by default] [more ctest arguments, e.g. -R picture]
# Sets up and configures the build folder first when needed (scripts/setup.sh).
# Build jobs: -j, else CMAKE_BUILD_PARALLEL_LEVEL, else the build tool's own
# choice. Two targets run at once, one worker each. A failing input is kept
# next to the target's corpus in the build tree (build/fuzz/corpus/<target>/
# and build/tests/tilepress/fuzz_corpus/ for the tilepress reader); see the
# output of the failed test for its name.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${STICKORA_BUILD_DIR:-$here/build}"
case "${1:-}" in
  -j) export CMAKE_BUILD_PARALLEL_LEVEL="$2"; shift 2 ;;
  -j*) export CMAKE_BUILD_PARALLEL_LEVEL="${1#-j}"; shift ;;
esac
seconds="${1:-30}"
shift || true
"$here/scripts/setup.sh"
cd "$build"
# A run longer than ctest's default limit must not be cut short.
STICKORA_FUZZ_SECONDS="$seconds" ctest --output-on-failure -j 2 --timeout $((seconds + 900)) -L fuzz "$@"
