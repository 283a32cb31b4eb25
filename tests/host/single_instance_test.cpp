// The guard that keeps one copy of the program per profile folder, in the
// cases the program run twice does not reach: a running copy that does not
// answer, and the language of what the second start then says.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QFileInfo>
#include <QTimer>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <memory>
#include <sys/syscall.h>
#include <string>
#include <thread>
#include <chrono>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

#include "host/profile_lock_prompt.h"
#include "host/shutdown.h"
#include "host/single_instance.h"
#include "tests/support/held_file_looks.h"
#include "tests/support/test_util.h"

using host::SingleInstance;

namespace {

// A lock as the program writes it: process, program, host, machine id, boot id.
void writeLock(const QString& path, qint64 pid, const QString& hostName, const QByteArray& machineId) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray::number(pid) + "\nstickora\n" + hostName.toUtf8() + '\n' + machineId + '\n' +
             QSysInfo::bootUniqueId() + '\n');
}

qint64 lockPid(const QString& path) {
  qint64 pid = 0;
  QString hostName, appName;
  QLockFile(path).getLockInfo(&pid, &hostName, &appName);
  return pid;
}

// A process that has ended: its number names no one.
qint64 endedPid() {
  QProcess p;
  p.start(QStringLiteral("true"), {});
  p.waitForStarted(testutil::kRealWorkMs);
  const qint64 pid = p.processId();
  p.waitForFinished(testutil::kRealWorkMs);
  return pid;
}

// A copy that holds the lock a moment and ends without letting it go, as
// one whose shut-down was cut short. Says when it holds it.
const testutil::ChildTask kHoldLockAWhile("hold-lock-a-while", [](const testutil::ChildArgs& args) {
  QLockFile lock(QString::fromStdString(args.at(0)));
  if (!lock.tryLock(0)) return 2;
  std::cout << "locked" << std::endl;
  QThread::msleep(500);
  ::_exit(0);
});

// A copy that closes while a worker of its waits on a file of a share that
// stopped answering: its close waits for the worker (here for as long as the
// test runs). Says "closing" once it has begun to wait. Argument: the profile.
const testutil::ChildTask kCloseWhileStuck("close-while-stuck", [](const testutil::ChildArgs& args) {
  const QString folder = QString::fromStdString(args.at(0));
  SingleInstance instance(folder);
  if (instance.start() != SingleInstance::Outcome::First) return 2;
  testutil::HeldFileLooks share("held-share/");
  QThreadPool pool;
  pool.start([folder] { QFileInfo::exists(folder + "/held-share/photo.jpg"); });
  struct SayClosing {
    ~SayClosing() { std::cout << "closing" << std::endl; }
  } say;
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  return host::runUntilClosed(&instance, std::chrono::milliseconds(testutil::kRealWorkMs));
});

// A copy that ends (its main thread gone, as after the end of its close or a
// kill) while a thread of its is stuck in a file of a share that stopped
// answering: the process stays, keeping its lock file and socket open, until
// that file answers (here for as long as the test runs). Says "locked", and
// ends after the given milliseconds without answering anyone.
// Arguments: the profile, the milliseconds.
const testutil::ChildTask kEndWhileStuck("end-while-stuck", [](const testutil::ChildArgs& args) {
  const QString folder = QString::fromStdString(args.at(0));
  SingleInstance instance(folder);
  if (instance.start() != SingleInstance::Outcome::First) return 2;
  static testutil::HeldFileLooks share("held-share/");
  std::thread([folder] { QFileInfo::exists(folder + "/held-share/photo.jpg"); }).detach();
  std::cout << "locked" << std::endl;
  QThread::msleep(std::stoul(args.at(1)));
  // The main thread alone, unwinding nothing: what it holds stays as it is.
  ::syscall(SYS_exit, 0);
  return 0;
});

// Answers every message box the start shows: the button named `button`
// where there is one, else the box's only way out. Keeps what they said.
class BoxAnswers : public QObject {
 public:
  explicit BoxAnswers(QString button) : button_(std::move(button)) {
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box == answered_) return;
      answered_ = box;
      said << box->text();
      QAbstractButton* answer = box->findChild<QPushButton*>(button_);
      if (!answer) answer = box->buttons().value(0);
      if (answer) answer->click();
    });
    timer_.start();
  }
  QStringList said;

 private:
  QString button_;
  QTimer timer_;
  QPointer<QMessageBox> answered_;
};

}  // namespace

TEST(SingleInstance, ALockHeldByACopyThatDoesNotAnswerIsReported) {
  QTemporaryDir profile;
  // Held by a live process (this one) that listens on no socket.
  QLockFile held(profile.filePath(QString::fromLatin1(SingleInstance::kLockFileName)));
  ASSERT_TRUE(held.tryLock(0));
  SingleInstance later(profile.path(), {.answerLimitMs = 300});
  EXPECT_EQ(later.start(), SingleInstance::Outcome::OtherNotAnswering);

  held.unlock();
  SingleInstance alone(profile.path());
  EXPECT_EQ(alone.start(), SingleInstance::Outcome::First);
}

