#!/usr/bin/env bash
# Builds everything with warnings as errors, checks formatting and content,
# and runs every test: the CI build, then the sanitizer build.
# Usage: tools/test.sh [--quick]   (--quick skips the sanitizer build)
# The web pass (em++ build of the engine and game, then the page in headless
# chromium) runs when DA_WEB=1 (it installs the web packages as root if
# missing) or, with DA_WEB unset, when emscripten and chromium are installed;
# DA_WEB=0 skips it. See docs/web.md. The models step (committed models match
# their Blender scripts) runs when blender is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

echo "== format"
tools/format.sh --check

echo "== build (ci preset: warnings are errors)"
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"

echo "== content"
build/ci/src/app/drivingacademy validate

if command -v blender >/dev/null; then
    echo "== models"
    tools/make-models.sh --check
else
    echo "== models: skipped (blender not installed; sudo tools/install-deps.sh models installs it)"
fi

echo "== tests"
ctest --preset ci -j "$jobs"

if [ "${1:-}" != "--quick" ]; then
    echo "== sanitizers (asan-ubsan preset)"
    cmake --preset asan-ubsan >/dev/null
    cmake --build --preset asan-ubsan -j "$jobs"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --preset asan-ubsan -j "$jobs"
fi

web="${DA_WEB:-auto}"
if [ "$web" = auto ]; then
    if command -v emcc >/dev/null && command -v chromium >/dev/null; then web=1; else web=0; fi
fi
if [ "$web" = 1 ]; then
    echo "== web (em++ build, headless chromium as a phone)"
    tools/web-test.sh
else
    echo "== web: skipped (DA_WEB=1 runs it; needs emscripten and chromium, see docs/web.md)"
fi
