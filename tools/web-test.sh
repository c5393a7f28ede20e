#!/usr/bin/env bash
# Builds the web version and drives it in Debian's chromium as a phone
# (tests/web/web_test.mjs): loads, draws, the first playable by taps, audio
# unlock, store across a reload, no-storage, no-WebGL 2 and no-content pages.
# Screenshots: docs/screenshots/web-*.png; figures: build/web/web-test.json.
set -euo pipefail
cd "$(dirname "$0")/.."
site="$(tools/web-build.sh)"
command -v chromium >/dev/null || { echo "web-test: chromium missing (tools/build-web-deps.sh installs it)" >&2; exit 1; }
# puppeteer-core as pinned by the lock file; no browser is downloaded.
want="$(node -p "require('./tests/web/package-lock.json').packages['node_modules/puppeteer-core'].version")"
have="$(node -p "try { require('./tests/web/node_modules/puppeteer-core/package.json').version } catch { '' }")"
if [ "$want" != "$have" ]; then
    (cd tests/web && npm ci --no-audit --no-fund --prefer-offline >&2)
fi
node tests/web/web_test.mjs --site "$site" --shots docs/screenshots --results build/web/web-test.json