// A lock that names no copy (a power cut soon after a start leaves it empty;
// damaged bytes; a folder of that name; a copy that ended while a later start
// asked it) is taken over once no copy answers; one a process holds is not,
// whatever it holds, and one another program keeps is told as such.
TEST(SingleInstance, ALockThatNamesNoCopyIsTakenOver) {
  struct Case {
    const char* name;
    std::function<void(const QString& lock)> leave;
    SingleInstance::Outcome outcome;
  };
  int held = -1;
  std::unique_ptr<QProcess> keeper;
  // Another program keeps a file lock on the lock file while it runs.
  auto keep = [&keeper](const QString& lock) {
    keeper = std::make_unique<QProcess>();
    keeper->start(QStringLiteral("flock"), {QStringLiteral("-x"), lock, QStringLiteral("sleep"), QStringLiteral("60")});
    ASSERT_TRUE(keeper->waitForStarted(testutil::kRealWorkMs));
    const int fd = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(testutil::waitUntil(
        [fd] {
          if (::flock(fd, LOCK_SH | LOCK_NB) != 0) return true;
          ::flock(fd, LOCK_UN);
          return false;
        },
        testutil::kRealWorkMs));
    ::close(fd);
  };
  std::unique_ptr<QProcess> copy;
  const std::vector<Case> cases = {
      {"empty", [](const QString& lock) { QFile(lock).open(QIODevice::WriteOnly); }, SingleInstance::Outcome::First},
      {"random bytes",
       [](const QString& lock) {
         QFile file(lock);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write(QByteArray::fromHex("8f03e2ff00a17c5d0a9b4e2201ff"));
       },
       SingleInstance::Outcome::First},
      {"folder", [](const QString& lock) { QDir().mkpath(lock + "/inside"); }, SingleInstance::Outcome::First},
      {"empty and held",
       [&held](const QString& lock) {
         QFile(lock).open(QIODevice::WriteOnly);
         held = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
         ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
       },
       SingleInstance::Outcome::OtherNotAnswering},
      {"kept by another program",
       [&](const QString& lock) {
         writeLock(lock, endedPid(), QSysInfo::machineHostName(), QSysInfo::machineUniqueId());
         keep(lock);
       },
       SingleInstance::Outcome::HeldByOtherProgram},
      {"held by a copy that ends while asked",
       [&](const QString& lock) {
         copy = std::make_unique<QProcess>();
         const auto [program, arguments] = testutil::childTaskCommand("hold-lock-a-while", {lock.toStdString()});
         copy->start(program, arguments);
         ASSERT_TRUE(copy->waitForReadyRead(testutil::kRealWorkMs));
       },
       SingleInstance::Outcome::First},
  };
  for (const Case& c : cases) {
    QTemporaryDir profile;
    const QString lock = profile.filePath(QString::fromLatin1(SingleInstance::kLockFileName));
    c.leave(lock);
    SingleInstance start(profile.path(), {.answerLimitMs = 10000, .unclaimedLockGraceMs = 200});
    EXPECT_EQ(start.start(), c.outcome) << c.name;
    if (c.outcome == SingleInstance::Outcome::First) {
      qint64 pid = 0;
      QString hostName, appName;
      EXPECT_TRUE(QLockFile(lock).getLockInfo(&pid, &hostName, &appName)) << c.name;
      EXPECT_EQ(pid, QCoreApplication::applicationPid()) << c.name;
    }
    if (c.outcome == SingleInstance::Outcome::HeldByOtherProgram) {
      EXPECT_EQ(start.holderName(), QStringLiteral("flock")) << c.name;
      EXPECT_EQ(start.holderPid(), keeper->processId()) << c.name;
      EXPECT_NE(lockPid(lock), QCoreApplication::applicationPid()) << c.name;
    }
    if (held >= 0) ::close(std::exchange(held, -1));
    for (auto* process : {&keeper, &copy}) {
      if (!*process) continue;
      (*process)->kill();
      (*process)->waitForFinished();
      process->reset();
    }
  }
}

