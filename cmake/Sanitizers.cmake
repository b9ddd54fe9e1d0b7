# MARVOLANTO_SANITIZER=thread|address: instrument everything, framework included, unoptimised
# (an optimised sanitizer build of the framework takes many times longer).
set(MARVOLANTO_SANITIZER "" CACHE STRING "thread, address (with undefined) or empty")
if(MARVOLANTO_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread -O1 -g)
    add_link_options(-fsanitize=thread)
elseif(MARVOLANTO_SANITIZER STREQUAL "address")
    # Undefined behaviour stops the program, so a test or the fuzzer cannot pass over it.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -O0 -g)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
elseif(NOT MARVOLANTO_SANITIZER STREQUAL "")
    message(FATAL_ERROR "Unknown MARVOLANTO_SANITIZER: ${MARVOLANTO_SANITIZER}")
endif()
