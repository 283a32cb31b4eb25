// What runs of the program that were killed in the middle of their work left
// behind: the new files of checked writes (base/whole_file.h) beside the files
// they were to replace, and the page-grid configurations in the working folder
// (they list the customer's photos). Removed at the next start once the run
// that made them has ended (base/run_owner.h); another copy's stay.
#pragma once

#include <filesystem>
#include <vector>

namespace host {

// The folders the program keeps its own files in: the profile folder, its
// settings folder, the working folder and the private cache folder, each with
// the folders directly inside it (page caches, print folders). Folders the
// operator chose (exports) are not among them.
std::vector<std::filesystem::path> ownFolders(const std::filesystem::path& profileFolder);

// Removes those leftovers; the number removed.
int removeLeftoversOfEndedRuns(const std::filesystem::path& profileFolder);

}  // namespace host
