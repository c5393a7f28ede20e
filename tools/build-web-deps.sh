#!/usr/bin/env bash
# Builds the libraries the web build links (SDL2, Bullet, SQLite) with emcc
# from Debian's source packages, into a cache folder outside the clone:
#
#   ${DA_WEB_CACHE:-/var/cache/drivingacademy-web}/<versions>/prefix
#
# <versions> names the Debian source versions of the three libraries, the
# emscripten version and this recipe's revision, so a change of any of them
# builds a fresh prefix and an unchanged machine reuses the old one without
# touching the network. `current` beside it links the prefix last built or
# reused (the web preset's default). Header-only libraries (glm, rapidjson,
# fmt, spdlog, stb, tl-expected) are linked into prefix/include one by one;
# /usr/include itself never goes on an emcc include path.
#
#   tools/build-web-deps.sh            # install what is missing (root), build or reuse
#   tools/build-web-deps.sh --prefix   # print the prefix folder only (after a build)
#
# Packages: the [web] lines of tools/deps.txt, plus Debian source entries
# derived from the binary ones. Installing needs root; a ready cache does not.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
cache="${DA_WEB_CACHE:-/var/cache/drivingacademy-web}"
recipe=r1 # bump when the steps below change what ends up in the prefix
jobs="$(nproc)"

say() { echo "build-web-deps: $*" >&2; }
die() {
    say "$*"
    exit 1
}

# Debian's emscripten runs its JavaScript tools with `node` and needs Debian's
# node modules (acorn), which a Node.js from elsewhere does not search.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
src_version() { dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true; }

cache_key() {
    local sdl bullet sqlite em
    sdl="$(src_version libsdl2-dev)"
    bullet="$(src_version libbullet-dev)"
    sqlite="$(src_version libsqlite3-dev)"
    em="$(src_version emscripten)"
    [ -n "$sdl" ] && [ -n "$bullet" ] && [ -n "$sqlite" ] && [ -n "$em" ] || return 1
    echo "sdl2-${sdl}_bullet-${bullet}_sqlite3-${sqlite}_emscripten-${em}_${recipe}" | tr '~:+' '-.-'
}

# ------------------------------------------------------------------ cache hit
if key="$(cache_key)" && [ -f "$cache/$key/prefix/.complete" ]; then
    ln -sfn "$key/prefix" "$cache/current" 2>/dev/null || true
    [ "${1:-}" = "--prefix" ] || say "reusing $cache/$key/prefix"
    echo "$cache/$key/prefix"
    exit 0
fi
[ "${1:-}" = "--prefix" ] && die "no web prefix built yet; run tools/build-web-deps.sh"

