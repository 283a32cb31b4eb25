// The host program run as a real process.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "engine/method_channel.h"
#include "host/host_window.h"
#include "host/shutdown.h"
#include "tests/support/test_util.h"

namespace {

// The program's window with the application inside, as the program makes
// it, told to close while a look at a pipe that no one writes to and a print
// to a print server that never answers are under way, and a change the
// operator made is still to be stored. Says "ready" once all that is asked.
// Arguments: the pipe, a page to print.
const testutil::ChildTask kBusyWhenClosed("busy-when-closed", [](const testutil::ChildArgs& args) {
  QCoreApplication::setApplicationName(QStringLiteral("Stickora"));
  engine::Project project;
  project.dataDir = QString::fromStdString((testutil::binDir() / "data").string());
  host::HostWindow window(project);
  if (!window.create(QStringLiteral("Stickora"), QPoint(10, 10), QSize(1280, 720))) return 3;
  host::closeOnTerminateSignals(&window);
  if (!testutil::waitUntil([&] { return window.isVisible(); }, testutil::kRealWorkMs)) return 4;

  engine::MethodChannel media(window.engine()->messenger(), "media_info_channel");
  media.invokeMethod("getQuickMeta", engine::ValueMap{{"path", args.at(0)}});
  engine::MethodChannel printing(window.engine()->messenger(), "printing_channel");
  // The print panel sets the printer before each print, one call at a time.
  printing.invokeMethod("setDefaultPrinterAndPaper", engine::ValueMap{{"printerName", std::string("Silent")}});
  printing.invokeMethod("printWithLayoutWindows",
                        engine::ValueMap{{"imagePaths", engine::ValueList{args.at(1)}},
                                         {"printerName", std::string("Silent")}});
  // The photo grid one column narrower: stored as the program closes.
  QAbstractButton* zoomIn = nullptr;
  if (!testutil::waitUntil([&] { return (zoomIn = window.findChild<QAbstractButton*>(QStringLiteral("zoomIn"))); },
                           testutil::kRealWorkMs))
    return 5;
  zoomIn->click();
  std::cout << "ready" << std::endl;
  return host::runUntilClosed();
});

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
  ASSERT_TRUE(p.waitForStarted(testutil::kRealWorkMs));
  QByteArray err;
  ASSERT_TRUE(waitUntilShown(p, err)) << err.toStdString();
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);  // closes the window as its close button does
  ASSERT_TRUE(p.waitForFinished(testutil::kRealWorkMs));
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
  ASSERT_TRUE(p.waitForFinished(testutil::kRealWorkMs));
  EXPECT_EQ(p.exitCode(), 1);
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_TRUE(err.contains("data/app.so")) << err.toStdString();
}

// A start whose display does not answer (a session gone, a wrong DISPLAY)
// says so and ends with an error, not by abort with a crash's stack.
TEST(HostProcess, ADisplayThatCannotBeOpenedIsToldPlainly) {
  QTemporaryDir config;
  auto env = offscreenEnv(config.path());
  env.insert("QT_QPA_PLATFORM", "xcb");
  // No X server listens on a display this high.
  env.insert("DISPLAY", ":4093");
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(programPath(), {});
  ASSERT_TRUE(p.waitForFinished(testutil::kRealWorkMs));
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
  EXPECT_NE(p.exitCode(), 0);
  EXPECT_TRUE(err.contains(QStringLiteral("no display could be opened: \":4093\""))) << err.toStdString();
  EXPECT_FALSE(err.contains(QStringLiteral("stack:"))) << err.toStdString();
}

