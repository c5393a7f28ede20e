# Every project target gets the same warnings; CI turns them into errors.
add_library(da_warnings INTERFACE)
target_compile_options(da_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    $<$<BOOL:${DA_WERROR}>:-Werror>)

if(DA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
