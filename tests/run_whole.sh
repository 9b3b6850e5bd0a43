#!/usr/bin/env bash
# Runs one test program whole (every test in one process, in order) from an
# empty folder of its own, with a private home and runtime folder, and removes
# that folder afterwards. Arguments after the program go to it.
set -euo pipefail
program=$1
shift
scratch=$(mktemp -d "${TMPDIR:-/tmp}/grinvale-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/home" "$scratch/run" "$scratch/work"
cd "$scratch/work"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run"
"$program" "$@"
