#!/usr/bin/env bash
# Rebuilds every model in content/models/ from the Blender scripts in
# tools/models/ (headless Blender; see docs/art.md).
# Usage: tools/make-models.sh            rebuild content/models/
#        tools/make-models.sh --check    rebuild into a temporary folder and fail,
#                                        naming each file that differs, is missing
#                                        or is extra, unless all match byte for byte
#        tools/make-models.sh --stats    rebuild into a temporary folder and print
#                                        the table of models (triangles, budget,
#                                        materials, nodes) as markdown
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-build}"
case "$mode" in
build | --check | --stats) ;;
*)
    echo "usage: tools/make-models.sh [--check | --stats]" >&2
    exit 2
    ;;
esac
if ! command -v blender >/dev/null; then
    echo "make-models: blender not found; install it with: sudo tools/install-deps.sh models" >&2
    exit 1
fi

# one script per group, in the order of the stats table
scripts=(vehicles people buildings roads nature snow race trackside spinning)
committed=content/models
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
out="$tmp/models"
mkdir -p "$out"

jobs="$(nproc)"
[ "$jobs" -gt 4 ] && jobs=4
start=$SECONDS
pids=()
for s in "${scripts[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    blender -b --factory-startup --python-exit-code 1 --python "tools/models/$s.py" -- "$out" \
        >"$tmp/$s.log" 2>&1 &
    pids+=("$!")
done
failed=0
for i in "${!scripts[@]}"; do
    if ! wait "${pids[$i]}"; then
        echo "make-models: tools/models/${scripts[$i]}.py failed:" >&2
        grep -v "Draco mesh compression" "$tmp/${scripts[$i]}.log" | tail -n 25 >&2
        failed=1
    fi
done
[ "$failed" -eq 0 ] || exit 1
elapsed=$((SECONDS - start))
count="$(find "$out" -name '*.glb' | wc -l)"

case "$mode" in
build)
    mkdir -p "$committed"
    # models no script makes any more are removed
    for f in "$committed"/*.glb; do
        [ -e "$f" ] || continue
        [ -e "$out/$(basename "$f")" ] || rm -v "$f"
    done
    cp "$out"/*.glb "$committed"/
    echo "make-models: $count models written to $committed/ in ${elapsed}s"
    ;;
--check)
    bad=0
    for f in "$out"/*.glb; do
        name="$(basename "$f")"
        if [ ! -e "$committed/$name" ]; then
            echo "make-models: $committed/$name is missing (the scripts make it)" >&2
            bad=1
        elif ! cmp -s "$f" "$committed/$name"; then
            echo "make-models: $committed/$name differs from what the scripts make" >&2
            bad=1
        fi
    done
    for f in "$committed"/*.glb; do
        [ -e "$f" ] || continue
        name="$(basename "$f")"
        if [ ! -e "$out/$name" ]; then
            echo "make-models: $committed/$name is extra (no script makes it)" >&2
            bad=1
        fi
    done
    if [ "$bad" -ne 0 ]; then
        echo "make-models: run tools/make-models.sh and commit content/models/" >&2
        exit 1
    fi
    echo "make-models: all $count models match their scripts (${elapsed}s)"
    ;;
--stats)
    echo "| Model | Kind | Triangles | Budget | Materials | Animations | Nodes |"
    echo "|---|---|---:|---:|---:|---|---|"
    for s in "${scripts[@]}"; do
        # MODEL <name> <kind> <triangles> <budget> <materials> [<anims>] <nodes...>
        grep '^MODEL ' "$tmp/$s.log" | while read -r _ name kind tris budget mats anims nodes; do
            anims="${anims#[}"
            anims="${anims%]}"
            echo "| $name | $kind | $tris | $budget | $mats | ${anims:--} | ${nodes// /, } |"
        done
    done
    echo
    echo "$count models, built in ${elapsed}s with $jobs parallel Blender runs"
    ;;
esac
