// Which run of the program a file or folder it leaves behind belongs to, so
// that a later start removes only what runs that have ended left, never what a
// copy still running uses (another copy may run beside this one, with its own
// data folder but the same working and cache folders).
//
// A run is named by a tag, "<process id>-<start time>": the id alone may by
// then belong to another process, the start time (clock ticks since boot, from
// /proc) tells them apart.
//
//   std::string name = "grid_config_" + base::thisRunTag() + "_XXXXXX.txt";
//   base::markFolderAsThisRuns(printFolder);
//   ... at the next start:
//   base::removeFilesOfEndedRuns(workDir, "grid_config_", ".txt");
//   if (base::folderOwner(printFolder) != base::RunState::Running) ...
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace base {

// The tag of this process.
std::string thisRunTag();

// The tag of process `pid` while it exists; nullopt when it does not.
std::optional<std::string> runTagOf(pid_t pid);

enum class RunState {
  Running,  // a process with the tag's id and start time exists
  Ended,    // none does
  Unknown,  // no tag (a folder without a mark, a name without a tag)
};

// Whether process `pid` has ended or is ending: gone, ended and not yet
// collected by its parent, or killed (its end may wait on a thread stuck in
// a file of a share that stopped answering). It runs nothing of its own again.
bool processEnding(pid_t pid);

// Whether the run `tag` names still runs (an ending one has ended); Unknown
// for a text that is not a tag.
RunState runState(std::string_view tag);

// The tag in `name` right after `prefix`, when one is there and is followed by
// the end of the name, '-' or '_'.
std::optional<std::string_view> tagAfter(std::string_view name, std::string_view prefix);

// Puts the mark of run `tag` into `folder` (an empty file named after the
// tag); false when it cannot be made.
bool markFolder(const std::filesystem::path& folder, std::string_view tag);
inline bool markFolderAsThisRuns(const std::filesystem::path& folder) { return markFolder(folder, thisRunTag()); }

// The state of the run whose mark `folder` holds: Running when any of its
// marks names a running process, Unknown without a mark.
RunState folderOwner(const std::filesystem::path& folder);

// Removes the regular files directly in `folder` named
// "<prefix><tag>...<suffix>" whose run has ended, never through a symbolic
// link; the number removed.
int removeFilesOfEndedRuns(const std::filesystem::path& folder, std::string_view prefix, std::string_view suffix);

}  // namespace base
