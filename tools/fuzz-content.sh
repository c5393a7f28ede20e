#!/usr/bin/env bash
# Seeded fuzz of the content: mutated copies of content/ through the loader
# and validate, as many sets as asked. Fails on a crash, a hang or an error
# that does not start "<file>.json:<line>:"; a failing case prints the
# arguments that replay it alone (--case K keeps its files in the work folder).
# Usage: tools/fuzz-content.sh [--seed N] [--count N] [--case K] [--content DIR]
# (defaults: seed 1, 20000 sets; work folder build/ci/fuzz-content)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset ci >/dev/null
cmake --build --preset ci -j 4 --target content_fuzz
args=("$@")
case " $* " in *" --count "* | *" --case "*) ;; *) args+=(--count 20000) ;; esac
exec build/ci/tests/platform/content/content_fuzz --work build/ci/fuzz-content "${args[@]}"