// On an X server where the program is the only client (as under xvfb-run),
// the display check's own connection must not be the last to leave before
// the application connects: the server resets then and refuses it, which
// ended the start by abort. Run on X by the ctest `host_display_on_x`.
TEST(HostProcessOnX, StartsEachTimeAsTheDisplaysOnlyClient) {
  if (qEnvironmentVariable("DISPLAY").isEmpty()) GTEST_SKIP() << "no X display";
  for (int start = 0; start < 4; ++start) {
    SCOPED_TRACE(start);
    QTemporaryDir config;
    auto env = offscreenEnv(config.path());
    env.insert("QT_QPA_PLATFORM", "xcb");
    QByteArray err;
    // A start made while the server still resets after the last one is told
    // by the check, before Qt: tried again, as an operator would.
    for (int attempt = 0; attempt < 20; ++attempt) {
      QProcess p;
      p.setProcessEnvironment(env);
      p.start(programPath(), {});
      ASSERT_TRUE(p.waitForStarted(testutil::kRealWorkMs));
      err.clear();
      const bool shown = waitUntilShown(p, err);
      if (shown) {
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        ASSERT_TRUE(p.waitForFinished(testutil::kRealWorkMs));
        break;
      }
      p.waitForFinished(testutil::kRealWorkMs);
      err += p.readAllStandardError();
      ASSERT_TRUE(err.contains("no display could be opened")) << err.toStdString();
      testutil::pump(200);
    }
    EXPECT_TRUE(err.contains("HostWindow shown")) << err.toStdString();
  }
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
  ASSERT_TRUE(p.waitForStarted(testutil::kRealWorkMs));
  QByteArray err;
  ASSERT_TRUE(waitUntilShown(p, err)) << err.toStdString();
  QFile status(QStringLiteral("/proc/%1/status").arg(p.processId()));
  ASSERT_TRUE(status.open(QIODevice::ReadOnly));
  const auto umask = QRegularExpression(QStringLiteral("Umask:\\s*(\\d+)")).match(QString::fromLatin1(status.readAll()));
  EXPECT_EQ(umask.captured(1).toStdString(), "0077");
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(testutil::kRealWorkMs));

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

// Told to close while a worker reads a pipe no one writes to and others wait
// on a print server that accepted them and never answers, the program ends
// within seconds, its preferences written: stuck work is not waited for.
TEST(HostProcess, ClosesPromptlyWhateverIsStuck) {
  QTemporaryDir profile;
  const QByteArray pipe = QFile::encodeName(profile.filePath("photo.jpg"));
  ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
  const QString page = profile.filePath("page.jpg");
  ASSERT_TRUE(QImage(20, 20, QImage::Format_RGB32).save(page));
  // A print server that takes connections into its queue and never reads them.
  const std::string server = profile.filePath("cups.sock").toStdString();
  const int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  server.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(silent, 64), 0);

  auto env = offscreenEnv(profile.path());
  env.insert("CUPS_SERVER", QString::fromStdString(server));
  QProcess p;
  p.setProcessEnvironment(env);
  const auto [program, arguments] = testutil::childTaskCommand("busy-when-closed", {pipe.toStdString(), page.toStdString()});
  p.start(program, arguments);
  ASSERT_TRUE(p.waitForStarted(testutil::kRealWorkMs));
  QByteArray out;
  ASSERT_TRUE(testutil::waitUntil(
      [&] {
        p.waitForReadyRead(50);
        out += p.readAllStandardOutput();
        return out.contains("ready") || p.state() == QProcess::NotRunning;
      },
      testutil::kRealWorkMs))
      << p.readAllStandardError().toStdString();
  ASSERT_TRUE(out.contains("ready")) << p.readAllStandardError().toStdString();
  // The reader has the pipe open once a writer can open it without waiting;
  // with the writer there and nothing written, its read waits for ever.
  int writer = -1;
  ASSERT_TRUE(testutil::waitUntil(
      [&] { return (writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; },
      testutil::kRealWorkMs));

  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  const bool ended = p.waitForFinished(testutil::kRealWorkMs);
  if (!ended) {
    p.kill();
    p.waitForFinished();
  }
  ::close(writer);
  ::close(silent);
  const QByteArray err = p.readAllStandardError();
  ASSERT_TRUE(ended) << "still running long after SIGTERM";
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
  EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
  QFile preferences(profile.path() + "/data/Stickora/preferences.json");
  ASSERT_TRUE(preferences.open(QIODevice::ReadOnly)) << err.toStdString();
  const QJsonObject stored = QJsonDocument::fromJson(preferences.readAll()).object();
  EXPECT_EQ(stored.value("home_grid_zoom_v1").toInt(), 4) << err.toStdString();
}
