#!/usr/bin/env bash
# Runs one libFuzzer target for STICKORA_FUZZ_SECONDS (30 by default) with one
# worker; fails on any crash, leak, sanitizer report, hang or memory blow-up.
#   run_fuzzer.sh <fuzzer> <corpus folder> [more libFuzzer flags and seed folders]
# A flag given here wins over the same flag's default below (libFuzzer takes
# the last), e.g. -rss_limit_mb=1024.
# New inputs and the input of any failure (crash-*, leak-*, timeout-*, oom-*)
# land in the corpus folder; the seed folders are only read.
set -euo pipefail
fuzzer="$1"
corpus="$2"
shift 2
mkdir -p "$corpus"
# Targets that write files per input run ten times faster in memory. libFuzzer
# ends without the targets' clean-up, so their files go to a folder of the run.
base="${TMPDIR:-/tmp}"
if [[ -z "${TMPDIR:-}" && -d /dev/shm && -w /dev/shm ]]; then base=/dev/shm; fi
TMPDIR="$(mktemp -d "$base/stickora-fuzz.XXXXXX")"
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
# Standard output is closed: the code under test may log there on every input.
"$fuzzer" -max_total_time="${STICKORA_FUZZ_SECONDS:-30}" -rss_limit_mb=2560 -timeout=20 \
  -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$corpus/" "$corpus" "$@"
