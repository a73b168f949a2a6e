#!/usr/bin/env bash
# Whole-process figures, each beside /bin/true measured in the same run:
#   persona as its own executable with the state file in and out,
#   the demo lesson headless, its peak memory, and one PNG of a text screen.
# Usage: bench/process.sh [BUILD_DIR]   (default build-release; a release build)
# Needs hyperfine (scripts/setup installs it). Times are medians of interleaved
# runs; on a shared machine they move by a few tenths of a millisecond.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
bin=$build/bin
runs=${RUNS:-300}
for exe in persona lesson; do
  [ -x "$bin/$exe" ] || { echo "bench/process.sh: $bin/$exe is missing; build the release preset first" >&2; exit 2; }
done
command -v hyperfine >/dev/null || { echo "bench/process.sh: hyperfine is missing (scripts/setup)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# persona's state as a driver leaves it: the example, after one run that wrote
# the whole machine back (screen, keys, file 1).
cp examples/persona/state.json "$work/state.json"
"$bin/persona" --state "$work/state.json" >/dev/null
cp examples/persona/state.json "$work/state.json"
"$bin/persona" --state "$work/state.json" >/dev/null
state_bytes=$(stat -c %s "$work/state.json")

hyperfine -N --style none --warmup 30 --runs "$runs" --export-json "$work/h.json" \
  "/bin/true" \
  "$bin/persona --state $work/state.json" \
  "$bin/lesson --headless --lesson lessons/demo --keys lessons/demo/demo-keys.txt" >/dev/null 2>&1

"$bin/lesson" --headless --lesson lessons/demo --keys lessons/demo/demo-keys.txt --png "$work/end.png" >/dev/null
peak_kb=$( { /usr/bin/time -f %M "$bin/lesson" --headless --lesson lessons/demo \
             --keys lessons/demo/demo-keys.txt >/dev/null; } 2>&1 | tail -1)
png_bytes=$(stat -c %s "$work/end.png")

python3 - "$work/h.json" "$state_bytes" "$peak_kb" "$png_bytes" "$bin" <<'EOF'
import json, os, subprocess, sys
h = json.load(open(sys.argv[1]))["results"]
med = [r["median"] * 1000 for r in h]
true_ms, persona_ms, lesson_ms = med
state_bytes, peak_kb, png_bytes, bin_dir = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
def objects(exe):
    out = subprocess.run(["ldd", os.path.join(bin_dir, exe)], capture_output=True, text=True).stdout
    return len([l for l in out.splitlines() if "=>" in l or "ld-linux" in l])
print(f"{'figure':52} {'median':>10} {'x /bin/true':>12}  goal")
print(f"{'/bin/true':52} {true_ms:8.2f}ms {1:12.1f}")
print(f"{'persona, state in and out (' + str(state_bytes) + ' B file)':52} {persona_ms:8.2f}ms {persona_ms/true_ms:12.1f}  <= 2.5 ms, <= 3 x")
print(f"{'lesson --headless, the demo lesson':52} {lesson_ms:8.2f}ms {lesson_ms/true_ms:12.1f}  <= 4 ms")
print(f"{'lesson --headless, peak memory':52} {peak_kb/1024:8.2f}MB {'':12}  <= 6 MB")
print(f"{'PNG of the demo end screen, size':52} {png_bytes/1024:8.1f}KB {'':12}  <= 20 KB")
print(f"shared objects loaded: persona {objects('persona')}, lesson {objects('lesson')}")
EOF
