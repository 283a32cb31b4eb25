#include "base/whole_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <optional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/run_owner.h"

namespace base {
namespace {

bool fail(FileWriteError* error, const std::string& step, int code) {
  if (error) {
    error->code = code;
    error->text = step + ": " + std::strerror(code);
  }
  return false;
}

// A run killed while it replaced a file left its new file beside the target,
// possibly in a folder the operator chose (an export stick) that no start
// knows of. The first replace of this run in a folder removes those of runs
// that have ended.
void sweepOnce(const std::filesystem::path& folder) {
  static std::mutex lock;
  static std::set<std::string> swept;
  {
    std::lock_guard guard(lock);
    if (!swept.insert(folder.string()).second) return;
  }
  removeFilesOfEndedRuns(folder, kReplaceTempPrefix, kReplaceTempSuffix);
}

}  // namespace

bool isNoSpaceError(int code) { return code == ENOSPC || code == EDQUOT || code == EFBIG; }

bool FileWriteError::noSpace() const { return isNoSpaceError(code); }

bool replaceFile(const std::filesystem::path& path, std::string_view bytes, FileWriteError* error,
                 const ReplaceOptions& options) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  sweepOnce(folder);
  // A name of its own for each try; created with 0666 so that the umask
  // applies to a new file as it would to any other.
  std::string temp;
  int fd = -1;
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    // Not named after the file: a name that fills the folder's name limit
    // must still leave room for the new file beside it. Named after this run,
    // so that a later start can remove it when this run ends before it does.
    temp = (folder / (kReplaceTempPrefix + base::thisRunTag() + "-" + std::to_string(counter++) + "-" +
                      std::to_string(random() % 100000) + kReplaceTempSuffix))
               .string();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fail(error, "cannot create a file in " + folder.string(), errno);

  auto abandon = [&](const std::string& step, int code) {
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(error, step, code);
  };
  std::optional<mode_t> mode = options.mode;
  if (struct stat old{}; !mode && ::stat(path.c_str(), &old) == 0) mode = old.st_mode & 07777;
  if (mode && ::fchmod(fd, *mode) != 0) return abandon("cannot set the permissions of " + temp, errno);

  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing without an error is a full disk as well.
    if (n <= 0) return abandon("cannot write " + temp, n < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(n);
  }
  // A file system may only find out at the sync or the close that the bytes do not fit.
  if (::fsync(fd) != 0) return abandon("cannot sync " + temp, errno);
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    return fail(error, "cannot close " + temp, code);
  }
  if (options.beforeRename) options.beforeRename();
  const int renamed = options.keepExisting
                          ? ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE)
                          : ::rename(temp.c_str(), path.c_str());
  if (renamed != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    return fail(error, "cannot replace " + path.string(), code);
  }
  // The rename itself reaches the disk with the folder; it is done either way.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace base
