# Warnings for our own code (the framework's headers are system headers). They are errors only
# where the project's own development and CI builds ask for it: a packager's compiler and flags
# must never fail the build over a new warning.
option(MARVOLANTO_WERROR "Treat warnings in the project's own code as errors" OFF)
add_library(marvolanto_warnings INTERFACE)
target_compile_options(marvolanto_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wno-missing-field-initializers
    $<$<BOOL:${MARVOLANTO_WERROR}>:-Werror>
    # GCC 12 at -O3 reports overlapping copies inside the standard library's own string
    # concatenation (a known false positive): shown, never fatal.
    $<$<AND:$<BOOL:${MARVOLANTO_WERROR}>,$<CXX_COMPILER_ID:GNU>>:-Wno-error=restrict>)
