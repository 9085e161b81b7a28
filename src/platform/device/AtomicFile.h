// Replacing a file so that a crash at any instant leaves either its old or its new contents.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ct::device {

// Called before each step ("open", "write", "fsync", "close", "rename", "fsync-folder"); a
// non-zero errno value fails that step. Null in the game.
using FaultHook = std::function<int(std::string_view step)>;

// Writes `bytes` to a fresh temporary file beside `path`, flushes it to the disk, renames it over
// `path` and flushes the folder. On failure returns false with `error` naming the file, the step
// and the system's reason; the temporary file is removed and `path` is untouched unless the
// failure came after the rename (then the new contents are in place but may not survive a power
// cut, which still counts as a failure).
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error,
                         const FaultHook& fault = {});

// The user's data folder for the game: `configured` when not empty, else
// $XDG_DATA_HOME/cratertown, else $HOME/.local/share/cratertown.
std::string UserDataFolder(const std::string& configured);

}  // namespace ct::device