// A copy whose close waits on a file that never answers, or that ended while
// a thread of its is stuck in one, lets the next start in long before that
// start's wait runs out, while its process is still there.
TEST(SingleInstance, ACopyEndingWithAThreadStuckInAFileLetsTheNextStartIn) {
  struct Case {
    const char* name;
    const char* task;
    std::string endsAfterMs;  // for end-while-stuck
    QByteArray line;
  };
  const Case cases[] = {
      {"closed while a worker waits on the file", "close-while-stuck", "", "closing"},
      {"ended before the start", "end-while-stuck", "0", "locked"},
      {"ended during the start's wait", "end-while-stuck", "1500", "locked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir profile;
    QProcess copy;
    testutil::ChildArgs args{profile.path().toStdString()};
    if (!c.endsAfterMs.empty()) args.push_back(c.endsAfterMs);
    const auto [program, arguments] = testutil::childTaskCommand(c.task, args);
    copy.start(program, arguments);
    QByteArray out;
    ASSERT_TRUE(testutil::waitUntil([&] {
      copy.waitForReadyRead(50);
      out += copy.readAllStandardOutput();
      return out.contains(c.line) || copy.state() == QProcess::NotRunning;
    }));
    ASSERT_TRUE(out.contains(c.line)) << copy.readAllStandardError().toStdString();

    // Three rounds of this wait would pass before a start gave up.
    SingleInstance start(profile.path(), {.answerLimitMs = 20000});
    EXPECT_EQ(start.start(), SingleInstance::Outcome::First);
    EXPECT_EQ(lockPid(profile.filePath(QString::fromLatin1(SingleInstance::kLockFileName))),
              QCoreApplication::applicationPid());
    EXPECT_EQ(copy.state(), QProcess::Running) << "the copy is gone: nothing was asked of the lock it kept";
    copy.kill();
    copy.waitForFinished(testutil::kRealWorkMs);
  }
}

// A profile copied or restored from another computer brings that computer's
// lock: no copy here can hold it, so the start asks at once whether to open
// anyway, and takes it over when told to, unless a process here holds it.
TEST(SingleInstance, ALockAnotherComputerLeftIsTheOperatorsToTakeOver) {
  struct Case {
    const char* name;
    const char* answer;
    bool heldHere;
    std::optional<int> exitCode;  // none: the program runs
  } cases[] = {
      {"opened anyway", "openAnyway", false, std::nullopt},
      {"closed", "close", false, 0},
      {"opened anyway while a process here holds it", "openAnyway", true, 1},
  };
  const qint64 ended = endedPid();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir profile;
    const QString lock = profile.filePath(QString::fromLatin1(SingleInstance::kLockFileName));
    writeLock(lock, ended, QStringLiteral("shop-front-pc"), "0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    int held = -1;
    if (c.heldHere) {
      held = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
      ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    }
    BoxAnswers answers(QString::fromLatin1(c.answer));
    SingleInstance start(profile.path(), {.answerLimitMs = 3000});
    EXPECT_EQ(host::settleProfileLock(start, profile.path()), c.exitCode);
    ASSERT_FALSE(answers.said.isEmpty());
    EXPECT_TRUE(answers.said.first().contains(QStringLiteral("shop-front-pc"))) << answers.said.first().toStdString();
    EXPECT_EQ(lockPid(lock), c.exitCode ? ended : QCoreApplication::applicationPid());
    if (held >= 0) ::close(held);
  }
}

// A copy that runs still brings its window forward when asked, and keeps its lock.
TEST(SingleInstance, ALaterStartBringsTheRunningCopyForward) {
  QTemporaryDir profile;
  class Running : public QThread {
   public:
    explicit Running(QString folder) : folder_(std::move(folder)) {}
    std::atomic<int> outcome{-1};
    std::atomic<bool> raised{false};

   protected:
    void run() override {
      SingleInstance copy(folder_);
      QObject::connect(&copy, &SingleInstance::raiseRequested, [this] { raised = true; });
      outcome = int(copy.start());
      exec();
    }

   private:
    QString folder_;
  } running(profile.path());
  running.start();
  ASSERT_TRUE(testutil::waitUntil([&] { return running.outcome != -1; }));
  ASSERT_EQ(running.outcome, int(SingleInstance::Outcome::First));

  SingleInstance later(profile.path());
  EXPECT_EQ(later.start(), SingleInstance::Outcome::HandedOver);
  EXPECT_TRUE(testutil::waitUntil([&] { return running.raised.load(); }));
  running.quit();
  running.wait();
}

TEST(SingleInstance, AlreadyOpenTextFollowsTheStoredInterfaceLanguage) {
  struct Case {
    const char* preferences;  // nullptr: no file
    bool english;
  };
  for (const Case& c : {Case{nullptr, false}, Case{R"({"app_language":"en"})", true},
                        Case{R"({"app_language":"he"})", false}, Case{R"({"app_language":5})", false},
                        Case{"{not json", false}}) {
    QTemporaryDir profile;
    if (c.preferences) {
      QFile file(profile.filePath("preferences.json"));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.preferences);
    }
    EXPECT_EQ(SingleInstance::alreadyOpenText(profile.path()),
              c.english ? QStringLiteral("The program is already open.") : QString::fromUtf8("התוכנה כבר פתוחה."))
        << (c.preferences ? c.preferences : "no file");
  }
}
