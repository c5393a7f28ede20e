#!/usr/bin/env bash
# Headless start to the first frame of scene 0: wall time over repeated runs
# (median and worst) and peak resident memory, for docs/performance.md.
# Usage: tools/measure-startup.sh [path/to/drivingacademy] [runs]
set -euo pipefail
exe="${1:-build/game/src/app/drivingacademy}"
runs="${2:-30}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$exe" --headless --frames 1 --unthrottled --data-dir "$dir" --log-level warn # first run creates the store
python3 - "$exe" "$runs" "$dir" <<'PY'
import subprocess, sys, time, statistics, resource
exe, runs, d = sys.argv[1], int(sys.argv[2]), sys.argv[3]
times = []
for _ in range(runs):
    t = time.perf_counter()
    subprocess.run([exe, "--headless", "--frames", "1", "--unthrottled", "--data-dir", d, "--log-level", "warn"], check=True)
    times.append((time.perf_counter() - t) * 1000)
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
print(f"start to first frame: median {statistics.median(times):.1f} ms, worst {max(times):.1f} ms over {runs} runs; peak RSS {peak:.1f} MiB")
PY
