#!/usr/bin/env bash
# The figures of "fast and small", each whole-process one beside /bin/true
# measured in the same run:
#   persona as its own executable with the state file in and out (and, on
#   tmpfs, without the cost of the disk flushes), the demo lesson headless and
#   its peak memory, the shared objects each executable loads, one PNG of a
#   full text screen and a state file of 10,000 driver fields (Google
#   Benchmark), and the exception that ends a program.
# Usage: bench/process.sh [BUILD_DIR]   (default build-release, a release build)
# Needs hyperfine and GNU time (scripts/setup installs them). Whole-process times are medians
# of ROUNDS (default 5) interleaved rounds of RUNS (default 100) runs each, so
# that the load of a shared machine falls on every command alike.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
bin=$build/bin
runs=${RUNS:-100}
rounds=${ROUNDS:-5}
for exe in persona lesson lpc_bench lpc_switch_cost lpc_switch_cost_shared; do
  [ -x "$bin/$exe" ] || { echo "bench/process.sh: $bin/$exe is missing; build the release preset first" >&2; exit 2; }
done
command -v hyperfine >/dev/null || { echo "bench/process.sh: hyperfine is missing (scripts/setup)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "bench/process.sh: /usr/bin/time (GNU time) is missing (scripts/setup)" >&2; exit 2; }

work=$(mktemp -d)
shm=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work" "$shm"' EXIT
# persona's state as a driver leaves it: the example after one run, which
# wrote the whole machine back (screen, keys, file 1).
for dir in "$work" "$shm"; do
  cp examples/persona/state.json "$dir/state.json"
  "$bin/persona" --state "$dir/state.json" >/dev/null
done
state_bytes=$(stat -c %s "$work/state.json")
keys=lessons/demo/demo-keys.txt

for r in $(seq "$rounds"); do
  hyperfine -N --style none --warmup 10 --runs "$runs" --export-json "$work/h$r.json" \
    "/bin/true" \
    "$bin/persona --state $work/state.json" \
    "$bin/persona --state $shm/state.json" \
    "$bin/lesson --headless --lesson lessons/demo --keys $keys" >/dev/null 2>&1
done

"$bin/lesson" --headless --lesson lessons/demo --keys $keys --png "$work/end.png" >/dev/null
peak_kb=$( { /usr/bin/time -f %M "$bin/lesson" --headless --lesson lessons/demo --keys $keys >/dev/null; } 2>&1 | tail -1)
png_end=$(stat -c %s "$work/end.png")
"$bin/lpc_bench" --benchmark_filter='Png|StateWithDriverFields' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$work/gb.json" 2>/dev/null
switch_static=$("$bin/lpc_switch_cost")
switch_shared=$("$bin/lpc_switch_cost_shared")

python3 - "$work" "$rounds" "$state_bytes" "$peak_kb" "$png_end" "$bin" "$switch_static" "$switch_shared" <<'EOF'
import json, os, statistics, subprocess, sys
work, rounds = sys.argv[1], int(sys.argv[2])
state_bytes, peak_kb, png_end, bin_dir = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), sys.argv[6]
times = {}
for r in range(1, rounds + 1):
    for i, res in enumerate(json.load(open(f"{work}/h{r}.json"))["results"]):
        times.setdefault(i, []).extend(res["times"])
med = [statistics.median(times[i]) * 1000 for i in range(len(times))]
true_ms, persona_ms, persona_shm_ms, lesson_ms = med
gb = {b["run_name"]: b for b in json.load(open(f"{work}/gb.json"))["benchmarks"] if b.get("aggregate_name") == "median"}
def g(name): return gb[name]
def objects(exe):
    out = subprocess.run(["ldd", os.path.join(bin_dir, exe)], capture_output=True, text=True).stdout
    return len([l for l in out.splitlines() if "=>" in l or "ld-linux" in l])
n = len(times[0])
print(f"whole processes: medians of {n} runs each, {rounds} interleaved rounds (shared machine)")
print(f"{'figure':56} {'measured':>11} {'x true':>7}  goal")
print(f"{'/bin/true':56} {true_ms:9.2f}ms {1:7.1f}")
print(f"{'persona, state in and out (' + str(state_bytes) + ' B file, on disk)':56} {persona_ms:9.2f}ms {persona_ms/true_ms:7.1f}  <= 2.5 ms, <= 3 x")
print(f"{'persona, the same on tmpfs (no cost of the disk flushes)':56} {persona_shm_ms:9.2f}ms {persona_shm_ms/true_ms:7.1f}")
print(f"{'lesson --headless, the demo lesson':56} {lesson_ms:9.2f}ms {lesson_ms/true_ms:7.1f}  <= 4 ms")
print(f"{'lesson --headless, peak memory':56} {peak_kb/1024:9.2f}MB {'':7}  <= 6 MB")
t, gp = g("BM_PngTextScreen"), g("BM_PngGraphicsPage")
print(f"{'PNG 640 x 400 of a full text screen, encoded (GBench)':56} {t['real_time']:9.2f}ms {'':7}  <= 2 ms (CPU {t['cpu_time']:.2f} ms)")
print(f"{'  its size':56} {t['bytes']/1024:9.1f}KB {'':7}  <= 20 KB")
print(f"{'PNG of a graphics page':56} {gp['cpu_time']:9.2f}ms {'':7}  {gp['bytes']/1024:.1f} KB")
tf = g("BM_PngTextScreenFile/real_time")
print(f"{'PNG of a full text screen written (safe writer, flushed)':56} {tf['real_time']:9.2f}ms")
print(f"{'PNG of the demo lesson end screen, size':56} {png_end/1024:9.1f}KB")
a, b = g("BM_StateWithDriverFields/1000"), g("BM_StateWithDriverFields/10000")
print(f"{'state file of 1,000 driver fields, load and save':56} {a['real_time']:9.2f}ms")
print(f"{'state file of 10,000 driver fields, load and save':56} {b['real_time']:9.2f}ms {'':7}  <= 30 ms, <= 12 x the 1,000 ({b['real_time']/a['real_time']:.1f} x)")
print(f"shared objects loaded: persona {objects('persona')}, lesson {objects('lesson')}")
print(f"the switch (exception) with the runtime linked in: {sys.argv[7]}")
print(f"the switch (exception) with the runtime shared:    {sys.argv[8]}")
EOF
