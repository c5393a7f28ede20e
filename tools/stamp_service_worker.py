#!/usr/bin/env python3
"""Writes the site's service worker for the build in the site folder.

    tools/stamp_service_worker.py TEMPLATE SITE_DIR

Every file of SITE_DIR (the page, its script, wasm and data, the manifest and
the icons; not sw.js itself) is listed with its SHA-256, and the build's hash
is the hash of that list, so any changed file makes a new sw.js and a new
cache name. TEMPLATE is web/sw.js; its __STAMP__ becomes
{"build": "<16 hex digits>", "files": {"index.html": "<sha256>", ...}}.
"""

import hashlib
import json
import os
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: stamp_service_worker.py TEMPLATE SITE_DIR")
    template, site = sys.argv[1], sys.argv[2]
    files = {}
    for name in sorted(os.listdir(site)):
        path = os.path.join(site, name)
        if name == "sw.js" or name.endswith(".tmp") or not os.path.isfile(path):
            continue
        with open(path, "rb") as f:
            files[name] = hashlib.sha256(f.read()).hexdigest()
    if "index.html" not in files:
        sys.exit(f"stamp_service_worker: no index.html in {site}")
    listing = json.dumps(files, sort_keys=True).encode()
    stamp = {"build": hashlib.sha256(listing).hexdigest()[:16], "files": files}
    with open(template, encoding="utf-8") as f:
        text = f.read()
    if text.count("__STAMP__") != 1:
        sys.exit(f"stamp_service_worker: {template} must hold __STAMP__ exactly once")
    out = os.path.join(site, "sw.js")
    with open(out + ".tmp", "w", encoding="utf-8") as f:
        f.write(text.replace("__STAMP__", json.dumps(stamp, sort_keys=True)))
    os.replace(out + ".tmp", out)


if __name__ == "__main__":
    main()
