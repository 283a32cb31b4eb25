// Replacing a stored file so that it holds either its old bytes or all of the
// new ones, whatever fails on the way (a full disk, a size limit, a crash).
//
//   base::FileWriteError error;
//   if (!base::replaceFile(path, text, &error)) report(error.text);
//
// The new bytes go to a fresh file beside the old one; every write, the sync
// to the disk and the close are checked, and only then is the new file renamed
// over the old one (and the folder synced, so the rename survives a power cut).
// When anything fails the new file is removed and the old one is untouched.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace base {

struct FileWriteError {
  int code = 0;      // the errno of the step that failed
  std::string text;  // the step and the system's words, for the log
  // Whether the file did not fit: no space left, over the user's quota or
  // over the size a file may have here.
  bool noSpace() const;
};

struct ReplaceOptions {
  // The new file's permissions; without it, those of the file it replaces, or
  // 0666 less the umask for a new file.
  std::optional<mode_t> mode;
  // Fails (EEXIST) rather than replace a file that has the name already.
  bool keepExisting = false;
  // Tests: runs once the new file is complete and synced, before the rename.
  std::function<void()> beforeRename;
};

bool replaceFile(const std::filesystem::path& path, std::string_view bytes, FileWriteError* error = nullptr,
                 const ReplaceOptions& options = {});

// The new file's name: "<prefix><run tag>-<number>-<number><suffix>" (see
// run_owner.h), so that a start can remove those of runs that ended early.
inline constexpr const char* kReplaceTempPrefix = ".stickora-";
inline constexpr const char* kReplaceTempSuffix = ".new";

// Whether `code` (an errno) says that a file did not fit.
bool isNoSpaceError(int code);

}  // namespace base
