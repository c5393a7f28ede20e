# The browser build (em++ through Emscripten's toolchain file; see docs/web.md).
# SDL2, Bullet and SQLite come from a prefix built by tools/build-web-deps.sh;
# the header-only libraries through small package files in cmake/web/, so the
# modules' find_package calls work unchanged.

set(DA_WEB_PREFIX "" CACHE PATH "Prefix with SDL2, Bullet and SQLite built for wasm (tools/build-web-deps.sh)")
if(NOT DA_WEB_PREFIX)
    if(DEFINED ENV{DA_WEB_PREFIX} AND NOT "$ENV{DA_WEB_PREFIX}" STREQUAL "")
        set(DA_WEB_PREFIX "$ENV{DA_WEB_PREFIX}")
    else()
        set(DA_WEB_PREFIX "/var/cache/drivingacademy-web/current")
    endif()
endif()
get_filename_component(DA_WEB_PREFIX "${DA_WEB_PREFIX}" REALPATH)
if(NOT EXISTS "${DA_WEB_PREFIX}/.complete")
    message(FATAL_ERROR "No web libraries in ${DA_WEB_PREFIX}: run tools/build-web-deps.sh "
        "(or set DA_WEB_PREFIX to the prefix it printed)")
endif()
message(STATUS "Web libraries: ${DA_WEB_PREFIX}")

# The toolchain confines find_* to its sysroot; add the prefix. The package
# folders are explicit: the sysroot has its own SDL2 package, which asks for
# the downloadable port.
list(APPEND CMAKE_FIND_ROOT_PATH "${DA_WEB_PREFIX}")
set(SDL2_DIR "${DA_WEB_PREFIX}/lib/cmake/SDL2")
set(Bullet_DIR "${DA_WEB_PREFIX}/lib/cmake/bullet")
foreach(pkg fmt spdlog tl-expected glm RapidJSON)
    set(${pkg}_DIR "${CMAKE_CURRENT_LIST_DIR}/web")
endforeach()
# Bullet's package names its libraries without a folder.
link_directories("${DA_WEB_PREFIX}/lib")

# Exceptions are off by default in emcc (a throw would abort the page): every
# object and the link use native Wasm exception handling.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# emcc puts its SDL 1 headers on every include path unless told otherwise;
# <SDL.h> must only ever find the prefix's SDL2.
add_compile_options("SHELL:-s USE_SDL=0")

set(DA_WEB_DIR "${CMAKE_SOURCE_DIR}/web")
# System files the game reads, preloaded into the page at the same path. Not
# a cache entry: a build folder made before a change must pick it up.
set(DA_WEB_SYSTEM_FILES "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf")

# The link flags of the game's page: our own SDL2 (not the JS port), WebGL 2
# only, a growable heap, IndexedDB for the data folder, our pre-js and shell.
function(da_web_executable target)
    set_target_properties(${target} PROPERTIES
        SUFFIX ".html"
        OUTPUT_NAME index
        RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/site")
    target_link_options(${target} PRIVATE
        "SHELL:-s USE_SDL=0"
        "SHELL:-s MIN_WEBGL_VERSION=2"
        "SHELL:-s MAX_WEBGL_VERSION=2"
        "SHELL:-s ALLOW_MEMORY_GROWTH=1"
        "SHELL:-s ENVIRONMENT=web"
        "SHELL:-s MINIFY_HTML=0" # 3.1.6's HTML minifier call is broken
        "SHELL:-s EXPORTED_RUNTIME_METHODS=['ccall','UTF8ToString','stringToUTF8','lengthBytesUTF8']"
        # JS helpers a self-built SDL2 calls; from a file, since a '$' on the
        # command line does not survive CMake and ninja.
        "SHELL:-s DEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${DA_WEB_DIR}/sdl2_js_deps.txt"
        -lidbfs.js
        "SHELL:--pre-js ${DA_WEB_DIR}/pre.js"
        "SHELL:--shell-file ${DA_WEB_DIR}/shell.html"
        "SHELL:--preload-file ${DA_CONTENT_DIR}@/content")
    # Files the game reads from the system natively (the UI font from
    # fonts-comfortaa) go into the page's file system at the same path.
    foreach(f ${DA_WEB_SYSTEM_FILES})
        if(NOT EXISTS "${f}")
            message(FATAL_ERROR "${f} is missing (install the [build] packages of tools/deps.txt)")
        endif()
        target_link_options(${target} PRIVATE "SHELL:--preload-file ${f}@${f}")
    endforeach()
    # Relink when the page, the pre-js or the content changes.
    file(GLOB_RECURSE content_files CONFIGURE_DEPENDS "${DA_CONTENT_DIR}/*")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
        "${DA_WEB_DIR}/pre.js" "${DA_WEB_DIR}/shell.html" "${DA_WEB_DIR}/sdl2_js_deps.txt" ${content_files}
        ${DA_WEB_SYSTEM_FILES})

    # The installable app: the manifest, the icons our script draws, and the
    # service worker stamped with every file of the site (so it is written
    # last, after the page and the icons).
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(site "${CMAKE_BINARY_DIR}/site")
    set(icons icon-192.png icon-512.png icon-maskable-192.png icon-maskable-512.png apple-touch-icon.png
        favicon.ico)
    list(TRANSFORM icons PREPEND "${site}/")
    add_custom_command(OUTPUT ${icons}
        COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/make_web_icons.py" "${site}"
        DEPENDS "${CMAKE_SOURCE_DIR}/tools/make_web_icons.py"
        COMMENT "Drawing the web app's icons")
    add_custom_command(OUTPUT "${site}/manifest.webmanifest"
        COMMAND ${CMAKE_COMMAND} -E copy "${DA_WEB_DIR}/manifest.webmanifest" "${site}/manifest.webmanifest"
        DEPENDS "${DA_WEB_DIR}/manifest.webmanifest")
    add_custom_command(OUTPUT "${site}/sw.js"
        COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/stamp_service_worker.py" "${DA_WEB_DIR}/sw.js"
            "${site}"
        DEPENDS ${target} ${icons} "${site}/manifest.webmanifest" "${DA_WEB_DIR}/sw.js"
            "${CMAKE_SOURCE_DIR}/tools/stamp_service_worker.py"
        COMMENT "Stamping the service worker with this build's files")
    add_custom_target(${target}_offline ALL DEPENDS "${site}/sw.js")
endfunction()
