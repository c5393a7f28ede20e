# Runs the real game windowed on a virtual 1280x720 display with Mesa's
# software renderer, takes a screenshot of the render_test scene and checks
# it. Exits 77 (skipped) without xvfb-run.
if(NOT XVFB_RUN)
    message("SKIPPED: xvfb-run not found (apt-get install xvfb xauth)")
    cmake_language(EXIT 77)
endif()
set(ENV{LIBGL_ALWAYS_SOFTWARE} 1)
# Sanitizer builds: leaks of SDL's D-Bus link and of the GL driver are not ours.
set(ENV{LSAN_OPTIONS} "suppressions=${SUPP}:print_suppressions=0")
file(REMOVE ${SHOT})
file(MAKE_DIRECTORY ${DATA})
execute_process(COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x720x24" ${GAME} --scene render_test --data-dir ${DATA}
    --no-ads --seconds 1.5 --screenshot-after 1 ${SHOT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the game failed: ${rc}")
endif()
if(NOT EXISTS ${SHOT})
    message(FATAL_ERROR "no screenshot written to ${SHOT}")
endif()
execute_process(COMMAND ${CHECK} ${SHOT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "screenshot check failed: ${rc}")
endif()
