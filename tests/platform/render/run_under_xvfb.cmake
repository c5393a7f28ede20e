# Runs PROGRAM [ARGS] on a virtual 1280x720 display with Mesa's software
# renderer, then CHECK ARGS if given. Exits 77 (skipped) without xvfb-run.
if(NOT XVFB_RUN)
    message("SKIPPED: xvfb-run not found (apt-get install xvfb xauth)")
    cmake_language(EXIT 77)
endif()
set(ENV{LIBGL_ALWAYS_SOFTWARE} 1)
# Sanitized builds: the GL driver and SDL's D-Bus link leak a few blocks we
# cannot free (some from unloaded modules, so not suppressible by name).
set(ENV{LSAN_OPTIONS} "detect_leaks=0")
execute_process(COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x720x24" ${PROGRAM} ${ARGS} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} failed: ${rc}")
endif()
if(CHECK)
    execute_process(COMMAND ${CHECK} ${ARGS} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${CHECK} failed: ${rc}")
    endif()
endif()
