// The guard that keeps one copy of the program per profile folder, in the
// cases the program run twice does not reach: a running copy that does not
// answer, and the language of what the second start then says.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

#include "host/single_instance.h"
#include "tests/support/test_util.h"

using host::SingleInstance;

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
// damaged bytes; a folder of that name) is taken over once no copy answers;
// one a process holds is not, whatever it holds.
TEST(SingleInstance, ALockThatNamesNoCopyIsTakenOver) {
  struct Case {
    const char* name;
    std::function<void(const QString& lock)> leave;
    SingleInstance::Outcome outcome;
  };
  int held = -1;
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
  };
  for (const Case& c : cases) {
    QTemporaryDir profile;
    const QString lock = profile.filePath(QString::fromLatin1(SingleInstance::kLockFileName));
    c.leave(lock);
    SingleInstance start(profile.path(), {.answerLimitMs = 3000, .unclaimedLockGraceMs = 200});
    EXPECT_EQ(start.start(), c.outcome) << c.name;
    if (c.outcome == SingleInstance::Outcome::First) {
      qint64 pid = 0;
      QString hostName, appName;
      EXPECT_TRUE(QLockFile(lock).getLockInfo(&pid, &hostName, &appName)) << c.name;
      EXPECT_EQ(pid, QCoreApplication::applicationPid()) << c.name;
    }
    if (held >= 0) ::close(std::exchange(held, -1));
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
