#!/usr/bin/env bash
# Builds the web version and drives it in Debian's chromium as a phone
# (tests/web/web_test.mjs): loads, draws, the first playable by taps, audio
# unlock, the portrait overlay's pause, store across a reload, the installable
# app offline and across an update, automation only for tests, no-storage,
# no-WebGL 2 and no-content pages. Writes only into build/web: screenshots in
# build/web/shots, figures in build/web/web-test.json.
#
#   tools/web-test.sh                 # the test
#   tools/web-test.sh --screenshots   # the same, and refresh the README's
#                                     # docs/screenshots/web-*.png from its shots
set -euo pipefail
cd "$(dirname "$0")/.."
refresh=0
for a in "$@"; do
    case "$a" in
    --screenshots) refresh=1 ;;
    *)
        echo "web-test: unknown option $a (only --screenshots)" >&2
        exit 2
        ;;
    esac
done
site="$(tools/web-build.sh)"
command -v chromium >/dev/null || { echo "web-test: chromium missing (tools/build-web-deps.sh installs it)" >&2; exit 1; }
# puppeteer-core as pinned by the lock file; no browser is downloaded.
want="$(node -p "require('./tests/web/package-lock.json').packages['node_modules/puppeteer-core'].version")"
have="$(node -p "try { require('./tests/web/node_modules/puppeteer-core/package.json').version } catch { '' }")"
if [ "$want" != "$have" ]; then
    (cd tests/web && npm ci --no-audit --no-fund --prefer-offline >&2)
fi
shots=build/web/shots
rm -rf "$shots"
node tests/web/web_test.mjs --site "$site" --shots "$shots" --results build/web/web-test.json
if [ "$refresh" = 1 ]; then
    # Only after a passing run (set -e): a failed step's shot never reaches the docs.
    cp "$shots"/web-*.png docs/screenshots/
    echo "web-test: refreshed docs/screenshots from $shots" >&2
fi
