#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

/** How the engine host is set up from its command line. */
struct EngineHostOptions
{
    std::optional<int> voices;
    /** An arrangement in its own XML form, loaded before the options below are applied. */
    std::optional<std::string> arrangementFile;
    std::vector<std::pair<int, int>> routes; // (voice index, row)
    bool bypass = false;
    bool lowSplit = false;
    bool melSplit = false;
    std::optional<std::pair<int, int>> polyRange;
    std::optional<double> waitTime;
    std::vector<std::string> inputs;
    /** Serves the remote client (TCP 45454), as the windowed program does. */
    bool remote = false;
    bool help = false;
    bool version = false;
    std::vector<std::pair<int, std::string>> quickLoad; // (slot, preset file)

    /** Parses the arguments; on an error returns nothing and writes the reason to error. */
    static std::optional<EngineHostOptions> parse(const std::vector<std::string>& arguments,
                                                  std::string& error);
    static const char* usage();
};
