#include "app/core/services/print_file_cleanup.h"

#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace printfiles {
namespace {

// `path` is `root` or lies below it; both already resolved.
bool isWithin(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

}  // namespace

int removePrintFiles(const std::vector<fs::path>& entries, const fs::path& root) {
  std::error_code ec;
  const fs::path realRoot = fs::canonical(root, ec);
  if (ec) return 0;

  int removed = 0;
  std::set<fs::path> seen;
  for (const fs::path& entry : entries) {
    if (entry.empty()) continue;
    const fs::path path = fs::absolute(entry, ec).lexically_normal();
    if (ec || !path.has_filename() || !seen.insert(path).second) continue;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status)) continue;
    // The folder the entry sits in, with every link on the way resolved: a
    // link to a folder elsewhere cannot smuggle in a path that looks inside.
    const fs::path realParent = fs::canonical(path.parent_path(), ec);
    if (ec || !isWithin(realParent, realRoot)) continue;
    const fs::path target = realParent / path.filename();
    if (fs::is_directory(status)) {
      if (target == realRoot) continue;
      if (fs::remove_all(target, ec) != static_cast<std::uintmax_t>(-1) && !ec) ++removed;
    } else {
      if (fs::remove(target, ec) && !ec) ++removed;
    }
  }
  return removed;
}

}  // namespace printfiles
