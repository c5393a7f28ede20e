#!/usr/bin/env bash
# Installs the Debian packages of tools/deps.txt for the given purposes
# (default: build test). Run as root on Debian 12.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
purposes=("$@")
[ $# -eq 0 ] && purposes=(build test)

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: must run as root (apt-get installs system packages); try: sudo $0 ${purposes[*]}" >&2
    exit 1
fi
if ! command -v apt-get >/dev/null; then
    echo "install-deps: apt-get not found; this script supports Debian 12 only" >&2
    exit 1
fi

pkgs=()
while read -r name tag; do
    [[ -z "$name" || "$name" == \#* ]] && continue
    tag="${tag#[}"; tag="${tag%]}"
    for p in "${purposes[@]}"; do
        [[ "$tag" == "$p" ]] && pkgs+=("$name")
    done
done < "$here/deps.txt"

missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: all ${#pkgs[@]} packages present (${purposes[*]})"
    exit 0
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
