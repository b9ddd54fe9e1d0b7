/*
 * Turns the command line of the engine host into an EngineHostOptions, touching neither files nor
 * the engine. parse first refuses text that is not UTF-8, then walks the arguments once, left to
 * right, checking numbers and ranges as it meets them. The first bad argument ends the walk with a
 * reason in error and no options, so a caller never sees a half-filled result. Later code relies
 * on these checks, for instance when it decodes paths and port names again.
 */
#include "EngineHostOptions.h"

#include "engine/ExternalText.h"

#include <sstream>

namespace
{
// std::stoi stops at the first character that does not fit and throws on empty or out-of-range
// text. Comparing the count it used with the length refuses "4x", where it would otherwise return
// 4. value may have been overwritten even when the result is false.
bool parseInt(const std::string& text, int& value)
{
    try
    {
        size_t used = 0;
        value = std::stoi(text, &used);
        return used == text.size();
    }
    catch (...)
    {
        return false;
    }
}

// Splits at the first separator: "-1:5" gives -1 and 5, while "1:2:3" fails because "2:3" is not a
// whole number.
bool parsePair(const std::string& text, char separator, int& first, int& second)
{
    const auto at = text.find(separator);
    return at != std::string::npos && parseInt(text.substr(0, at), first) &&
           parseInt(text.substr(at + 1), second);
}
} // namespace

const char* EngineHostOptions::usage()
{
    return "usage: marvolanto-enginehost [--arrangement FILE] [--voices N] [--route VOICE:ROW,...] "
           "[--bypass]\n"
           "                             [--help] [--version]\n"
           "                             [--low] [--mel] [--range START:END] [--wait-time MS]\n"
           "                             [--input PORT NAME]... [--remote] [--quickload SLOT=FILE]...\n"
           "Runs the MIDI engine without a window, with the loopback input on, until SIGTERM or SIGINT.\n"
           "FILE holds an arrangement (<Arrangement> XML); the other options change it afterwards.\n"
           "VOICE is -1 (Low), 0 to 7 (voices 1 to 8) or 8 (Mel); ROW is 0 to 31.\n";
}

std::optional<EngineHostOptions> EngineHostOptions::parse(const std::vector<std::string>& args,
                                                          std::string& error)
{
    // File paths and port names become text; what is not UTF-8 names nothing here.
    for (const auto& arg : args)
        if (!ExternalText::decode(arg))
        {
            error = "an argument is not UTF-8 text";
            return std::nullopt;
        }

    EngineHostOptions options;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Takes the next argument, whatever it looks like, and moves i past it so the loop does
        // not read it as an option. At the end of the list it returns false, the option's branch
        // is not taken, and the chain falls through to the unknown argument error.
        auto value = [&](std::string& out)
        {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };

        std::string text;
        if (arg == "--help" || arg == "-h")
            options.help = true;
        else if (arg == "--version")
            options.version = true;
        else if (arg == "--bypass")
            options.bypass = true;
        else if (arg == "--low")
            options.lowSplit = true;
        else if (arg == "--mel")
            options.melSplit = true;
        else if (arg == "--voices" && value(text))
        {
            int voices = 0;
            if (!parseInt(text, voices) || voices < 0 || voices > 8)
            {
                error = "bad --voices: " + text;
                return std::nullopt;
            }
            options.voices = voices;
        }
        else if (arg == "--arrangement" && value(text))
            options.arrangementFile = text;
        else if (arg == "--wait-time" && value(text))
        {
            int ms = 0;
            if (!parseInt(text, ms) || ms < 0)
            {
                error = "bad --wait-time: " + text;
                return std::nullopt;
            }
            options.waitTime = ms;
        }
        else if (arg == "--range" && value(text))
        {
            // Equal ends pass: "60:60" is accepted, "61:60" is not.
            int start = 0, end = 0;
            if (!parsePair(text, ':', start, end) || start > end)
            {
                error = "bad --range: " + text;
                return std::nullopt;
            }
            options.polyRange = std::make_pair(start, end);
        }
        else if (arg == "--route" && value(text))
        {
            // "0:3,8:31" yields two routes. An empty entry between commas is refused, but a
            // trailing comma adds none.
            std::stringstream list(text);
            std::string item;
            while (std::getline(list, item, ','))
            {
                int voice = 0, row = 0;
                if (!parsePair(item, ':', voice, row) || voice < -1 || voice > 8 || row < 0 || row > 31)
                {
                    error = "bad --route entry: " + item;
                    return std::nullopt;
                }
                // Routes accumulate over repeated --route options, whereas a repeated --voices or
                // --range replaces the earlier value.
                options.routes.emplace_back(voice, row);
            }
        }
        else if (arg == "--input" && value(text))
            options.inputs.push_back(text);
        else if (arg == "--remote")
            options.remote = true;
        else if (arg == "--quickload" && value(text))
        {
            // Only the first '=' separates, so a path may contain more of them: "3=a=b" is slot 3
            // with path "a=b".
            const auto at = text.find('=');
            int slot = 0;
            if (at == std::string::npos || !parseInt(text.substr(0, at), slot) || slot < 0 || slot > 99)
            {
                error = "bad --quickload: " + text;
                return std::nullopt;
            }
            options.quickLoad.emplace_back(slot, text.substr(at + 1));
        }
        else
        {
            // Also reached by a known option whose value is absent, such as a final "--voices".
            error = "unknown argument \"" + arg + "\"";
            return std::nullopt;
        }
    }
    // Help and version are only flags here, so a bad argument beside them still fails the parse.
    return options;
}
