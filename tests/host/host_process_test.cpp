// The host program run as a real process.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>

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

// Waits until the program has written `line`; false if it ended first.
bool waitForLine(QProcess& p, QByteArray& err, const char* line) {
  testutil::waitUntil(
      [&] {
        p.waitForReadyRead(50);
        err += p.readAllStandardError();
        return err.contains(line) || p.state() == QProcess::NotRunning;
      },
      testutil::kRealWorkMs);
  return err.contains(line);
}

// Waits until the program has shown its window; false if it ended first.
bool waitUntilShown(QProcess& p, QByteArray& err) { return waitForLine(p, err, "INFO: HostWindow shown"); }

QString programPath() { return QString::fromStdString((testutil::binDir() / "stickora").string()); }

}  // namespace

TEST(HostProcess, ShowsItsWindowAndExitsZeroWhenClosed) {
  QTemporaryDir config;
  QProcess p;
  p.setProcessEnvironment(offscreenEnv(config.path()));
  p.start(QString::fromStdString((testutil::binDir() / "stickora").string()), {"--some-argument"});
  ASSERT_TRUE(p.waitForStarted(10000));
  QByteArray err;
  ASSERT_TRUE(waitUntilShown(p, err)) << err.toStdString();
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

// A session whose umask lets everyone read and write: all the program makes in
// a fresh profile (settings, caches, the working folder, what the libraries it
// loads write there) is still the user's alone, and so is what it makes later.
TEST(HostProcess, WhatItWritesIsPrivateUnderAnOpenUmask) {
  QTemporaryDir profile;
  QProcess p;
  p.setProcessEnvironment(offscreenEnv(profile.path()));
  p.setChildProcessModifier([] { ::umask(0); });
  p.start(QString::fromStdString((testutil::binDir() / "stickora").string()), {});
  ASSERT_TRUE(p.waitForStarted(10000));
  QByteArray err;
  ASSERT_TRUE(waitUntilShown(p, err)) << err.toStdString();
  QFile status(QStringLiteral("/proc/%1/status").arg(p.processId()));
  ASSERT_TRUE(status.open(QIODevice::ReadOnly));
  const auto umask = QRegularExpression(QStringLiteral("Umask:\\s*(\\d+)")).match(QString::fromLatin1(status.readAll()));
  EXPECT_EQ(umask.captured(1).toStdString(), "0077");
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(10000));

  namespace fs = std::filesystem;
  std::vector<std::string> open;
  int made = 0;
  for (const auto& entry : fs::recursive_directory_iterator(profile.path().toStdString())) {
    if (entry.is_symlink()) continue;
    ++made;
    const auto mode = entry.status().permissions() & fs::perms::all;
    const auto wanted = entry.is_directory() ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write;
    if (mode != wanted) open.push_back(entry.path().string());
  }
  EXPECT_GT(made, 0);
  EXPECT_TRUE(open.empty()) << open.size() << " open paths, first " << open.front();
}

// Two copies on one profile would each overwrite what the other stored. A
// second start brings the first one's window forward and ends; the first runs
// on. A copy killed outright leaves its lock behind, and the next start takes
// it over.
TEST(HostProcess, OneCopyPerProfileAndALockLeftByACrashIsTakenOver) {
  QTemporaryDir profile;
  const auto env = offscreenEnv(profile.path());
  QProcess first;
  first.setProcessEnvironment(env);
  first.start(programPath(), {});
  ASSERT_TRUE(first.waitForStarted(testutil::kRealWorkMs));
  QByteArray firstErr;
  ASSERT_TRUE(waitUntilShown(first, firstErr)) << firstErr.toStdString();

  QProcess second;
  second.setProcessEnvironment(env);
  second.start(programPath(), {});
  ASSERT_TRUE(second.waitForFinished(testutil::kRealWorkMs));
  const QByteArray secondErr = second.readAllStandardError();
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << secondErr.toStdString();
  EXPECT_FALSE(secondErr.contains("INFO: HostWindow shown")) << secondErr.toStdString();
  EXPECT_TRUE(waitForLine(first, firstErr, "INFO: another start brought the window forward")) << firstErr.toStdString();
  EXPECT_EQ(first.state(), QProcess::Running);

  ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
  ASSERT_TRUE(first.waitForFinished(testutil::kRealWorkMs));
  ASSERT_TRUE(QFile::exists(profile.path() + "/data/Stickora/stickora.lock"));
  QProcess third;
  third.setProcessEnvironment(env);
  third.start(programPath(), {});
  ASSERT_TRUE(third.waitForStarted(testutil::kRealWorkMs));
  QByteArray thirdErr;
  ASSERT_TRUE(waitUntilShown(third, thirdErr)) << thirdErr.toStdString();
  ::kill(static_cast<pid_t>(third.processId()), SIGTERM);
  ASSERT_TRUE(third.waitForFinished(testutil::kRealWorkMs));
  EXPECT_EQ(third.exitCode(), 0);
}
