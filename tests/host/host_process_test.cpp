// The host program run as a real process.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <filesystem>

#include "tests/support/test_util.h"

namespace {

QProcessEnvironment offscreenEnv(const QString& configHome) {
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_CONFIG_HOME", configHome + "/config");
  env.insert("XDG_DATA_HOME", configHome + "/data");
  env.insert("XDG_CACHE_HOME", configHome + "/cache");
  return env;
}

}  // namespace

TEST(HostProcess, ShowsItsWindowAndExitsZeroWhenClosed) {
  QTemporaryDir config;
  QProcess p;
  p.setProcessEnvironment(offscreenEnv(config.path()));
  p.start(QString::fromStdString((testutil::binDir() / "stickora").string()), {"--some-argument"});
  ASSERT_TRUE(p.waitForStarted(10000));
  QByteArray err;
  ASSERT_TRUE(testutil::waitUntil(
      [&] {
        p.waitForReadyRead(50);
        err += p.readAllStandardError();
        return err.contains("INFO: HostWindow shown") || p.state() == QProcess::NotRunning;
      },
      20000))
      << err.toStdString();
  ASSERT_TRUE(err.contains("INFO: HostWindow shown")) << err.toStdString();
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);  // closes the window as its close button does
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
}

TEST(HostProcess, MissingApplicationLibraryExitsOneNamingIt) {
  QTemporaryDir dir, config;
  // A copy of the program with no data folder beside it.
  const auto exe = std::filesystem::path(dir.path().toStdString()) / "stickora";
  std::filesystem::copy_file(testutil::binDir() / "stickora", exe);
  QProcess p;
  p.setProcessEnvironment(offscreenEnv(config.path()));
  p.start(QString::fromStdString(exe.string()), {});
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitCode(), 1);
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_TRUE(err.contains("data/app.so")) << err.toStdString();
}
