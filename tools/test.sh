#!/usr/bin/env bash
# Builds everything with warnings as errors, checks formatting and content,
# and runs every test: the CI build, then the sanitizer build.
# Usage: tools/test.sh [--quick]   (--quick skips the sanitizer build)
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

echo "== tests"
ctest --preset ci -j "$jobs"

if [ "${1:-}" != "--quick" ]; then
    echo "== sanitizers (asan-ubsan preset)"
    cmake --preset asan-ubsan >/dev/null
    cmake --build --preset asan-ubsan -j "$jobs"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --preset asan-ubsan -j "$jobs"
fi
