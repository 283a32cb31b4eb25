/*
 * Works out the per-user folders from the environment and creates them closed to group and others.
 * The path functions only compute; the ensure functions hand the result to ensurePrivateDir, which
 * makes the parents, then the last folder, then checks what is really there. Failure comes back as
 * an empty path or false. Nothing is remembered, so a changed variable counts from the next call.
 */
#include "base/work_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace base {
namespace {

std::filesystem::path cacheHome() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".cache";
  return std::filesystem::temp_directory_path();
}

// mkdir -p, each new folder with mode 0700 (the umask can only take bits away).
bool makeFolders(const std::filesystem::path& dir, std::string* error) {
  std::error_code ec;
  // Empty is the parent of a bare relative name such as "cache"; there is nothing to create for
  // it.
  if (dir.empty() || std::filesystem::is_directory(dir, ec)) return true;
  // The root is its own parent, so the comparison ends the recursion there.
  if (dir.has_parent_path() && dir.parent_path() != dir && !makeFolders(dir.parent_path(), error)) return false;
  if (::mkdir(dir.c_str(), 0700) == 0) return true;
  const int why = errno;
  // Another process may have made the folder since the check above; a plain file of that name
  // still fails.
  if (why == EEXIST && std::filesystem::is_directory(dir, ec)) return true;
  if (error) *error = "cannot create " + dir.string() + ": " + std::strerror(why);
  return false;
}

// mkdir -p with mode 0700 for the last component; checks owner and link-ness.
std::filesystem::path ensurePrivateDir(const std::filesystem::path& dir, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return std::filesystem::path();
  };
  if (!makeFolders(dir.parent_path(), error)) return {};
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return fail("cannot create " + dir.string() + ": " + std::strerror(errno));
  struct stat st {};
  // lstat looks at a link itself, where stat would describe its target. These checks come before
  // the chmod, which follows links.
  if (::lstat(dir.c_str(), &st) != 0) return fail("cannot read " + dir.string() + ": " + std::strerror(errno));
  if (S_ISLNK(st.st_mode)) return fail(dir.string() + " is a symbolic link");
  if (!S_ISDIR(st.st_mode)) return fail(dir.string() + " is not a folder");
  if (st.st_uid != ::geteuid()) return fail(dir.string() + " belongs to another user");
  if ((st.st_mode & 077) != 0) ::chmod(dir.c_str(), 0700);
  return dir;
}

}  // namespace

bool makePrivateFolder(const std::filesystem::path& dir, std::string* error) {
  if (!makeFolders(dir, error)) return false;
  struct stat st {};
  // stat follows a link, so here, unlike in ensurePrivateDir, a linked folder is accepted and its
  // target's owner counts.
  if (::stat(dir.c_str(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
    ::chmod(dir.c_str(), 0700);
  return true;
}

std::optional<std::filesystem::path> configHome() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg);
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".config";
  return std::nullopt;
}

std::filesystem::path workDirPath() {
  if (const char* over = std::getenv("STICKORA_WORK_DIR"); over && *over) return over;
  return cacheHome() / "Stickora_Temp";
}

std::filesystem::path ensureWorkDir(std::string* error) { return ensurePrivateDir(workDirPath(), error); }

std::filesystem::path ensurePrivateCacheDir(std::string* error) {
  return ensurePrivateDir(cacheHome() / "Stickora", error);
}

std::filesystem::path makePrivateTempDir(const std::filesystem::path& parent, const std::string& prefix) {
  // mkdtemp overwrites the six X in place, hence the writable, null-terminated copy.
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) return {};
  return std::filesystem::path(buf.data());
}

}  // namespace base
