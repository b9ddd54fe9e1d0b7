// Where the bus lives: $BMIDI_BUS_DIR, else $XDG_RUNTIME_DIR/bmidi, else /tmp/bmidi-<uid>.
#pragma once

#include <optional>
#include <string>

namespace bmidi
{

// The bus directory's path as the environment names it now (tests switch it between calls).
std::string busDirectoryPath();

// The usable bus directory, created (with its parents) when missing and create is set. Wherever
// it is, it must be the user's own: a folder owned by someone else, writable by the group or by
// others, or reached through a symbolic link could let another user read or plant the user's
// traffic. Nothing (with the reason in the last error) when it cannot be used.
std::optional<std::string> locateBus(bool create);

} // namespace bmidi
