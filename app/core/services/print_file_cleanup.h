// The one place that deletes print files and folders: only inside the per-user
// working folder, never through a symbolic link.
#pragma once

#include <filesystem>
#include <vector>

namespace printfiles {

// Deletes each listed entry once, in order, when it lies inside `root`:
//  - a file (or a symbolic link, which is removed itself, never its target)
//    whose real parent folder is `root` or below it;
//  - a folder strictly below `root`, with everything in it; links inside it
//    are removed, not followed.
// The folders that hold listed files stay (print folders are reused). Entries
// outside `root`, `root` itself, missing entries and errors are skipped.
// Returns the number of entries deleted.
int removePrintFiles(const std::vector<std::filesystem::path>& entries, const std::filesystem::path& root);

}  // namespace printfiles
