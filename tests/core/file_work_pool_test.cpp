// Work on a file that may never answer, each piece within its limit.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <vector>

#include "app/core/services/file_bytes.h"
#include "app/core/services/file_work_pool.h"
#include "app/core/services/file_work_service.h"
#include "base/pictures/picture_room.h"
#include "tests/support/held_file_looks.h"
#include "tests/support/held_file_reads.h"
#include "tests/support/test_util.h"

namespace {

// A folder of `count` files of 64 KB, named 0.bin, 1.bin, ...
QStringList filesIn(const QString& folder, int count) {
  EXPECT_TRUE(QDir().mkpath(folder));
  QStringList paths;
  for (int i = 0; i < count; ++i) {
    const QString path = QDir(folder).filePath(QString::number(i) + QStringLiteral(".bin"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(64 * 1024, char('a' + i % 26)));
    paths << path;
  }
  return paths;
}

QFuture<std::optional<qint64>> readOn(FileWorkPool& pool, const QString& path) {
  return pool.run(path, [path] {
    const Result<QByteArray> read = readFileBytes(path);
    return read.isSuccess() ? qint64(read.value().size()) : qint64(-1);
  });
}

}  // namespace

// Work that waits for its turn in the decodes' room waits for other decodes,
// not for its file: however long the room stays full, the wait does not
// count against the limit, and the work is answered once it had its turn.
TEST(FileWorkPool, WaitingForTheDecodesRoomIsNotTheFilesSilence) {
  FileWorkPool pool(FileWorkLane::Pictures, 1, std::chrono::seconds(1));
  std::optional<pictures::RoomHold> others(std::in_place, pictures::kRoomBytes);
  std::atomic<bool> asking{false};
  QFuture<std::optional<int>> answer = pool.run(QStringLiteral("photo.jpg"), [&asking] {
    asking = true;
    const pictures::RoomHold hold(1 << 20);
    return 7;
  });
  ASSERT_TRUE(testutil::waitUntil([&] { return asking.load(); }, testutil::kRealWorkMs));
  // Well past the limit, the room still full.
  testutil::waitUntil([] { return false; }, 2500);
  EXPECT_FALSE(answer.isFinished());
  others.reset();
  ASSERT_TRUE(testutil::waitUntil([&] { return answer.isFinished(); }, testutil::kRealWorkMs));
  EXPECT_EQ(answer.result(), std::optional<int>(7));
}

// On every lane, ten files whose reads never end, then a file elsewhere: the
// last is read while the ten still wait, long before their limit comes.
TEST(FileWorkPool, AFileThatDoesNotAnswerCostsOnlyItselfOnEveryLane) {
  QTemporaryDir dir;
  const QStringList held = filesIn(dir.filePath(QStringLiteral("share_held")), 10);
  const QString local = filesIn(dir.filePath(QStringLiteral("local")), 1).front();
  for (const FileWorkLane lane : kFileWorkLanes) {
    SCOPED_TRACE(fileWorkLaneName(lane).toStdString());
    testutil::HeldFileReads share("share_held/", 1024);
    FileWorkPool pool(lane, std::chrono::hours(1));
    pool.waitForNothingAtEnd();
    std::vector<QFuture<std::optional<qint64>>> waiting;
    for (const QString& path : held) waiting.push_back(readOn(pool, path));
    QFuture<std::optional<qint64>> answer = readOn(pool, local);
    ASSERT_TRUE(testutil::waitUntil([&] { return answer.isFinished(); }));
    EXPECT_EQ(answer.result(), std::optional<qint64>(64 * 1024));
    for (const auto& still : waiting) EXPECT_FALSE(still.isFinished());
    share.release();
    ASSERT_TRUE(testutil::waitUntil([&] {
      for (const auto& still : waiting)
        if (!still.isFinished()) return false;
      return true;
    }));
  }
}

// A file whose read never ends in a folder that answers (one broken file, a
// pipe) holds only its own work; a folder whose every look hangs (a share
// that stopped answering) fails further work on its files at once, naming
// the folder. A file elsewhere is read in both.
TEST(FileWorkPool, WorkInAFolderThatDoesNotAnswerFailsAtOnce) {
  enum class Hold { Reads, Looks };
  struct Case {
    const char* name;
    Hold hold;
    bool siblingAnswers;
  } cases[] = {
      {"a file that does not answer", Hold::Reads, true},
      {"a folder that does not answer", Hold::Looks, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("share_held"));
    const QStringList files = filesIn(folder, 2);
    const QString local = filesIn(dir.filePath(QStringLiteral("local")), 1).front();
    std::optional<testutil::HeldFileReads> reads;
    std::optional<testutil::HeldFileLooks> looks;
    if (c.hold == Hold::Reads) reads.emplace("share_held/0.bin", 1024);
    if (c.hold == Hold::Looks) looks.emplace(QFile::encodeName(folder).toStdString());
    FileWorkPool pool(FileWorkLane::Export, std::chrono::seconds(1));
    pool.waitForNothingAtEnd();
    QFuture<std::optional<qint64>> first = readOn(pool, files[0]);
    ASSERT_TRUE(testutil::waitUntil([&] { return first.isFinished(); }));
    EXPECT_EQ(first.result(), std::nullopt);
    if (c.siblingAnswers) {
      EXPECT_EQ(FileWorkService::instance().stuckFolderOf(files[1]), std::nullopt);
    } else {
      ASSERT_TRUE(testutil::waitUntil([&] { return FileWorkService::instance().stuckFolderOf(files[1]).has_value(); }));
      EXPECT_EQ(FileWorkService::instance().stuckFolderOf(files[1]), std::optional<QString>(folder));
      EXPECT_TRUE(FileWorkPool::isStuck(files[1]));
    }
    QFuture<std::optional<qint64>> sibling = readOn(pool, files[1]);
    if (!c.siblingAnswers) {
      EXPECT_TRUE(sibling.isFinished()) << "work in the folder took a thread";
    }
    ASSERT_TRUE(testutil::waitUntil([&] { return sibling.isFinished(); }));
    EXPECT_EQ(sibling.result(), c.siblingAnswers ? std::optional<qint64>(64 * 1024) : std::nullopt);
    QFuture<std::optional<qint64>> elsewhere = readOn(pool, local);
    ASSERT_TRUE(testutil::waitUntil([&] { return elsewhere.isFinished(); }));
    EXPECT_EQ(elsewhere.result(), std::optional<qint64>(64 * 1024));
    EXPECT_EQ(FileWorkService::instance().stuckFolderOf(local), std::nullopt);
    reads.reset();
    looks.reset();
    // Once the share answers, its files are asked again.
    ASSERT_TRUE(testutil::waitUntil([&] { return !FileWorkPool::isStuck(files[1]) && !FileWorkPool::isStuck(files[0]); }));
  }
}

// Threads added for work that waits on its file stop at the process's limit,
// which is said once in the log, however much more work waits.
TEST(FileWorkPool, TheLimitOfThreadsWaitingOnFilesIsToldOnce) {
  QTemporaryDir dir;
  const QStringList held = filesIn(dir.filePath(QStringLiteral("share_held")), FileWorkService::kSpareThreadLimit + 20);
  QTemporaryFile log;
  ASSERT_TRUE(log.open());
  std::fflush(stdout);
  const int console = dup(STDOUT_FILENO);
  dup2(log.handle(), STDOUT_FILENO);
  {
    testutil::HeldFileReads share("share_held/", 1024);
    FileWorkPool pool(FileWorkLane::Collage, std::chrono::hours(1));
    pool.waitForNothingAtEnd();
    std::vector<QFuture<std::optional<qint64>>> waiting;
    for (const QString& path : held) waiting.push_back(readOn(pool, path));
    const bool reached = testutil::waitUntil(
        [&] { return FileWorkService::instance().sparesOut() == FileWorkService::kSpareThreadLimit; });
    // Time for more to be asked for, and refused.
    testutil::pump(2 * int(FileWorkService::kWaitingMark.count()));
    std::fflush(stdout);
    dup2(console, STDOUT_FILENO);
    close(console);
    EXPECT_TRUE(reached);
    EXPECT_EQ(pool.threadLimit(), pool.ownThreads() + FileWorkService::kSpareThreadLimit);
    share.release();
    ASSERT_TRUE(testutil::waitUntil([&] {
      for (const auto& still : waiting)
        if (!still.isFinished()) return false;
      return true;
    }));
  }
  log.seek(0);
  const QString written = QString::fromUtf8(log.readAll());
  EXPECT_EQ(written.count(QStringLiteral("threads wait on files that do not answer; no more are added")), 1) << written.toStdString();
}
