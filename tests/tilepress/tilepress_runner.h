// Runs the real bin/tilepress as a child process and collects its streams and exit code.
#pragma once

#include <QStringList>
#include <filesystem>
#include <functional>
#include <string>

#include "tilepress/grid_config.h"

namespace fixtures {

struct TilepressRun {
  bool finished = false;  // ended on its own within the time limit
  bool crashed = false;
  int exitCode = -1;
  std::string out;
  std::string err;
  // How many lines of standard error contain `text`.
  int linesWith(const std::string& text) const;
};

// `prepareChild` runs in the child before exec (limits, affinity).
TilepressRun runTilepress(const QStringList& args, const std::function<void()>& prepareChild = {});

// Writes `config` with the real writer to `dir`/grid_config.txt and runs tilepress on it.
TilepressRun runTilepressOn(const std::filesystem::path& dir, const tilepress::GridConfig& config,
                            const std::function<void()>& prepareChild = {});

}  // namespace fixtures
