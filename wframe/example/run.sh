#!/usr/bin/env bash
# Runs the example on a copy of this folder (a run writes the machine state
# back into state.json) and prints the screen dump.
# Usage: run.sh [BIN_DIR]   (default: build/bin of the repository)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(basename "$(dirname "$here")")
bin=${1:-$here/../../build/bin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here"/state.json "$here"/un3a.dat "$here"/keys.txt "$work"/
[ -f "$here"/clrwnd2.bin ] && cp "$here"/clrwnd2.bin "$work"/
"$bin/$program" --state "$work/state.json" --keys "$work/keys.txt" --dump "$work/screen.dump"
cat "$work/screen.dump"
