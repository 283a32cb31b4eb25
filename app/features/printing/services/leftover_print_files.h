// The print files that runs of the program left behind when they ended
// before deleting them (a crash, a kill): page folders of preparations and
// direct prints, and the print's PDF. Cleared at the next start.
#pragma once

#include <filesystem>
#include <qcoro/qcorotask.h>

#include "app/features/printing/platform/printing_channel_gateway.h"

class EventStatsService;

class LeftoverPrintFiles {
 public:
  LeftoverPrintFiles() = delete;

  // Removes the folders in `workDir` named "print_bg_<ms>" (a preparation)
  // or "print_<ms>" (a direct print) and those in `cacheDir` that hold a
  // print's PDF, each last changed before `before` and not marked by a run
  // that still runs (base/run_owner.h); the number removed.
  // Nothing else, and never through a symbolic link.
  static int remove(const std::filesystem::path& workDir, const std::filesystem::path& cacheDir,
                    std::filesystem::file_time_type before);

  // At start: settles the prints an earlier run left pending, then removes
  // what earlier runs left, made before `startedAt`. While a print is still
  // pending (the print system could not be asked) nothing is removed: the
  // start that settles it clears its files. The number removed.
  static QCoro::Task<int> clearAtStart(EventStatsService* stats, std::filesystem::file_time_type startedAt,
                                       PrintingChannelGateway gateway = PrintingChannelGateway());
};
