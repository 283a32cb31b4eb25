// The per-user working folder shared by the host, the application and tilepress.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace base {

// $STICKORA_WORK_DIR when set, else $XDG_CACHE_HOME/Stickora_Temp (default
// ~/.cache/Stickora_Temp). Never a shared world-writable folder.
std::filesystem::path workDirPath();

// Creates the working folder (mode 0700) when missing and returns it. Refuses a
// folder that is a symbolic link or belongs to another user. Empty on failure,
// with the reason in *error when given.
std::filesystem::path ensureWorkDir(std::string* error = nullptr);

// Creates `dir` and every missing folder above it with mode 0700, whatever the
// umask, and takes group and other access away from `dir` itself when the
// current user owns it. For the program's settings and data folders. False on
// failure, with the reason in *error when given.
bool makePrivateFolder(const std::filesystem::path& dir, std::string* error = nullptr);

// $XDG_CONFIG_HOME when absolute, else ~/.config; nullopt without either.
std::optional<std::filesystem::path> configHome();

// Creates a fresh private folder (mode 0700) below `parent` whose name starts
// with `prefix` (mkdtemp). Empty on failure.
std::filesystem::path makePrivateTempDir(const std::filesystem::path& parent,
                                         const std::string& prefix);

// A per-user private folder for caches that must not sit in the shared system
// temporary folder: $XDG_CACHE_HOME/Stickora (mode 0700), created on use.
std::filesystem::path ensurePrivateCacheDir(std::string* error = nullptr);

// The start of the names of the host's one-off folders for print files (the
// PDF of a print) below the private cache folder.
inline constexpr const char* kPrintFileFolderPrefix = "print_";

}  // namespace base
