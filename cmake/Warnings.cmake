# Warnings are errors in our own code; the framework's headers are system headers.
add_library(marvolanto_warnings INTERFACE)
target_compile_options(marvolanto_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wno-missing-field-initializers
    -Werror)