# ------------------------------------------------------------------ packages
mapfile -t wanted < <(awk '$1 !~ /^#/ && ($2 == "[web]" || $2 == "[build]") { print $1 }' "$root/tools/deps.txt")
missing=()
for p in "${wanted[@]}"; do installed "$p" || missing+=("$p"); done
command -v npm >/dev/null || missing+=(npm)
has_src_entries() { grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; }
if [ ${#missing[@]} -gt 0 ] || ! has_src_entries; then
    if [ "$(id -u)" -ne 0 ]; then
        die "must run as root to install ${missing[*]:-Debian source entries} (apt-get); try: sudo $0"
    fi
    if ! has_src_entries; then
        # Source entries for the same mirror and suites as the binary ones.
        if [ -f /etc/apt/sources.list.d/debian.sources ]; then
            sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
                >/etc/apt/sources.list.d/debian-src.sources
        elif [ -f /etc/apt/sources.list ]; then
            sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >/etc/apt/sources.list.d/debian-src.list
        else
            die "no apt source entries found to derive deb-src from"
        fi
        say "added Debian source entries"
    fi
    say "installing ${missing[*]:-nothing new} (apt-get)"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >&2
    [ ${#missing[@]} -eq 0 ] || apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
fi
key="$(cache_key)" || die "cannot read the Debian versions of libsdl2-dev, libbullet-dev, libsqlite3-dev, emscripten"

# ------------------------------------------------------------------ build
mkdir -p "$cache" || die "cannot create $cache (set DA_WEB_CACHE to a writable folder)"
work="$(mktemp -d "$cache/.build-XXXXXX")"
trap 'rm -rf "$work"' EXIT
# Built in place (Bullet's package files name their folder); only the
# .complete stamp written last makes it a cache hit, so a half-built prefix
# is rebuilt from scratch.
prefix="$cache/$key/prefix"
rm -rf "${cache:?}/$key"
mkdir -p "$prefix/include" "$prefix/lib" "$work/src"
t0=$(date +%s)
say "building into $cache/$key (logs in $work while it runs)"

(cd "$work/src" && apt-get source -qq libsdl2 bullet sqlite3 >"$work/source.log" 2>&1) ||
    die "apt-get source failed (are deb-src entries enabled and apt-get update run?): $(tail -3 "$work/source.log")"
srcdir() { find "$work/src" -maxdepth 1 -type d -name "$1" | head -1; }
sdl_src="$(srcdir 'libsdl2-[0-9]*')"
bullet_src="$(srcdir 'bullet-[0-9]*')"
sqlite_src="$(srcdir 'sqlite3-[0-9]*')"

# SDL2: the files SDL's own CMake compiles for Emscripten, against its
# SDL_config_emscripten.h (seconds, where SDL's configure takes minutes).
# No pthreads: threads would need cross-origin isolation from the server.
sdl_version="$(basename "$sdl_src" | sed -E 's/^libsdl2-([0-9.]+).*/\1/')"
sdl_list="$root/web/sdl2-$sdl_version-sources.txt"
[ -f "$sdl_list" ] || die "no source list for SDL2 $sdl_version (web/sdl2-$sdl_version-sources.txt)"
say "SDL2 $sdl_version"
mkdir -p "$work/sdl2" "$prefix/include/SDL2"
grep -v '^#' "$sdl_list" | (cd "$sdl_src" && xargs -P "$jobs" -I{} sh -c \
    'emcc -O2 -DNDEBUG -DSDL_STATIC_LIB -Iinclude -idirafter src/video/khronos \
         -fno-strict-aliasing -fvisibility=hidden -Wno-warn-absolute-paths \
         -c "$1" -o "$2/$(echo "$1" | tr / _).o"' _ {} "$work/sdl2") >"$work/sdl2.log" 2>&1 ||
    die "SDL2 build failed: $(tail -5 "$work/sdl2.log")"
emar rcs "$prefix/lib/libSDL2.a" "$work/sdl2"/*.o
cp "$sdl_src"/include/*.h "$prefix/include/SDL2/"
# The package file find_package(SDL2) reads; SDL2::SDL2 as Debian's names it.
mkdir -p "$prefix/lib/cmake/SDL2"
cat >"$prefix/lib/cmake/SDL2/SDL2Config.cmake" <<'CMAKE'
get_filename_component(_sdl2_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 STATIC IMPORTED)
  set_target_properties(SDL2::SDL2 PROPERTIES
    IMPORTED_LOCATION "${_sdl2_prefix}/lib/libSDL2.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_sdl2_prefix}/include/SDL2")
  add_library(SDL2::SDL2-static ALIAS SDL2::SDL2)
endif()
set(SDL2_INCLUDE_DIRS "${_sdl2_prefix}/include/SDL2")
set(SDL2_LIBRARIES SDL2::SDL2)
set(SDL2_FOUND TRUE)
CMAKE

# Bullet: single precision, as Debian's libbullet-dev, so both builds simulate alike.
say "Bullet"
emcmake cmake -S "$bullet_src" -B "$work/bullet" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_CPU_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF \
    -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=ON >"$work/bullet.log" 2>&1 &&
    ninja -C "$work/bullet" -j"$jobs" install >>"$work/bullet.log" 2>&1 ||
    die "Bullet build failed: $(tail -5 "$work/bullet.log")"

# SQLite: Debian ships the full tree; make the amalgamation with the native
# tools (tclsh), then compile that one file. -Os: not on a hot path, and it
# nearly halves SQLite's share of the download.
say "SQLite"
mkdir -p "$work/sqlite"
(cd "$work/sqlite" && "$sqlite_src/configure" --disable-tcl >configure.log 2>&1 &&
    make -j"$jobs" sqlite3.c >make.log 2>&1) || die "SQLite amalgamation failed (see $work/sqlite)"
emcc -Os -c "$work/sqlite/sqlite3.c" -o "$work/sqlite/sqlite3.o" \
    -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 \
    -DSQLITE_DQS=0 -DSQLITE_OMIT_DEPRECATED -DSQLITE_OMIT_SHARED_CACHE
emar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite/sqlite3.o"
cp "$work/sqlite/sqlite3.h" "$work/sqlite/sqlite3ext.h" "$prefix/include/"

# Header-only Debian libraries, one link each.
for h in glm rapidjson fmt spdlog stb tl; do
    [ -e "/usr/include/$h" ] || die "/usr/include/$h missing (install the [build] packages)"
    ln -sfn "/usr/include/$h" "$prefix/include/$h"
done

{
    echo "SDL2 $(basename "$sdl_src"), Bullet $(basename "$bullet_src"), SQLite $(basename "$sqlite_src")"
    emcc --version | head -1
    echo "built $(date -u +%FT%TZ) in $(($(date +%s) - t0)) s"
} >"$prefix/.complete"
ln -sfn "$key/prefix" "$cache/current"
say "done in $(($(date +%s) - t0)) s: $prefix"
echo "$prefix"
