#!/usr/bin/env bash
# Builds the web version and serves it on 127.0.0.1 for a browser or a phone.
#   tools/web-serve.sh [PORT]           (default 8080)
#   DA_WEB_BIND=0.0.0.0 tools/web-serve.sh   to reach it from the local network
set -euo pipefail
cd "$(dirname "$0")/.."
port="${1:-8080}"
bind="${DA_WEB_BIND:-127.0.0.1}"
site="$(tools/web-build.sh)"
cat >&2 <<TEXT

Serving $site on http://$bind:$port/ (Ctrl-C stops it)

  This machine: open http://127.0.0.1:$port/
  A phone on USB (Android, developer options on):
      adb reverse tcp:$port tcp:$port
      then open http://127.0.0.1:$port/ in the phone's Chrome (it counts as a
      secure origin, so storage, fullscreen and audio behave as when deployed).
  A phone on the same network: run with DA_WEB_BIND=0.0.0.0 and open
      http://<this machine's address>:$port/ ; over plain http from a LAN
      address the browser may refuse persistent storage and offline play (a
      service worker needs a secure origin), the game still runs.
  Once opened, the page plays from its service worker's cache: after a
  rebuild it says "A new version of the game is ready"; tap Restart.
  Add ?automation=1 to the address for window.daAutomation (tests only).
TEXT
exec python3 -m http.server "$port" --bind "$bind" --directory "$site"
