/*
 * Selects folders by name, age and owner, and hands them to printfiles::removePrintFiles together
 * with the folder they lie in. clearAtStart leads the way: it settles the pending prints first,
 * because a print still pending afterwards stops the removal, and then runs remove on a worker
 * thread. The start time goes along as the age limit, so folders this run makes while the
 * coroutine waits are not picked up.
 */
#include "app/features/printing/services/leftover_print_files.h"

#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qcoro/qcorofuture.h>
#include <string>
#include <system_error>
#include <vector>

#include "app/core/services/app_console.h"
#include "app/core/services/print_file_cleanup.h"
#include "app/features/printing/services/pending_print_settler.h"
#include "app/features/stats/event_stats_service.h"
#include "base/run_owner.h"
#include "base/work_dir.h"

namespace fs = std::filesystem;

namespace {

// At least one digit must follow the prefix, and nothing but digits: "print_123" passes for
// "print_", while "print_" and "print_bg_5" do not. That is why remove tests both prefixes.
bool startsWithDigitsAfter(const std::string& name, const std::string& prefix) {
  return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
         std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// The folders directly in `folder` whose names `matches` accepts, last changed
// before `before`, whose run is not running: another copy of the program may
// print beside this one in the same folders. A folder without a mark was made
// by a run that ended before it could mark it.
template <class Match>
std::vector<fs::path> oldFolders(const fs::path& folder, fs::file_time_type before, Match matches) {
  std::vector<fs::path> found;
  std::error_code ec;
  // The error_code forms do not throw: a folder that cannot be opened gives an empty list, and a
  // failure on the way ends the walk with what was found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entryError;
    if (!it->is_directory(entryError) || it->is_symlink(entryError)) continue;
    if (!matches(it->path().filename().string())) continue;
    const fs::file_time_type changed = fs::last_write_time(it->path(), entryError);
    // A folder whose time cannot be read stays, since its age is unknown.
    if (!entryError && changed < before && base::folderOwner(it->path()) != base::RunState::Running)
      found.push_back(it->path());
  }
  return found;
}

}  // namespace

int LeftoverPrintFiles::remove(const fs::path& workDir, const fs::path& cacheDir, fs::file_time_type before) {
  int removed = 0;
  // An empty path skips its half, so one missing folder does not keep the other from being
  // cleared.
  if (!workDir.empty()) {
    const auto printFolders = oldFolders(workDir, before, [](const std::string& name) {
      return startsWithDigitsAfter(name, "print_bg_") || startsWithDigitsAfter(name, "print_");
    });
    removed += printfiles::removePrintFiles(printFolders, workDir);
  }
  if (!cacheDir.empty()) {
    const std::string prefix = base::kPrintFileFolderPrefix;
    const auto pdfFolders = oldFolders(cacheDir, before, [&prefix](const std::string& name) {
      return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
    });
    removed += printfiles::removePrintFiles(pdfFolders, cacheDir);
  }
  return removed;
}

QCoro::Task<int> LeftoverPrintFiles::clearAtStart(EventStatsService* stats, fs::file_time_type startedAt,
                                                  PrintingChannelGateway gateway) {
  // The service can be destroyed while this coroutine is suspended; the QPointer then turns null,
  // hence the second test after the wait.
  QPointer<EventStatsService> service(stats);
  if (service) {
    auto settling = PendingPrintSettler::settle(service, gateway);
    co_await settling;
    if (service && !service->pendingPrints().isEmpty()) {
      AppConsole::print(QStringLiteral("[PRINT] print files of earlier runs kept: a print is still pending"));
      co_return 0;
    }
  }
  // The pool is local to the coroutine, and its destructor waits for the removal to end.
  QThreadPool pool;
  auto removing = QtConcurrent::run(&pool, [startedAt] {
    std::string why;
    const fs::path work = base::ensureWorkDir(&why);
    const fs::path cache = base::ensurePrivateCacheDir(&why);
    return LeftoverPrintFiles::remove(work, cache, startedAt);
  });
  const int removed = co_await removing;
  if (removed > 0)
    AppConsole::print(QStringLiteral("[PRINT] %1 print folders left by earlier runs removed").arg(removed));
  co_return removed;
}
