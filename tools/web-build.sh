#!/usr/bin/env bash
# Builds the browser version into build/web/site (index.html, .js, .wasm,
# .data): the web libraries first (tools/build-web-deps.sh, cached outside
# the clone), then the `web` CMake preset. Prints nothing on stdout but the
# site folder.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix="$(tools/build-web-deps.sh)"
export DA_WEB_PREFIX="$prefix"
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
cmake --preset web -DDA_WEB_PREFIX="$prefix" >&2
cmake --build --preset web -j "$(nproc)" >&2
echo "$PWD/build/web/site"
