#!/usr/bin/env bash
# Builds the fuzz targets and runs each of them for a chosen time.
#   scripts/fuzz.sh [seconds per target, 30 by default] [more ctest arguments, e.g. -R picture]
# Two targets run at once, one worker each. A failing input is kept next to
# the target's corpus in the build tree (build/fuzz/corpus/<target>/ and
# build/tests/tilepress/fuzz_corpus/ for the tilepress reader); see the
# output of the failed test for its name.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${STICKORA_BUILD_DIR:-$here/build}"
seconds="${1:-30}"
shift || true
cd "$build"
STICKORA_FUZZ_SECONDS="$seconds" ctest --output-on-failure -j 2 -L fuzz "$@"
