#pragma once

#include "bmidi/bmidilib2.h"

#include <string>

/** The port library, bound at run time by file name. The program starts without it, and the
    port bank can tell "library missing" from the other failures. The presence test and the
    binding are made once per file name and remembered for the rest of the process. A bare file
    name is looked for first in the program's own library folder (../lib beside the executable),
    where the build and an installation put it: the loader's own search would start from the
    caller's search path, which a sanitizer's runtime replaces with its own. */
struct BmidiLibrary
{
    decltype(&BMIDI_IsBusInstalled) isBusInstalled = nullptr;
    decltype(&BMIDI_GetPortIndexByName) getPortIndexByName = nullptr;
    decltype(&BMIDI_AddPort) addPort = nullptr;
    decltype(&BMIDI_Connect) connect = nullptr;
    decltype(&BMIDI_Send) send = nullptr;
    decltype(&BMIDI_Disconnect) disconnect = nullptr;
    decltype(&BMIDI_RemovePort) removePort = nullptr;
    decltype(&BMIDI_GetPortCount) getPortCount = nullptr;
    decltype(&BMIDI_GetPortInfo) getPortInfo = nullptr;
    decltype(&BMIDI_GetVersion) getVersion = nullptr;
    decltype(&BMIDI_AppListPorts) appListPorts = nullptr;
    decltype(&BMIDI_AppOpenReader) appOpenReader = nullptr;
    decltype(&BMIDI_AppOpenWriter) appOpenWriter = nullptr;
    decltype(&BMIDI_AppWrite) appWrite = nullptr;
    decltype(&BMIDI_AppClose) appClose = nullptr;
    decltype(&BMIDI_GetLostCount) getLostCount = nullptr;
    decltype(&BMIDI_GetLastError) getLastError = nullptr;

    // The soname: the unversioned name is a development link that distributions ship apart.
    static constexpr const char* defaultFileName = "libbmidilib2.so.2";

    /** The presence test: loads the library, asks its version once and releases it. */
    static bool isPresent(const std::string& fileName = defaultFileName);

    /** The bound library, or null when it is absent or lacks a call. */
    static const BmidiLibrary* get(const std::string& fileName = defaultFileName);

    /** Where a file name is loaded from: the program's library folder for a bare name that is
        there, else the name as given. */
    static std::string resolve(const std::string& fileName);
};
