# The framework's module code, compiled once per configuration into two static libraries:
#   marvolanto_juce_engine  core, events, data structures (the remote messages' value trees), audio
#                           basics and MIDI devices (no GUI module)
#   marvolanto_juce_ui      graphics and widgets, on top of the first
# Everything we build links one of them, so a sanitizer build of the engine never compiles
# the GUI modules.

find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

set(MARVOLANTO_JUCE_MODULES_DIR "/usr/share/juce/modules" CACHE PATH "Folder holding the framework's modules")
if(NOT EXISTS "${MARVOLANTO_JUCE_MODULES_DIR}/juce_core/juce_core.h")
    message(FATAL_ERROR "JUCE modules not found in ${MARVOLANTO_JUCE_MODULES_DIR}")
endif()

pkg_check_modules(MARVOLANTO_ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(MARVOLANTO_CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(MARVOLANTO_ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(MARVOLANTO_GFX REQUIRED IMPORTED_TARGET freetype2 libpng libjpeg)

function(marvolanto_juce_module_library target)
    cmake_parse_arguments(ARG "" "" "MODULES;DEFINITIONS" ${ARGN})
    add_library(${target} STATIC)
    foreach(module IN LISTS ARG_MODULES)
        target_sources(${target} PRIVATE "${MARVOLANTO_JUCE_MODULES_DIR}/${module}/${module}.cpp")
        target_compile_definitions(${target} PUBLIC JUCE_MODULE_AVAILABLE_${module}=1)
    endforeach()
    target_include_directories(${target} SYSTEM PUBLIC "${MARVOLANTO_JUCE_MODULES_DIR}")
    target_compile_definitions(${target} PUBLIC ${ARG_DEFINITIONS})
    # Framework code is not ours: no warnings as errors, and no noise in the build log.
    target_compile_options(${target} PRIVATE -w)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

set(MARVOLANTO_JUCE_DEFINITIONS
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_ALSA=1
    JUCE_JACK=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    $<$<CONFIG:Debug>:DEBUG=1>
    $<$<CONFIG:Debug>:_DEBUG=1>
    $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1>)

marvolanto_juce_module_library(marvolanto_juce_engine
    MODULES juce_core juce_events juce_data_structures juce_audio_basics juce_audio_devices
    DEFINITIONS ${MARVOLANTO_JUCE_DEFINITIONS})
target_link_libraries(marvolanto_juce_engine PUBLIC
    PkgConfig::MARVOLANTO_ALSA PkgConfig::MARVOLANTO_CURL PkgConfig::MARVOLANTO_ZLIB Threads::Threads ${CMAKE_DL_LIBS} rt)

if(NOT MARVOLANTO_ENGINE_ONLY)
    marvolanto_juce_module_library(marvolanto_juce_ui
        MODULES juce_graphics juce_gui_basics
        DEFINITIONS ${MARVOLANTO_JUCE_DEFINITIONS})
    target_link_libraries(marvolanto_juce_ui PUBLIC marvolanto_juce_engine PkgConfig::MARVOLANTO_GFX)
endif()
