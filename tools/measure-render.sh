#!/bin/sh
# Frames a second of the real game, windowed on Xvfb with Mesa's software
# renderer on two cores (taskset -c 0,1, LP_NUM_THREADS=2), vsync off: each
# run's figure as the game logs it at exit, then the median of the runs.
#
#   tools/measure-render.sh GAME [SECONDS] [--scene NAME] [--size WxH] [--runs N] [--data DIR] [-- GAME ARGS...]
#
# Defaults: 10 s, the render_bench scene, 1280x720, one run, a fresh data
# folder; --data starts each run from a copy of DIR (its store: the race
# level, the garage's vehicle...). Arguments after -- go to the game (e.g.
# --antialias off, --shadows map, --content DIR).
set -eu
game=$1
shift
seconds=10
case "${1:-}" in [0-9]*) seconds=$1; shift ;; esac
scene=render_bench
size=1280x720
runs=1
from=""
while [ $# -gt 0 ]; do
    case "$1" in
    --scene) scene=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --data) from=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "measure-render: unknown option $1" >&2; exit 2 ;;
    esac
done
width=${size%x*}
height=${size#*x}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
figures=""
i=0
while [ "$i" -lt "$runs" ]; do
    i=$((i + 1))
    if [ -n "$from" ]; then
        rm -rf "$data" && mkdir -p "$data" && cp -R "$from"/. "$data"/
    fi
    line=$(LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -a -s "-screen 0 ${width}x${height}x24" \
        "$game" --scene "$scene" --data-dir "$data" --no-ads --no-vsync --width "$width" --height "$height" \
        --seconds "$seconds" "$@" 2>&1 | grep 'frames a second' | tail -n 1)
    fps=$(printf '%s\n' "$line" | sed -n 's/.*(\([0-9.]*\) frames a second.*/\1/p')
    work=$(printf '%s\n' "$line" | sed -n 's/.*; \(.*\) a frame).*/\1/p')
    echo "run $i: ${fps:-?} fps ($scene, ${size}, ${work:-?} a frame, load $(cut -d' ' -f1 /proc/loadavg))" >&2
    figures="$figures ${fps:-0}"
done
printf '%s\n' $figures | sort -n | awk '{ a[NR] = $1 } END { m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "median %.1f fps over %d runs\n", m, NR }'
