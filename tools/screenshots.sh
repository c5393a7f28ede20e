#!/usr/bin/env bash
# Makes the README's screenshots (an explicit command: the tests never run it
# on docs/). Desktop: the game windowed on Xvfb at 1280x720, driven by the
# automation protocol to each view of the table in tools/screenshots.py
# (the menus, a level start, driving, a parking bay, a snow level, passengers
# boarding, the race), one PNG per view, and the menus and the boarding again
# at a phone's landscape viewport (844x390).
# Phone: the web page in headless chromium through tools/web-test.sh, whose
# shots include portrait 390x844 (the turn-the-phone overlay) and
# landscape 844x390; its web-*.png are copied beside the desktop ones.
#
#   tools/screenshots.sh [--out DIR] [--game EXE] [--only VIEW,...] [--no-web]
#
# Defaults: docs/screenshots, the ci build's game (built first if needed).
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/screenshots
game=""
only=""
web=1
while [ $# -gt 0 ]; do
    case "$1" in
    --out) out=$2; shift 2 ;;
    --game) game=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --no-web) web=0; shift ;;
    *) echo "screenshots: unknown option $1 (--out DIR, --game EXE, --only VIEW,..., --no-web)" >&2; exit 2 ;;
    esac
done
command -v xvfb-run >/dev/null || { echo "screenshots: xvfb-run missing (apt-get install xvfb xauth)" >&2; exit 1; }
if [ -z "$game" ]; then
    [ -d build/ci ] || cmake --preset ci >&2
    cmake --build --preset ci --target drivingacademy >&2
    game=build/ci/src/app/drivingacademy
fi
mkdir -p "$out"
python3 tools/screenshots.py --game "$game" --out "$out" ${only:+--only "$only"}
# The menus again at a phone's landscape viewport (844x390), as <view>-phone.png.
menus=main-menu,settings,garage-owned,garage-locked,mode-panel,level-grid,profile,profile-keyboard
[ -z "$only" ] && python3 tools/screenshots.py --game "$game" --out "$out" --size 844x390 --suffix=-phone --only "$menus"
if [ "$web" = 1 ]; then
    tools/web-test.sh
    cp build/web/shots/web-*.png "$out"/
    echo "screenshots: phone shots copied from build/web/shots into $out" >&2
fi
