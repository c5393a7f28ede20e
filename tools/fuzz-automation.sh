#!/usr/bin/env bash
# Runs the seeded automation fuzz long against the composed game (the ci
# build; see docs/automation.md). Exits 1 and prints each failure if any.
# Usage: tools/fuzz-automation.sh [--seed N] [--lines N] [--scene NAME] [--trace]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset ci >/dev/null
cmake --build --preset ci -j 4 --target automation_fuzz >/dev/null
exec build/ci/tests/app/automation_fuzz --lines 20000 "$@"
