#!/usr/bin/env bash
# run_target.sh TARGET CORPUS WORK [libFuzzer options...]
#
# Runs one fuzz target over its seed corpus CORPUS (kept in the repository,
# never written) with a fresh working corpus WORK/corpus for what it finds
# new. Inputs that crash, leak, time out or fail a check are kept in
# WORK/findings; any finding fails the run. The files a target makes for
# its inputs go into WORK/tmp (TMPDIR).
set -euo pipefail
target=$1 corpus=$2 work=$3
shift 3
rm -rf "$work"
mkdir -p "$work/corpus" "$work/findings" "$work/tmp"
export TMPDIR="$work/tmp"
"$target" -artifact_prefix="$work/findings/" "$@" "$work/corpus" "$corpus"
