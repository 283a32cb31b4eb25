/*
 * Launches the tilepress binary, waits for it within a time limit and returns its exit state and
 * both output streams. runTilepressOn writes the configuration first and then uses the same launch
 * path, so a failed write comes back as a run that never finished, with the reason in err.
 */
#include "tests/tilepress/tilepress_runner.h"

#include <QProcess>
#include <sstream>

#include "tests/support/test_util.h"

namespace fixtures {

int TilepressRun::linesWith(const std::string& text) const {
  std::istringstream lines(err);
  int count = 0;
  for (std::string line; std::getline(lines, line);) count += line.find(text) != std::string::npos;
  return count;
}

TilepressRun runTilepress(const QStringList& args, const std::function<void()>& prepareChild) {
  QProcess p;
  if (prepareChild) p.setChildProcessModifier(prepareChild);
  p.start(QString::fromStdString((testutil::binDir() / "tilepress").string()), args);
  TilepressRun run;
  // A child that did not start keeps the defaults, finished false and exit code -1, which no
  // successful run can show.
  if (!p.waitForStarted(testutil::kRealWorkMs)) return run;
  run.finished = p.waitForFinished(testutil::kRealWorkMs);
  if (!run.finished) {
    p.kill();
    p.waitForFinished(5000);
  }
  // A child killed after the timeout counts as crashed too, so check finished to tell the two
  // apart.
  run.crashed = p.exitStatus() != QProcess::NormalExit;
  run.exitCode = p.exitCode();
  run.out = p.readAllStandardOutput().toStdString();
  run.err = p.readAllStandardError().toStdString();
  return run;
}

TilepressRun runTilepressOn(const std::filesystem::path& dir, const tilepress::GridConfig& config,
                            const std::function<void()>& prepareChild) {
  const auto path = dir / "grid_config.txt";
  std::string error;
  if (!tilepress::writeGridConfigFile(path.string(), config, nullptr, &error)) {
    TilepressRun run;
    run.err = "configuration not written: " + error;
    return run;
  }
  return runTilepress({QString::fromStdString(path.string())}, prepareChild);
}

}  // namespace fixtures
