#!/bin/sh
# Frames a second of the real game, windowed on Xvfb with Mesa's software
# renderer, in the render_bench scene (200 meshes, shadowed sun) at 1280x720
# on two cores, vsync off. Usage: tools/measure-render.sh GAME [SECONDS]
set -eu
game=$1
seconds=${2:-10}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -a -s "-screen 0 1280x720x24" \
    "$game" --scene render_bench --data-dir "$data" --no-ads --no-vsync --seconds "$seconds" 2>&1 |
    grep 'frames a second' >&2
