/*
 * Ties files and folders to the process that made them through a tag of process id and start time,
 * and tells whether that process still runs. The check splits the tag, builds from /proc the tag
 * its id has now, and compares the two. A folder carries its tag in the name of a mark file inside
 * it, other files in their own name after a prefix; both are read back by the same parser. Only
 * this process's own tag is cached, so an answer about a run holds for the moment it was asked.
 */
#include "base/run_owner.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace base {
namespace {

constexpr std::string_view kMarkPrefix = ".run-";

// The start time of process `pid` in clock ticks since boot: the 22nd field
// of /proc/<pid>/stat, counted after the command name, which may itself hold
// spaces and parentheses.
std::optional<unsigned long long> startTicksOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!in || !std::getline(in, stat)) return std::nullopt;
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  // The text after the name begins with field 3, so the twentieth word read is field 22.
  for (int i = 3; i <= 22; ++i)
    if (!(fields >> field)) return std::nullopt;
  unsigned long long ticks = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), ticks);
  if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return ticks;
}

size_t digitsAt(std::string_view text, size_t at) {
  size_t n = 0;
  while (at + n < text.size() && text[at + n] >= '0' && text[at + n] <= '9') ++n;
  return n;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

bool processEnding(pid_t pid) {
  if (pid <= 0) return false;
  // Signal 0 delivers nothing and only tests for the process. A failure other than ESRCH, such as
  // EPERM, still means that it exists, so it does not count as ending.
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!stat || !std::getline(stat, line)) return false;
  // "1234 (name) Z ...": the state follows the name, which may hold anything.
  const size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return false;
  const char state = line[close + 2];
  if (state == 'Z' || state == 'X') return true;
  // A kill, and the end of a process under way, wait on each thread as a
  // pending SIGKILL.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string row; std::getline(status, row);) {
    if (row.rfind("SigPnd:", 0) != 0 && row.rfind("ShdPnd:", 0) != 0) continue;
    const std::string_view mask = std::string_view(row).substr(7);
    const size_t from = mask.find_first_not_of(" \t");
    if (from == std::string_view::npos) continue;
    unsigned long long pending = 0;
    if (std::from_chars(mask.data() + from, mask.data() + mask.size(), pending, 16).ec != std::errc()) continue;
    // Signal n is bit n - 1 of the mask, written in hexadecimal: SIGKILL is 9, so a row ending in
    // 100 has it pending.
    if (pending & (1ULL << (SIGKILL - 1))) return true;
  }
  return false;
}

std::optional<std::string> runTagOf(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  const auto ticks = startTicksOf(pid);
  if (!ticks) return std::nullopt;
  return std::to_string(pid) + "-" + std::to_string(*ticks);
}

std::string thisRunTag() {
  // A process's start time never changes; its id changes in a forked child.
  static const pid_t pid = ::getpid();
  // Without a start time to read, the 0 keeps the form that tagAfter accepts.
  static const std::string tag = runTagOf(pid).value_or(std::to_string(pid) + "-0");
  return ::getpid() == pid ? tag : runTagOf(::getpid()).value_or(std::to_string(::getpid()) + "-0");
}

std::optional<std::string_view> tagAfter(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
  const size_t pid = digitsAt(name, prefix.size());
  if (pid == 0 || pid > 10 || prefix.size() + pid >= name.size() || name[prefix.size() + pid] != '-')
    return std::nullopt;
  const size_t ticksAt = prefix.size() + pid + 1;
  const size_t ticks = digitsAt(name, ticksAt);
  if (ticks == 0 || ticks > 20) return std::nullopt;
  const size_t end = ticksAt + ticks;
  // After the prefix "grid_config_", the name "grid_config_12-345_ab.txt" gives "12-345", while
  // "grid_config_12-345.txt" gives nothing, because '.' may not follow a tag. The result is a view
  // into the caller's text and must not outlive it.
  if (end < name.size() && name[end] != '-' && name[end] != '_') return std::nullopt;
  return name.substr(prefix.size(), end - prefix.size());
}

RunState runState(std::string_view tag) {
  const auto parsed = tagAfter(tag, "");
  // The tag must fill the whole text: "12-345_x" merely begins with one and is Unknown.
  if (!parsed || parsed->size() != tag.size()) return RunState::Unknown;
  pid_t pid = 0;
  const size_t dash = tag.find('-');
  if (std::from_chars(tag.data(), tag.data() + dash, pid).ec != std::errc() || pid <= 0) return RunState::Unknown;
  const auto now = runTagOf(pid);
  // An id taken over by a later process has another start time: "12-345" has ended when process 12
  // now yields "12-900".
  return now && *now == tag && !processEnding(pid) ? RunState::Running : RunState::Ended;
}

bool markFolder(const fs::path& folder, std::string_view tag) {
  const fs::path mark = folder / (std::string(kMarkPrefix) + std::string(tag));
  // Without O_EXCL, marking a folder twice with one tag succeeds; O_NOFOLLOW makes the call fail
  // when a symbolic link has the mark's name.
  const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  return ::close(fd) == 0;
}

RunState folderOwner(const fs::path& folder) {
  RunState state = RunState::Unknown;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto tag = tagAfter(name, kMarkPrefix);
    if (!tag || tag->size() + kMarkPrefix.size() != name.size()) continue;
    const RunState mark = runState(*tag);
    // One running mark settles the answer, while an ended one is only remembered, since a later
    // entry may name a run still going.
    if (mark == RunState::Running) return mark;
    if (mark == RunState::Ended) state = mark;
  }
  return state;
}

int removeFilesOfEndedRuns(const fs::path& folder, std::string_view prefix, std::string_view suffix) {
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!endsWith(name, suffix)) continue;
    const auto tag = tagAfter(name, prefix);
    std::error_code entryError;
    // is_regular_file follows links and accepts one that points to a file, so links need their own
    // test.
    if (!tag || !it->is_regular_file(entryError) || it->is_symlink(entryError)) continue;
    if (runState(*tag) == RunState::Ended && fs::remove(it->path(), entryError)) ++removed;
  }
  return removed;
}

}  // namespace base
