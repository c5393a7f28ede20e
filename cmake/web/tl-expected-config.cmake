# tl-expected for the web build (header-only).
if(NOT TARGET tl::expected)
    add_library(tl::expected INTERFACE IMPORTED)
    set_target_properties(tl::expected PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${DA_WEB_PREFIX}/include")
endif()
set(tl-expected_FOUND TRUE)
