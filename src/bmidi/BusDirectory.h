// Where the bus lives: $BMIDI_BUS_DIR, else $XDG_RUNTIME_DIR/bmidi, else /tmp/bmidi-<uid>.
#pragma once

#include <optional>
#include <string>

namespace bmidi
{

// The bus directory's path as the environment names it now (tests switch it between calls).
std::string busDirectoryPath();

// The usable bus directory, created (with its parents) when missing and create is set;
// nothing when it cannot exist, is not a directory, or is not ours to write.
std::optional<std::string> locateBus(bool create);

} // namespace bmidi
